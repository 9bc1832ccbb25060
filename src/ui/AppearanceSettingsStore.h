#pragma once
#include <QColor>
#include <QObject>
#include <QPalette>

#include <functional>

#include "ui/AppearanceMode.h"

class QSettings;
class QWidget;

// Whether the program's windows, its tray menu and the wheel follow the desktop's colour
// scheme or are always light or always dark. The choice lives under
// "kestavon.appearance.mode"; resolvedScheme is what every view reads to pick its
// colours. In system mode the store follows the desktop's colour scheme (the desktop
// portal's "org.freedesktop.appearance color-scheme" where there is one, else the
// palette the program started with) while the program runs.
class AppearanceSettingsStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(AppearanceMode mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(ColorScheme resolvedScheme READ resolvedScheme NOTIFY resolvedSchemeChanged)

public:
    static constexpr const char *ModeKey = "kestavon.appearance.mode";

    // How the store learns of the desktop's scheme; the default asks the portal and
    // watches its change signal.
    struct SystemScheme
    {
        std::function<bool()> isDark;
        // Installs an observer that calls the handler on every desktop scheme change.
        std::function<void(QObject *context, std::function<void()> handler)> observe;
    };

    static AppearanceSettingsStore &shared();
    // Loads the stored mode, observes the desktop and applies the appearance once.
    explicit AppearanceSettingsStore(QSettings &defaults, SystemScheme system = {},
                                     QObject *parent = nullptr);

    AppearanceMode mode() const { return m_mode; }
    void setMode(AppearanceMode mode);
    ColorScheme resolvedScheme() const { return m_resolved; }
    bool isDark() const { return m_resolved == ColorScheme::Dark; }

    // Resolves the mode and applies it to the application and every window; emits
    // resolvedSchemeChanged (also when unchanged) and appearanceSettingsDidChange.
    void applyAppearance();
    bool isSystemDarkAppearance() const;
    // Called by the desktop observer; in system mode applies now and once more on the
    // next turn of the event loop.
    void handleSystemAppearanceChange();

    // The window background of our panels and windows: white, or sRGB (0.18, 0.19, 0.22).
    static QColor windowBackground(ColorScheme scheme);
    static QPalette palette(ColorScheme scheme);
    // Sets the window background (and the palette of the scheme) on one window.
    static void applyToWindow(QWidget *window, ColorScheme scheme);

    // The desktop's scheme through the portal, with the palette as fallback.
    static SystemScheme desktopSystemScheme();

signals:
    void modeChanged();
    void resolvedSchemeChanged();
    // Posted after every application of the appearance.
    void appearanceSettingsDidChange();

private:
    ColorScheme resolve() const;
    void modeDidChange(AppearanceMode previous);
    void saveMode();

    QSettings &m_defaults;
    SystemScheme m_system;
    AppearanceMode m_mode = AppearanceMode::System;
    ColorScheme m_resolved = ColorScheme::Light;
};
