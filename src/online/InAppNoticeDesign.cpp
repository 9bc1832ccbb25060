/*
 * Supplies the look shared by the notice views: colours for a light or dark scheme, fonts derived
 * from the application font, tinted symbols, and styling for labels and buttons. The colour
 * functions take the scheme as an argument, so a view asks isDark() once per paint or restyle and
 * passes the answer on. Nothing here follows a change of appearance by itself; a view has to apply
 * its colours again.
 */
#include "online/InAppNoticeDesign.h"

#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QPalette>
#include <QPushButton>

#include "ui/AppearanceSettingsStore.h"
#include "ui/WheelSymbolIcon.h"

namespace InAppNoticeDesign {

bool isDark()
{
    return AppearanceSettingsStore::shared().isDark();
}

QColor accent(bool dark)
{
    return dark ? QColor(0x0A, 0x84, 0xFF) : QColor(0x00, 0x7A, 0xFF);
}

QColor red(bool dark)
{
    return dark ? QColor(0xFF, 0x45, 0x3A) : QColor(0xFF, 0x3B, 0x30);
}

QColor primaryText(bool dark)
{
    return dark ? QColor(0xF2, 0xF2, 0xF4) : QColor(0x1D, 0x1D, 0x1F);
}

QColor secondaryText(bool dark)
{
    return dark ? QColor(0x9C, 0x9E, 0xA6) : QColor(0x6E, 0x6E, 0x73);
}

QColor windowBackground(bool dark)
{
    return AppearanceSettingsStore::windowBackground(dark ? ColorScheme::Dark : ColorScheme::Light);
}

QColor hoverFill(bool dark)
{
    // The fill is translucent, about 10% white (26 of 255) or 7% black (18 of 255), so it tints
    // whatever lies behind it.
    return dark ? QColor(255, 255, 255, 26) : QColor(0, 0, 0, 18);
}

QFont systemFont(int pixelSize, QFont::Weight weight)
{
    // Starting from the application font keeps the user's font family; only size and weight are
    // replaced.
    QFont f = QApplication::font();
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

QFont caption(QFont::Weight weight)
{
    return systemFont(11, weight);
}

QFont caption2(QFont::Weight weight)
{
    return systemFont(10, weight);
}

QPixmap symbol(const QString &name, int size, const QColor &colour, double devicePixelRatio)
{
    // The symbol names that notices use, mapped onto names the symbol table draws.
    static const QHash<QString, QString> aliases = {
        {QStringLiteral("bell"), QStringLiteral("bell.fill")},
        {QStringLiteral("bell.badge.fill"), QStringLiteral("bell.fill")},
        {QStringLiteral("xmark"), QStringLiteral("xmark")},
        {QStringLiteral("arrow.clockwise"), QStringLiteral("arrow.trianglehead.2.clockwise")},
        {QStringLiteral("envelope"), QStringLiteral("envelope.fill")},
        {QStringLiteral("envelope.fill"), QStringLiteral("envelope.fill")},
        {QStringLiteral("arrow.down.app"), QStringLiteral("arrow.down.circle")},
        {QStringLiteral("arrow.down.app.fill"), QStringLiteral("arrow.down.circle")},
    };
    // A name without an alias is passed on unchanged. Both bell names end at the same glyph, so
    // the unread state shows through the badge and not through the symbol.
    return WheelSymbolIcon::pixmap(aliases.value(name, name), size, colour, devicePixelRatio);
}

QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Set before the text because a QLabel otherwise guesses the format, and text that looks like
    // HTML would be rendered as such.
    label->setTextFormat(Qt::PlainText);
    label->setOpenExternalLinks(false);
    label->setText(text);
    return label;
}

void setTextColour(QWidget *widget, const QColor &colour)
{
    // Labels draw with WindowText, text views with Text and buttons with ButtonText, so one call
    // suits each kind of widget. Children inherit these colours unless they set their own.
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::Text, colour);
    p.setColor(QPalette::ButtonText, colour);
    widget->setPalette(p);
}

void styleButton(QPushButton *button, bool prominent, bool dark)
{
    const QColor accentColour = accent(dark);
    const QColor face = dark ? QColor(0x4A, 0x4B, 0x50) : QColor(0xFF, 0xFF, 0xFF);
    const QColor border = dark ? QColor(255, 255, 255, 40) : QColor(0, 0, 0, 46);
    const QString common = QStringLiteral("padding: 4px 14px; border-radius: 6px; min-height: 18px; font-size: 13px;");
    if (prominent) {
        // The four values are filled in by a single arg() call, so %2 can serve both background
        // and border, and a percent sign inside a value would not be taken as a placeholder.
        button->setStyleSheet(QStringLiteral("QPushButton { %1 color: white; background: %2; border: 1px solid %2; }"
                                             "QPushButton:pressed { background: %3; }"
                                             "QPushButton:focus { border: 2px solid %4; }")
                                  .arg(common, accentColour.name(), accentColour.darker(120).name(),
                                       accentColour.lighter(150).name()));
    } else {
        // The border needs HexArgb because its colour is translucent: alpha 40 on white gives
        // #28ffffff, whereas a plain name() would drop the alpha and draw it solid.
        button->setStyleSheet(QStringLiteral("QPushButton { %1 color: %2; background: %3; border: 1px solid %4; }"
                                             "QPushButton:pressed { background: %5; }"
                                             "QPushButton:focus { border: 2px solid %6; }")
                                  .arg(common, primaryText(dark).name(), face.name(),
                                       border.name(QColor::HexArgb), face.darker(115).name(), accentColour.name()));
    }
}

} // namespace InAppNoticeDesign
