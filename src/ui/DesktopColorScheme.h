#pragma once
#include <QObject>
#include <QPalette>

#include <optional>

class QDBusVariant;

// The desktop's light or dark preference: the portal setting
// "org.freedesktop.appearance" "color-scheme" (1 prefers dark, 2 prefers light) read over
// the session bus when a portal is running; otherwise the palette the program started
// with. Watches the portal's SettingChanged signal.
class DesktopColorScheme : public QObject
{
    Q_OBJECT
public:
    explicit DesktopColorScheme(QObject *parent = nullptr);

    // True when the desktop prefers dark.
    bool isDark() const;
    // The portal's value, none when there is no portal or it gave none.
    static std::optional<uint> portalColorScheme();
    // Whether a palette is a dark one (its window colour is dark): the program's one
    // light-or-dark rule, which every colour, scheme and focus ring reads.
    static bool isDarkPalette(const QPalette &palette);
    // Starts watching the portal (once).
    void watch();

signals:
    void changed();

private slots:
    void onSettingChanged(const QString &ns, const QString &key, const QDBusVariant &value);

private:
    QPalette m_startPalette;
    bool m_watching = false;
};
