#include "editors/GeneralSettingsPalette.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

namespace {
QFont sized(int pixels, QFont::Weight weight = QFont::Normal)
{
    QFont f = QApplication::font();
    f.setPixelSize(pixels);
    f.setWeight(weight);
    return f;
}
} // namespace

GeneralSettingsPalette GeneralSettingsPalette::forScheme(ColorScheme scheme)
{
    GeneralSettingsPalette p;
    p.dark = scheme == ColorScheme::Dark;
    if (p.dark) {
        p.background = QColor::fromRgbF(0.18f, 0.19f, 0.22f);
        p.primary = QColor(255, 255, 255, 217);
        p.secondary = QColor(255, 255, 255, 140);
        p.accent = QColor(0x0A, 0x84, 0xFF);
        p.orange = QColor(0xFF, 0x9F, 0x0A);
        p.red = QColor(0xFF, 0x45, 0x3A);
    } else {
        p.background = Qt::white;
        p.primary = QColor(0, 0, 0, 217);
        p.secondary = QColor(0, 0, 0, 128);
        p.accent = QColor(0x00, 0x7A, 0xFF);
        p.orange = QColor(0xFF, 0x95, 0x00);
        p.red = QColor(0xFF, 0x3B, 0x30);
    }
    return p;
}

GeneralSettingsPalette GeneralSettingsPalette::of(const QWidget *widget)
{
    const QColor window = widget ? widget->palette().color(QPalette::Window) : QColor(Qt::white);
    return forScheme(window.lightnessF() < 0.5 ? ColorScheme::Dark : ColorScheme::Light);
}

QColor GeneralSettingsPalette::faded(QColor colour, double opacity)
{
    colour.setAlphaF(float(colour.alphaF() * opacity));
    return colour;
}

QFont GeneralSettingsPalette::bodyFont()
{
    return sized(13);
}

QFont GeneralSettingsPalette::captionFont()
{
    return sized(10);
}

QFont GeneralSettingsPalette::sectionHeaderFont()
{
    return sized(15, QFont::DemiBold);
}
