#pragma once
// The one place that reads and changes whether Kestavon opens at login. The desktop's
// registration is the only truth: the manager publishes what it last read and keeps no
// setting of its own.
#include "platform/LoginItemService.h"
#include "platform/LoginItemStatus.h"

#include <QObject>
#include <QString>

#include <optional>

class LaunchAtLoginManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isEnabled READ isEnabled NOTIFY isEnabledChanged)

public:
    // The program's manager on its autostart entry, refreshed once before it is handed out.
    static LaunchAtLoginManager &shared();
    // Starts off and not registered until the first refresh.
    explicit LaunchAtLoginManager(LoginItemService &service, QObject *parent = nullptr);

    bool isEnabled() const { return m_isEnabled; }
    LoginItemStatus status() const { return m_status; }

    // Re-reads the registration and publishes it: the status, then whether it is enabled.
    void refresh();
    // Registers or unregisters; on success refreshes. On failure returns the desktop's
    // error text and publishes nothing (the caller shows it and refreshes).
    std::optional<QString> setEnabled(bool enabled);

Q_SIGNALS:
    void statusChanged();
    void isEnabledChanged();

private:
    LoginItemService &m_service;
    bool m_isEnabled = false;
    LoginItemStatus m_status = LoginItemStatus::notRegistered;
};
