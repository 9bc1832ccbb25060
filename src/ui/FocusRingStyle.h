#pragma once
// The program's style: Fusion with the program's focus ring (ui/FocusRing) in place of
// Fusion's own marks, which are a faint box or a one-pixel outline that in dark stands
// about 1.3:1 against the window. Buttons, check boxes, tool buttons and combo boxes get
// the ring when they have the keyboard focus and their window shows its marks; text fields
// and text editors whenever they have the focus (a text editor's frame is as wide as the
// ring: its page would cover the inner half).
#include <QProxyStyle>

class FocusRingStyle : public QProxyStyle
{
Q_OBJECT
public:
    // Takes the style it wraps (Fusion when none is given).
    explicit FocusRingStyle(QStyle *base = nullptr);

    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
};
