#pragma once
// Which configuration is meant: the global one or one application profile. In memory
// only, never stored.
#include <QHashFunctions>
#include <QMetaType>
#include <QUuid>
#include <optional>

class ProfileSelection
{
public:
    ProfileSelection() = default; // the global profile
    static ProfileSelection defaultProfile() { return ProfileSelection(); }
    static ProfileSelection app(const QUuid &bindingID) { return ProfileSelection(bindingID); }

    bool isDefault() const { return !m_appID.has_value(); }
    bool isApp() const { return m_appID.has_value(); }
    // The binding id of an application profile; none for the global profile.
    std::optional<QUuid> appID() const { return m_appID; }

    bool operator==(const ProfileSelection &) const = default;

private:
    explicit ProfileSelection(const QUuid &id) : m_appID(id) {}
    std::optional<QUuid> m_appID;
};

size_t qHash(const ProfileSelection &selection, size_t seed = 0);

Q_DECLARE_METATYPE(ProfileSelection)
