/*
 * Supplies colours, fonts, a link cursor and web addresses as free functions. schemeOf reads the
 * scheme from a palette and the colour functions turn it into a value; no scheme is cached, so
 * painting again after a palette change picks up the new colours. The cursor helper differs from
 * the rest in that it changes state shared by the whole application.
 */
#include "settings/SettingsDesign.h"

#include "ui/SchemeColours.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QWidget>

namespace SettingsDesign {

QColor accentBlue() { return QColor(4, 118, 255); }
QColor titleNavy() { return QColor(42, 56, 100); }
QColor topBarGradientLightStart() { return QColor::fromRgbF(0.98f, 0.995f, 1.0f); }
QColor topBarGradientLightEnd() { return QColor::fromRgbF(0.86f, 0.94f, 1.0f); }
QColor topBarGradientDarkStart() { return QColor::fromRgbF(0.16f, 0.17f, 0.2f); }
QColor topBarGradientDarkEnd() { return QColor::fromRgbF(0.11f, 0.14f, 0.22f); }

QColor panelBackground(ColorScheme scheme)
{
    return scheme == ColorScheme::Dark ? QColor::fromRgbF(0.18f, 0.19f, 0.22f) : QColor(Qt::white);
}

QColor accent(ColorScheme scheme)
{
    return scheme == ColorScheme::Dark ? QColor::fromRgbF(0.45f, 0.72f, 1.0f) : accentBlue();
}

QColor hintText(ColorScheme scheme)
{
    return scheme == ColorScheme::Dark ? QColor::fromRgbF(0.78f, 0.82f, 0.9f) : titleNavy();
}

QColor topBarTitle(ColorScheme scheme)
{
    return scheme == ColorScheme::Dark ? QColor::fromRgbF(0.86f, 0.89f, 0.94f) : titleNavy();
}

QColor primary(ColorScheme scheme)
{
    return scheme == ColorScheme::Dark ? QColor(Qt::white) : QColor(Qt::black);
}

QColor secondary(ColorScheme scheme)
{
    // The platform's secondary label: the primary colour at about half strength.
    return scheme == ColorScheme::Dark ? QColor(235, 235, 245, 153) : QColor(60, 60, 67, 153);
}

QColor systemAccent(ColorScheme scheme)
{
    return scheme == ColorScheme::Dark ? QColor(10, 132, 255) : QColor(0, 122, 255);
}

QColor primaryAt(ColorScheme scheme, double opacity)
{
    QColor c = primary(scheme);
    // Replaces the alpha rather than scaling it, which is enough because primary is opaque in both
    // schemes.
    c.setAlphaF(float(opacity));
    return c;
}

QLinearGradient topBarGradient(ColorScheme scheme, const QRectF &rect)
{
    // Both ends lie at mid height, so the blend runs purely from left to right. The points are in
    // the coordinates of rect, which must match those of the painter.
    QLinearGradient gradient(rect.left(), rect.center().y(), rect.right(), rect.center().y());
    const bool dark = scheme == ColorScheme::Dark;
    gradient.setColorAt(0, dark ? topBarGradientDarkStart() : topBarGradientLightStart());
    gradient.setColorAt(1, dark ? topBarGradientDarkEnd() : topBarGradientLightEnd());
    return gradient;
}

ColorScheme schemeOf(const QWidget *widget)
{
    // Without a widget, the application's palette decides.
    const QPalette palette = widget ? widget->palette() : QApplication::palette();
    return SchemeColours::schemeOf(palette);
}

QFont systemFont(double pointSize, QFont::Weight weight)
{
    // Sizes are device-independent pixels, like every other length of the window.
    QFont font = QApplication::font();
    // The size is taken as pixels, not points. Qt does not accept a pixel size of zero or less,
    // hence the floor of 1.
    font.setPixelSize(qMax(1, qRound(pointSize)));
    font.setWeight(weight);
    return font;
}

QFont headlineFont() { return systemFont(13, QFont::DemiBold); }
QFont subheadlineFont() { return systemFont(11, QFont::Medium); }
QFont captionFont() { return systemFont(10, QFont::Medium); }

// Override cursors form one application-wide stack, so calls must pair up: two enters and one
// leave keep the hand showing. A leave pops whatever is on top, and does nothing when the stack is
// empty.
void updatePointingHandCursor(bool hovering)
{
    if (hovering)
        QGuiApplication::setOverrideCursor(Qt::PointingHandCursor);
    else if (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

QUrl makeWebURL(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    // Strict parsing turns a malformed address into an invalid URL instead of repairing it. The
    // assertion stops debug builds; where it is compiled out, the invalid URL is returned.
    Q_ASSERT(url.isValid());
    return url;
}

QUrl websiteURL()
{
    // Parsed on the first call and copied out from then on.
    static const QUrl url = makeWebURL(QStringLiteral("https://kestavon.example"));
    return url;
}

QUrl presetsPageURL()
{
    static const QUrl url = makeWebURL(QStringLiteral("https://kestavon.example/presets"));
    return url;
}

} // namespace SettingsDesign
