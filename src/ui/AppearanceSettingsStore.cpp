/*
 * Turns the chosen mode into a light or dark scheme and paints the application with it.
 * Construction, a changed mode and a desktop change all end in applyAppearance, which resolves the
 * scheme, keeps it in m_resolved, sets the palettes and then emits the signals. The desktop is
 * reached only through the two functions of SystemScheme, and either may be empty. A changed mode
 * is saved before it is applied.
 */
#include "ui/AppearanceSettingsStore.h"

#include <QApplication>
#include <QSettings>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QWidget>

#include <memory>

#include "ui/DesktopColorScheme.h"
#include "model/UserDefaults.h"

AppearanceSettingsStore::SystemScheme AppearanceSettingsStore::desktopSystemScheme()
{
    // Made on first use and never deleted, so both functions can use it however long they are
    // kept.
    static DesktopColorScheme *desktop = new DesktopColorScheme;
    SystemScheme s;
    s.isDark = [] { return desktop->isDark(); };
    s.observe = [](QObject *context, std::function<void()> handler) {
        desktop->watch();
        // With the context as receiver, the connection ends when the context is destroyed, and the
        // handler never runs on a dead store.
        QObject::connect(desktop, &DesktopColorScheme::changed, context, handler);
    };
    return s;
}

AppearanceSettingsStore::AppearanceSettingsStore(QSettings &defaults, SystemScheme system,
                                                 QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_system(std::move(system))
{
    m_resolved = ColorScheme::Light;
    const QVariant stored = m_defaults.value(QString::fromLatin1(ModeKey));
    // A missing key gives an invalid QVariant; that, a value of another type and an unknown string
    // such as "blue" all fall back to System.
    m_mode = stored.typeId() == QMetaType::QString
        ? AppearanceModes::fromRawValue(stored.toString()).value_or(AppearanceMode::System)
        : AppearanceMode::System;
    m_resolved = resolve();
    if (m_system.observe)
        m_system.observe(this, [this] { handleSystemAppearanceChange(); });
    // Listeners that connect after construction miss the signals of this first call and have to
    // read resolvedScheme themselves.
    applyAppearance();
}

bool AppearanceSettingsStore::isSystemDarkAppearance() const
{
    // Without an isDark function the desktop counts as light.
    return m_system.isDark ? m_system.isDark() : false;
}

ColorScheme AppearanceSettingsStore::resolve() const
{
    switch (m_mode) {
    case AppearanceMode::Light:
        return ColorScheme::Light;
    case AppearanceMode::Dark:
        return ColorScheme::Dark;
    case AppearanceMode::System:
        break;
    }
    return isSystemDarkAppearance() ? ColorScheme::Dark : ColorScheme::Light;
}

QColor AppearanceSettingsStore::windowBackground(ColorScheme scheme)
{
    return scheme == ColorScheme::Dark ? QColor::fromRgbF(0.18f, 0.19f, 0.22f, 1.0f)
                                       : QColor(Qt::white);
}

QPalette AppearanceSettingsStore::palette(ColorScheme scheme)
{
    // Built once, on the first call; the style object is needed only for its palette and is freed
    // here.
    static const QPalette light = [] {
        std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        return fusion ? fusion->standardPalette() : QPalette(QColor(239, 239, 239));
    }();
    if (scheme == ColorScheme::Light)
        return light;
    QPalette p;
    const QColor window = windowBackground(ColorScheme::Dark);
    const QColor base(36, 37, 42);
    const QColor text(236, 236, 238);
    const QColor disabledText(128, 130, 136);
    const QColor button(58, 60, 68);
    const QColor highlight(64, 128, 230);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window.lighter(115));
    p.setColor(QPalette::ToolTipBase, button);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, disabledText);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    // The bevel shades scale the button's HSV value: its largest channel, 68, becomes 102 at
    // lighter(150) and about 42 at darker(160).
    p.setColor(QPalette::Light, button.lighter(150));
    p.setColor(QPalette::Midlight, button.lighter(125));
    p.setColor(QPalette::Mid, button.darker(120));
    p.setColor(QPalette::Dark, button.darker(160));
    p.setColor(QPalette::Shadow, Qt::black);
    p.setColor(QPalette::Highlight, highlight);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, highlight.lighter(130));
    p.setColor(QPalette::LinkVisited, highlight.lighter(110));
    // setColor without a group writes all groups, so the disabled colours must come after the
    // lines above or they would be overwritten.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Highlight, button);
    return p;
}

void AppearanceSettingsStore::applyToWindow(QWidget *window, ColorScheme scheme)
{
    if (!window)
        return;
    QPalette p = palette(scheme);
    p.setColor(QPalette::Window, windowBackground(scheme));
    window->setPalette(p);
    window->setAutoFillBackground(true);
    window->setProperty("kestavonColorScheme", scheme == ColorScheme::Dark ? "dark" : "light");
}

void AppearanceSettingsStore::applyAppearance()
{
    const ColorScheme resolved = resolve();
    // Kept before the signals go out, so that a listener reading resolvedScheme or isDark gets the
    // new value.
    m_resolved = resolved;
    // The palettes change first: whoever hears of the new scheme reads its colours.
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        QApplication::setPalette(palette(resolved));
        // Windows that carry their own palette follow too; the window controllers set
        // their backgrounds when they hear appearanceSettingsDidChange.
        const auto windows = QApplication::topLevelWidgets();
        for (QWidget *w : windows) {
            // Qt sets this attribute on a widget given its own palette.
            if (w->testAttribute(Qt::WA_SetPalette)) {
                QPalette p = palette(resolved);
                p.setColor(QPalette::Window, w->palette().color(QPalette::Window));
                w->setPalette(p);
            }
        }
    }
    emit resolvedSchemeChanged();
    emit appearanceSettingsDidChange();
}

void AppearanceSettingsStore::setMode(AppearanceMode mode)
{
    const AppearanceMode previous = m_mode;
    m_mode = mode;
    // Goes out even when the mode is unchanged, and before the scheme is resolved again: a
    // listener here still reads the old resolvedScheme.
    emit modeChanged();
    modeDidChange(previous);
}

void AppearanceSettingsStore::modeDidChange(AppearanceMode previous)
{
    // Choosing the current mode again neither writes the settings nor repaints.
    if (previous == m_mode)
        return;
    saveMode();
    applyAppearance();
}

void AppearanceSettingsStore::saveMode()
{
    m_defaults.setValue(QString::fromLatin1(ModeKey), AppearanceModes::rawValue(m_mode));
    // Writes now instead of waiting for the event loop, so the choice outlives a crash soon after.
    m_defaults.sync();
}

void AppearanceSettingsStore::handleSystemAppearanceChange()
{
    if (m_mode != AppearanceMode::System)
        return;
    applyAppearance();
    // The mode is checked again because it can change before the timer fires; with this as
    // context, a destroyed store gets no call.
    QTimer::singleShot(0, this, [this] {
        if (m_mode == AppearanceMode::System)
            applyAppearance();
    });
}
