#pragma once

#include <QWidget>

/// A lowered etched frame: a one-pixel rectangle in the button-shadow colour
/// over a one-pixel rectangle in the button-highlight colour that lies one
/// pixel right and down. The two corners that neither rectangle reaches
/// (top right, bottom left) show the background.
class EtchedBevel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};
