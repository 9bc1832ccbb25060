/*
 * Caches the login item's registration as last read from the service it is given, and signals a
 * change only when a fresh reading differs from the cached value.
 */
#include "editors/LaunchAtLoginManager.h"

LaunchAtLoginManager::LaunchAtLoginManager(LoginItemService &service, QObject *parent)
    : QObject(parent)
    , m_service(service)
{
}

void LaunchAtLoginManager::refresh()
{
    const LoginItemStatus status = m_service.status();
    if (status != m_status) {
        m_status = status;
        Q_EMIT statusChanged();
    }
    const bool enabled = m_service.status() == LoginItemStatus::enabled;
    if (enabled != m_isEnabled) {
        m_isEnabled = enabled;
        Q_EMIT isEnabledChanged();
    }
}

std::optional<QString> LaunchAtLoginManager::setEnabled(bool enabled)
{
    const PlatformResult result = enabled ? m_service.registerItem() : m_service.unregisterItem();
    if (!result.ok())
        return result.message();
    // Reads the registration back instead of storing the argument, so the published flag is what
    // the service reports.
    refresh();
    return std::nullopt;
}
