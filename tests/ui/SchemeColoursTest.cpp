// A colour given for each scheme follows the palette around the widget: set at once, again
// at each switch of the window's palette in either direction, and when the widget moves
// into a window of the other scheme; a style sheet made from that palette too.
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include "ui/AppearanceSettingsStore.h"
#include "ui/SchemeColours.h"

namespace {

QColor hint(ColorScheme scheme)
{
    return scheme == ColorScheme::Dark ? QColor(200, 200, 210) : QColor(90, 90, 100);
}

} // namespace

TEST(SchemeColours, AColourFollowsThePaletteAroundTheWidget)
{
    QWidget window;
    window.setPalette(AppearanceSettingsStore::palette(ColorScheme::Light));
    auto *label = new QLabel(QStringLiteral("动作名称"), &window);
    SchemeColours::follow(label, QPalette::WindowText, SchemeColours::byScheme(hint));
    EXPECT_EQ(label->palette().color(QPalette::WindowText), hint(ColorScheme::Light));

    for (const ColorScheme scheme : {ColorScheme::Dark, ColorScheme::Light, ColorScheme::Dark}) {
        window.setPalette(AppearanceSettingsStore::palette(scheme));
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            EXPECT_EQ(label->palette().color(group, QPalette::WindowText), hint(scheme)) << int(scheme) << " " << group;
    }

    // Moved into a window of the other scheme.
    QWidget light;
    light.setPalette(AppearanceSettingsStore::palette(ColorScheme::Light));
    label->setParent(&light);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), hint(ColorScheme::Light));
}

TEST(SchemeColours, AStyleSheetFollowsThePaletteAroundTheWidget)
{
    QWidget window;
    window.setPalette(AppearanceSettingsStore::palette(ColorScheme::Light));
    auto *box = new QPlainTextEdit(&window);
    SchemeColours::followStyleSheet(box, [](const QPalette &around) {
        return QStringLiteral("QPlainTextEdit { background: %1; }").arg(around.color(QPalette::Base).name());
    });
    for (const ColorScheme scheme : {ColorScheme::Dark, ColorScheme::Light}) {
        window.setPalette(AppearanceSettingsStore::palette(scheme));
        EXPECT_EQ(box->styleSheet(), QStringLiteral("QPlainTextEdit { background: %1; }")
                                         .arg(AppearanceSettingsStore::palette(scheme).color(QPalette::Base).name()));
    }
}

TEST(SchemeColours, AWidgetWithAStyleSheetOfItsOwnTakesThePaletteAround)
{
    // Qt leaves a widget with a style sheet of its own out of its parent's palette changes.
    QWidget window;
    window.setPalette(AppearanceSettingsStore::palette(ColorScheme::Light));
    auto *picker = new QWidget(&window);
    picker->setStyleSheet(QStringLiteral("QWidget { border-radius: 7px; }"));
    SchemeColours::followPalette(picker);
    for (const ColorScheme scheme : {ColorScheme::Dark, ColorScheme::Light}) {
        window.setPalette(AppearanceSettingsStore::palette(scheme));
        EXPECT_EQ(picker->palette().color(QPalette::WindowText),
                  AppearanceSettingsStore::palette(scheme).color(QPalette::WindowText));
    }
}
