// Light or dark is read from a palette by one rule everywhere: the editors' colours, the
// settings window's drawn parts, the scheme colours and the focus ring agree on every
// palette, also on a desktop theme whose text is neither light nor dark.
#include "editors/EditorColors.h"
#include "settings/SettingsDesign.h"
#include "ui/AppearanceSettingsStore.h"
#include "ui/DesktopColorScheme.h"
#include "ui/FocusRing.h"
#include "ui/SchemeColours.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

QPalette paletteOf(QColor window, QColor text)
{
    QPalette p = AppearanceSettingsStore::palette(ColorScheme::Light);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    return p;
}

} // namespace

TEST(EditorColors, LightOrDarkIsOneRuleForEveryPart)
{
    const struct
    {
        const char *what;
        QPalette palette;
        bool dark;
    } cases[] = {
        {"the light palette", AppearanceSettingsStore::palette(ColorScheme::Light), false},
        {"the dark palette", AppearanceSettingsStore::palette(ColorScheme::Dark), true},
        {"a dark window with mid-grey text", paletteOf(QColor(45, 45, 48), QColor(128, 128, 128)), true},
        {"a light window with light grey text", paletteOf(QColor(200, 200, 200), QColor(180, 180, 180)), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(DesktopColorScheme::isDarkPalette(c.palette), c.dark);
        const ColorScheme scheme = c.dark ? ColorScheme::Dark : ColorScheme::Light;
        EXPECT_EQ(EditorColors::isDark(c.palette), c.dark);
        EXPECT_EQ(SchemeColours::schemeOf(c.palette), scheme);
        QWidget widget;
        widget.setPalette(c.palette);
        EXPECT_EQ(SettingsDesign::schemeOf(&widget), scheme);
        EXPECT_EQ(FocusRing::colour(c.palette), FocusRing::colour(scheme));
    }
}
