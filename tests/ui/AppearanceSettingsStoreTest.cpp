/*
 * Checks how the stored mode and the desktop's own scheme combine into the scheme in use, and when
 * a change is saved and announced. The fixture gives a test its own settings file and a fake
 * desktop; a test sets the desktop's flag, builds a store on both, then calls setMode or the
 * desktop's handler. A signal spy counts how often the appearance is applied. Part of the work is
 * deferred, so counts are read both before and after the event loop runs.
 */
#include <QApplication>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

#include "ui/AppearanceSettingsStore.h"
#include "model/UserDefaults.h"

namespace {

// Stands in for the desktop: tests flip dark, then call notify to report it. The callbacks hold
// this object's address, so it must outlive the stores built on it.
struct FakeDesktop
{
    bool dark = false;
    std::function<void()> notify;

    AppearanceSettingsStore::SystemScheme scheme()
    {
        AppearanceSettingsStore::SystemScheme s;
        s.isDark = [this] { return dark; };
        // The context object is ignored and just the last handler is kept, so call notify only
        // while the store that registered it is alive.
        s.observe = [this](QObject *, std::function<void()> handler) { notify = handler; };
        return s;
    }
};

class AppearanceSetting : public ::testing::Test
{
protected:
    // Members are destroyed in reverse, so the settings are closed before their directory is
    // removed.
    QTemporaryDir dir;
    std::unique_ptr<QSettings> defaults{UserDefaults::open(dir.path() + "/Kestavon.conf")};
    FakeDesktop desktop;
};

} // namespace

TEST(AppearanceModeValues, RawValuesAndOrder)
{
    EXPECT_EQ(AppearanceModes::allCases(),
              (QList<AppearanceMode>{AppearanceMode::System, AppearanceMode::Light, AppearanceMode::Dark}));
    for (AppearanceMode m : AppearanceModes::allCases())
        EXPECT_EQ(AppearanceModes::fromRawValue(AppearanceModes::rawValue(m)), m);
    // Raw values are case-sensitive: "dark" is a mode, "Dark" is none.
    EXPECT_EQ(AppearanceModes::fromRawValue(QStringLiteral("Dark")), std::nullopt);
}

TEST_F(AppearanceSetting, StoredValueDecidesTheModeAndUnknownReadsAsSystem)
{
    struct Case
    {
        // An invalid QVariant means that the key is absent from the settings.
        QVariant stored;
        bool desktopDark;
        AppearanceMode mode;
        ColorScheme scheme;
    } cases[] = {
        {QVariant(), true, AppearanceMode::System, ColorScheme::Dark},
        {QVariant(), false, AppearanceMode::System, ColorScheme::Light},
        {QStringLiteral("dark"), false, AppearanceMode::Dark, ColorScheme::Dark},
        {QStringLiteral("light"), true, AppearanceMode::Light, ColorScheme::Light},
        {QStringLiteral("sepia"), true, AppearanceMode::System, ColorScheme::Dark},
    };
    // The "sepia" row must stay last, since the check after the loop reads what it left stored.
    // Its path: unknown text gives System, the desktop is dark, so the scheme is Dark.
    for (const Case &c : cases) {
        if (c.stored.isValid())
            defaults->setValue(AppearanceSettingsStore::ModeKey, c.stored);
        else
            defaults->remove(AppearanceSettingsStore::ModeKey);
        desktop.dark = c.desktopDark;
        AppearanceSettingsStore store(*defaults, desktop.scheme());
        EXPECT_EQ(store.mode(), c.mode);
        EXPECT_EQ(store.resolvedScheme(), c.scheme);
    }
    // An unknown stored value is left alone until the user chooses.
    EXPECT_EQ(defaults->value(AppearanceSettingsStore::ModeKey).toString(), QStringLiteral("sepia"));
}

TEST_F(AppearanceSetting, SettingTheSameModeTwiceSavesAndAppliesOnce)
{
    AppearanceSettingsStore store(*defaults, desktop.scheme());
    QSignalSpy applied(&store, &AppearanceSettingsStore::appearanceSettingsDidChange);
    // Nothing is stored yet, so the mode starts as System and the first call is a real change; the
    // second finds Light already set and emits nothing.
    store.setMode(AppearanceMode::Light);
    store.setMode(AppearanceMode::Light);
    EXPECT_EQ(applied.count(), 1);
    EXPECT_EQ(defaults->value(AppearanceSettingsStore::ModeKey).toString(), QStringLiteral("light"));

    store.setMode(AppearanceMode::Dark);
    EXPECT_EQ(applied.count(), 2);
    EXPECT_EQ(store.resolvedScheme(), ColorScheme::Dark);
    // Persisted for the next start.
    QSettings reread(defaults->fileName(), QSettings::IniFormat);
    EXPECT_EQ(reread.value(AppearanceSettingsStore::ModeKey).toString(), QStringLiteral("dark"));
}

TEST_F(AppearanceSetting, DesktopSwitchAppliesTwiceInSystemModeOnly)
{
    AppearanceSettingsStore store(*defaults, desktop.scheme());
    // The store must have subscribed while being built; calling an empty std::function would
    // throw.
    ASSERT_TRUE(desktop.notify);
    QSignalSpy applied(&store, &AppearanceSettingsStore::appearanceSettingsDidChange);
    desktop.dark = true;
    desktop.notify();
    EXPECT_EQ(applied.count(), 1);
    EXPECT_EQ(store.resolvedScheme(), ColorScheme::Dark);
    // The first apply happens inside notify, the second only once the event loop runs, which takes
    // the count from 1 to 2.
    QCoreApplication::processEvents();
    EXPECT_EQ(applied.count(), 2);

    store.setMode(AppearanceMode::Light);
    // Choosing Light emitted the signal itself, so the spy is emptied to count only what the
    // desktop causes.
    applied.clear();
    desktop.dark = false;
    desktop.notify();
    desktop.dark = true;
    desktop.notify();
    // Gives a deferred apply its chance to arrive, so 0 covers both the immediate and the delayed
    // one.
    QCoreApplication::processEvents();
    EXPECT_EQ(applied.count(), 0);
    EXPECT_EQ(store.resolvedScheme(), ColorScheme::Light);
}

TEST_F(AppearanceSetting, AppliesThePaletteToTheApplicationAndWindows)
{
    AppearanceSettingsStore store(*defaults, desktop.scheme());
    QWidget window;
    AppearanceSettingsStore::applyToWindow(&window, store.resolvedScheme());
    EXPECT_EQ(window.palette().color(QPalette::Window), QColor(Qt::white));
    // Setting the mode is enough to change the application's palette; the window gets its colour
    // from the applyToWindow call below.
    store.setMode(AppearanceMode::Dark);
    EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 128);
    AppearanceSettingsStore::applyToWindow(&window, store.resolvedScheme());
    // QColor keeps 16 bits per channel, so equality needs these same fractions: 0.18 is stored as
    // 11796, whereas 46 out of 255 would be 11822.
    EXPECT_EQ(window.palette().color(QPalette::Window), QColor::fromRgbF(0.18f, 0.19f, 0.22f));
    store.setMode(AppearanceMode::Light);
    EXPECT_GT(QApplication::palette().color(QPalette::Window).lightness(), 128);
}
