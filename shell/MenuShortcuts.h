#pragma once
// The main menu's key combinations act from every window of the program
// while no modal box and no popup menu is open, and a key taken by a menu
// item never reaches the focused control (an edit field would otherwise
// keep Ctrl+X, Ctrl+A and Ctrl+C for itself).

#include <QList>
#include <QObject>

class QAction;
class QWidget;

class MenuShortcuts : public QObject {
public:
    /// Takes over the key combinations of `actions`, which belong to `mainWindow`.
    MenuShortcuts(QWidget* mainWindow, QList<QAction*> actions);
    ~MenuShortcuts() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* actionFor(const QEvent* event) const;

    QWidget* mainWindow_;
    QList<QAction*> actions_;
};
