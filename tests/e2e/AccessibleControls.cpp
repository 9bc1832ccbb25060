/*
 * Reads the AT-SPI tree over D-Bus into flat lists of controls, and calls back to single controls
 * for text, description and actions. The public queries go through connect() first, which keeps
 * the opened accessibility bus in m_bus for the next one. From the registry's root the walk goes
 * through the applications to their windows and down. Both find() overloads end in that walk, so
 * each search reads the tree afresh. A listed control refers to its node by bus name and path, so
 * later calls reach whatever lives there by then. Failed calls come back as empty results or
 * false.
 */
#include "AccessibleControls.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QUuid>
#include <QElapsedTimer>
#include <cstdio>

namespace {

const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString kComponent = QStringLiteral("org.a11y.atspi.Component");
// These are bit positions, not masks: showing is tested as 1u << 25. All three lie in the first
// 32-bit word of the state set, the only word the state lambda keeps.
constexpr int kStateFocusable = 11; // takes the keyboard focus
constexpr int kStateFocused = 12;   // has it
constexpr int kStateShowing = 25;  // shown on the screen (mapped and not hidden)
constexpr int kMaxDepth = 40;      // a guard against a cycle in a broken tree
// The limit is for one call. A walk makes several calls for each control, so a slow program can
// hold it up for much longer.
constexpr int kCallTimeoutMs = 3000;

struct Node
{
    QString service;
    QString path;
};

QList<Node> readNodes(const QVariant &value)
{
    QList<Node> nodes;
    // The const matters: QDBusArgument has const overloads of beginStructure() and endStructure()
    // that read and non-const ones that write, and a non-const arg would pick the writing ones.
    const auto arg = value.value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) {
        Node n;
        QDBusObjectPath path;
        arg.beginStructure();
        arg >> n.service >> path;
        arg.endStructure();
        n.path = path.path();
        nodes.append(n);
    }
    arg.endArray();
    return nodes;
}

// One method call on a node of the tree; nothing when it fails or runs past its time.
QVariantList callNode(QDBusConnection &bus, const Node &n, const QString &interface, const QString &method,
                      const QVariantList &args = {})
{
    QDBusMessage m = QDBusMessage::createMethodCall(n.service, n.path, interface, method);
    m.setArguments(args);
    QElapsedTimer callTimer;
    callTimer.start();
    const QDBusMessage reply = bus.call(m, QDBus::Block, kCallTimeoutMs);
    if (qEnvironmentVariableIsSet("KV_A11Y_DEBUG") && callTimer.elapsed() > 50)
        std::fprintf(stderr, "a11y: %s %s took %lld ms\n", qPrintable(method), qPrintable(n.path), callTimer.elapsed());
    // An error reply, a timeout included, turns into an empty list. So callers test isEmpty()
    // before they take first().
    return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments() : QVariantList{};
}

// Properties.Get wraps its answer in a variant, so the string is unwrapped from a QDBusVariant. A
// failed call gives a null string.
QString nodeName(QDBusConnection &bus, const Node &n)
{
    const QVariantList r = callNode(bus, n, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                    {kAccessible, QStringLiteral("Name")});
    return r.isEmpty() ? QString() : r.first().value<QDBusVariant>().variant().toString();
}

// A node that does not answer looks like one without children, so the walk goes on with its
// siblings.
QList<Node> nodeChildren(QDBusConnection &bus, const Node &n)
{
    const QVariantList r = callNode(bus, n, kAccessible, QStringLiteral("GetChildren"));
    return r.isEmpty() ? QList<Node>{} : readNodes(r.first());
}

} // namespace

// QtDBus keeps connections in a table for the whole process, by name. The UUID gives each object
// its own entries there, so two of them never share or close one another's bus.
AccessibleControls::AccessibleControls(QString sessionBusAddress)
    : m_sessionAddress(std::move(sessionBusAddress))
    , m_connectionName(QStringLiteral("kv-a11y-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

AccessibleControls::~AccessibleControls()
{
    // Our own handle goes first: disconnectFromBus() takes the name out of QtDBus's table, but the
    // connection closes only when the last QDBusConnection referring to it is gone.
    m_bus.reset();
    QDBusConnection::disconnectFromBus(m_connectionName);
    QDBusConnection::disconnectFromBus(m_connectionName + QStringLiteral("-session"));
}

bool AccessibleControls::connect()
{
    if (m_bus && m_bus->isConnected())
        return true;
    // The accessibility bus is a bus of its own; the session bus tells where it is (and
    // starts it on first asking).
    const QString sessionName = m_connectionName + QStringLiteral("-session");
    QDBusConnection session = QDBusConnection::connectToBus(m_sessionAddress, sessionName);
    if (!session.isConnected())
        return false;
    // This waits longer than kCallTimeoutMs, since the first request may have to wait for the
    // accessibility bus to start.
    const QDBusMessage reply = session.call(
        QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                       QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")),
        QDBus::Block, 10000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    // The name has to be free before it is used again: connectToBus() returns the existing
    // connection for a known name, which here could be the one that was lost.
    QDBusConnection::disconnectFromBus(m_connectionName);
    QDBusConnection a11y = QDBusConnection::connectToBus(reply.arguments().first().toString(), m_connectionName);
    if (!a11y.isConnected())
        return false;
    m_bus = a11y;
    return true;
}

QList<AccessibleControl> AccessibleControls::shownControls(const QString &application)
{
    QList<AccessibleControl> out;
    if (!connect())
        return out;
    QDBusConnection &bus = *m_bus;
    auto call = [&](const Node &n, const QString &interface, const QString &method, const QVariantList &args = {}) {
        return callNode(bus, n, interface, method, args);
    };
    auto name = [&](const Node &n) { return nodeName(bus, n); };
    auto children = [&](const Node &n) { return nodeChildren(bus, n); };
    // A failed call gives 0. That lacks the showing bit, so the walk skips such a control together
    // with everything under it.
    auto state = [&](const Node &n) {
        const QVariantList r = call(n, kAccessible, QStringLiteral("GetState"));
        if (r.isEmpty())
            return 0u;
        QList<uint> words;
        r.first().value<QDBusArgument>() >> words;
        return words.isEmpty() ? 0u : words.first();
    };
    auto extents = [&](const Node &n) {
        // Coordinate type 0 asks for positions on the screen. It has to travel as an unsigned
        // integer, because a plain int would give the call a different D-Bus signature. A failure
        // leaves a null rectangle, but the control is still listed.
        const QVariantList r = call(n, kComponent, QStringLiteral("GetExtents"), {QVariant::fromValue(uint(0))});
        if (r.isEmpty())
            return QRect();
        int x = 0, y = 0, w = 0, h = 0;
        const auto arg = r.first().value<QDBusArgument>();
        arg.beginStructure();
        arg >> x >> y >> w >> h;
        arg.endStructure();
        return QRect(x, y, w, h);
    };

    const Node registry{QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root")};
    // A std::function, because a lambda held in an auto variable cannot name itself in its own
    // body.
    std::function<void(const Node &, const QString &, int)> walk = [&](const Node &n, const QString &window, int depth) {
        // An application's direct children are read at depth 0, so at most 41 levels (0 to 40) are
        // listed.
        if (depth > kMaxDepth)
            return;
        for (const Node &child : children(n)) {
            const uint states = state(child);
            if (!(states & (1u << kStateShowing)))
                continue; // nothing under a hidden control is shown either
            AccessibleControl c;
            c.focusable = states & (1u << kStateFocusable);
            c.focused = states & (1u << kStateFocused);
            c.name = name(child);
            const QVariantList role = call(child, kAccessible, QStringLiteral("GetRoleName"));
            c.role = role.isEmpty() ? QString() : role.first().toString();
            c.rect = extents(child);
            // A null window means that the walk is directly under an application, so the child is
            // itself the window and gives its own name. The controls below it inherit that name.
            c.window = window.isNull() ? c.name : window;
            c.service = child.service;
            c.path = child.path;
            out.append(c);
            walk(child, c.window, depth + 1);
        }
    };
    const QList<Node> apps = children(registry);
    if (qEnvironmentVariableIsSet("KV_A11Y_DEBUG"))
        std::fprintf(stderr, "a11y: %lld applications\n", (long long)apps.size());
    for (const Node &app : apps) {
        if (qEnvironmentVariableIsSet("KV_A11Y_DEBUG"))
            std::fprintf(stderr, "a11y: application %s \"%s\" with %lld windows\n", qPrintable(app.service),
                         qPrintable(name(app)), (long long)children(app).size());
        // An application whose name cannot be read has an empty one, so it fails any filter but
        // passes when no filter is given.
        if (!application.isEmpty() && !name(app).contains(application, Qt::CaseInsensitive))
            continue;
        // The application's own node is neither listed nor tested for the showing state; the list
        // starts with its windows.
        walk(app, QString(), 0);
    }
    return out;
}

std::optional<AccessibleControl> AccessibleControls::find(const QString &name, const QString &role,
                                                          const QString &window)
{
    // The lambda converts to std::function and not to QString, so this picks the other overload.
    // Capturing by reference is fine, as the search ends before this method returns.
    return find([&](const AccessibleControl &c) {
        return c.name == name && (role.isEmpty() || c.role == role) && (window.isEmpty() || c.window == window);
    });
}

std::optional<AccessibleControl> AccessibleControls::find(const std::function<bool(const AccessibleControl &)> &match)
{
    // The whole tree is read before the first control is tested, so an early match saves no calls.
    for (const AccessibleControl &c : shownControls())
        if (match(c))
            return c;
    return std::nullopt;
}

QString AccessibleControls::text(const AccessibleControl &control)
{
    // A default-constructed control has no service, so there would be nothing to send the call to.
    if (!connect() || control.service.isEmpty())
        return {};
    QDBusMessage m = QDBusMessage::createMethodCall(control.service, control.path, QStringLiteral("org.a11y.atspi.Text"),
                                                    QStringLiteral("GetText"));
    m.setArguments({0, -1}); // from the start to the end
    const QDBusMessage reply = m_bus->call(m, QDBus::Block, kCallTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
        ? reply.arguments().first().toString()
        : QString();
}

QString AccessibleControls::description(const AccessibleControl &control)
{
    if (!connect() || control.service.isEmpty())
        return {};
    QDBusMessage m = QDBusMessage::createMethodCall(control.service, control.path,
                                                    QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    m.setArguments({kAccessible, QStringLiteral("Description")});
    const QDBusMessage reply = m_bus->call(m, QDBus::Block, kCallTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
        ? reply.arguments().first().value<QDBusVariant>().variant().toString()
        : QString();
}

// AT-SPI runs actions by index, so the name is looked up in the control's list first. With the
// actions "SetFocus" and "Press", asking for "Press" sends index 1. The result is the program's
// own answer, and a failed call also gives false.
bool AccessibleControls::doAction(const AccessibleControl &control, const QString &action)
{
    if (!connect() || control.service.isEmpty())
        return false;
    const QString interface = QStringLiteral("org.a11y.atspi.Action");
    const QDBusMessage listed = m_bus->call(
        QDBusMessage::createMethodCall(control.service, control.path, interface, QStringLiteral("GetActions")),
        QDBus::Block, kCallTimeoutMs);
    if (listed.type() != QDBusMessage::ReplyMessage || listed.arguments().isEmpty())
        return false;
    // An array of (name, description, key binding).
    int index = -1;
    const auto actions = listed.arguments().first().value<QDBusArgument>();
    actions.beginArray();
    for (int i = 0; !actions.atEnd(); ++i) {
        QString name, about, keys;
        actions.beginStructure();
        actions >> name >> about >> keys;
        actions.endStructure();
        // The first of several actions with the same name wins; the loop still reads the array to
        // its end.
        if (index < 0 && name == action)
            index = i;
    }
    actions.endArray();
    if (index < 0)
        return false;
    QDBusMessage m = QDBusMessage::createMethodCall(control.service, control.path, interface, QStringLiteral("DoAction"));
    m.setArguments({index});
    const QDBusMessage reply = m_bus->call(m, QDBus::Block, kCallTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() && reply.arguments().first().toBool();
}

QStringList AccessibleControls::windows(const QString &application)
{
    QStringList names;
    if (!connect())
        return names;
    QDBusConnection &bus = *m_bus;
    auto name = [&](const Node &n) { return nodeName(bus, n); };
    auto children = [&](const Node &n) { return nodeChildren(bus, n); };
    const Node registry{QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root")};
    for (const Node &app : children(registry)) {
        if (!application.isEmpty() && !name(app).contains(application, Qt::CaseInsensitive))
            continue;
        // Only one level is read and no state is asked for. A window without a readable name still
        // adds an empty entry.
        for (const Node &window : children(app))
            names << name(window);
    }
    return names;
}
