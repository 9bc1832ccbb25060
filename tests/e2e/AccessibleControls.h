#pragma once
// Reads the controls a program shows from the accessibility bus, as a screen reader does:
// each control's accessible name, role and place on the screen. Tests find what to click
// by the name a user (or a screen reader) knows it by, not by guessing pixels.
#include <QDBusConnection>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

struct AccessibleControl
{
    QString name;
    QString role;   // the accessibility role's name, e.g. "push button", "list item"
    QRect rect;     // on the screen
    QString window; // the accessible name of its top-level window
    QString service; // where it lives on the accessibility bus
    QString path;
    bool focusable = false; // takes the keyboard focus
    bool focused = false;   // has it now
};

class AccessibleControls
{
public:
    // sessionBusAddress: the session bus the program runs on (the accessibility bus is
    // found through it).
    explicit AccessibleControls(QString sessionBusAddress);
    ~AccessibleControls();

    // Every control that is shown, of every application on the bus whose name contains
    // application (all when empty), depth first.
    QList<AccessibleControl> shownControls(const QString &application = {});
    // The first shown control matching name (exact) and, when given, role and window.
    std::optional<AccessibleControl> find(const QString &name, const QString &role = {},
                                          const QString &window = {});
    std::optional<AccessibleControl> find(const std::function<bool(const AccessibleControl &)> &match);
    // The whole text a text control holds, as a screen reader reads it (empty for a
    // control without text).
    QString text(const AccessibleControl &control);
    // What a screen reader says after a control's name (its accessible description).
    QString description(const AccessibleControl &control);
    // Does what a screen reader's user asks of a control by the name of its action
    // ("Press", "SetFocus"); false when the control has no such action.
    bool doAction(const AccessibleControl &control, const QString &action);
    // The names of the windows listed under every application on the bus whose name
    // contains application, shown or not.
    QStringList windows(const QString &application);

private:
    bool connect();
    QString m_sessionAddress;
    QString m_connectionName;
    std::optional<QDBusConnection> m_bus;
};
