/*
 * Decides between dark and light by asking the desktop portal over D-Bus on each query, falling
 * back to the palette captured at construction when the portal gives no clear answer. The portal's
 * value is not cached, so changed() carries none and a listener calls isDark() again. Both the
 * query and watch() first check that a session bus exists. Change signals arrive only after
 * watch() has subscribed.
 */
#include "ui/DesktopColorScheme.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFileInfo>
#include <QGuiApplication>

namespace {
const char *const PortalService = "org.freedesktop.portal.Desktop";
const char *const PortalPath = "/org/freedesktop/portal/desktop";
const char *const SettingsInterface = "org.freedesktop.portal.Settings";

// A session bus that is already there; asking Qt for one otherwise would make libdbus
// launch a new bus on the X display, which outlives the program.
bool sessionBusKnown()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // Without an address variable, a socket at the standard runtime path still counts as a bus.
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

bool portalRunning()
{
    if (!sessionBusKnown())
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    // Asking only whether it runs: no activation of a portal that is not there.
    return bus.interface()->isServiceRegistered(QString::fromLatin1(PortalService)).value();
}

std::optional<uint> unwrapUInt(QVariant v)
{
    // Read returns the value wrapped in one or two variants.
    for (int i = 0; i < 3 && v.canConvert<QDBusVariant>(); ++i)
        v = v.value<QDBusVariant>().variant();
    // A nested variant can arrive still marshalled, which the loop above does not unwrap, so it is
    // streamed out here.
    if (v.userType() == qMetaTypeId<QDBusArgument>()) {
        const QDBusArgument arg = v.value<QDBusArgument>();
        QDBusVariant inner;
        arg >> inner;
        v = inner.variant();
    }
    bool ok = false;
    const uint value = v.toUInt(&ok);
    return ok ? std::optional<uint>(value) : std::nullopt;
}
} // namespace

// The palette is copied, so one the program sets later does not alter the fallback.
DesktopColorScheme::DesktopColorScheme(QObject *parent)
    : QObject(parent)
    , m_startPalette(QGuiApplication::palette())
{
}

bool DesktopColorScheme::isDarkPalette(const QPalette &palette)
{
    // Lightness runs from 0 to 255: 127 is dark, 128 is light.
    return palette.color(QPalette::Window).lightness() < 128;
}

std::optional<uint> DesktopColorScheme::portalColorScheme()
{
    if (!portalRunning())
        return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(PortalService), QString::fromLatin1(PortalPath),
        QString::fromLatin1(SettingsInterface), QStringLiteral("Read"));
    call << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
    // Blocks the caller for up to 500 ms; a timeout comes back as an error message and so gives
    // none.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 500);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return unwrapUInt(reply.arguments().first());
}

bool DesktopColorScheme::isDark() const
{
    if (const auto scheme = portalColorScheme()) {
        if (*scheme == 1)
            return true;
        if (*scheme == 2)
            return false;
    }
    // Reached with no portal value, and with any value other than 1 or 2: a 0 passes both tests
    // and the palette decides.
    return isDarkPalette(m_startPalette);
}

void DesktopColorScheme::watch()
{
    if (m_watching)
        return;
    // Set before the bus checks, so a call that finds no bus also counts as the one start.
    m_watching = true;
    if (!sessionBusKnown())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // The empty service name matches any sender, so the portal need not be running yet.
    bus.connect(QString(), QString::fromLatin1(PortalPath), QString::fromLatin1(SettingsInterface),
                QStringLiteral("SettingChanged"), this,
                SLOT(onSettingChanged(QString, QString, QDBusVariant)));
}

void DesktopColorScheme::onSettingChanged(const QString &ns, const QString &key,
                                          const QDBusVariant &value)
{
    Q_UNUSED(value);
    // The signal reports every portal setting, so other keys are filtered out.
    if (ns == QStringLiteral("org.freedesktop.appearance") && key == QStringLiteral("color-scheme"))
        emit changed();
}
