#pragma once
// The look of the tree view's branches, whatever the application style:
// dotted lines joining the nodes and a boxed plus or minus on nodes with
// children, also at the root; the row behind a node stays plain (only its
// label is highlighted), a single click activates nothing and the highlight
// does not change with the focus.

#include <QProxyStyle>

class BranchStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override;
};
