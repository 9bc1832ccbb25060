/*
 * Builds the entries of a copy menu and gives each a text identity and a hash.
 */
#include "model/ProfileMoveTarget.h"

#include "model/JsonFields.h"

QString ProfileMoveTarget::identity() const
{
    if (selection.isDefault())
        return QStringLiteral("default");
    // Only an application selection gets here, so the optional holds an id.
    return JsonFields::uuidText(*selection.appID());
}

QString ProfileMoveTarget::goneText()
{
    return QStringLiteral("这个应用配置已被删除。");
}

QList<ProfileMoveTarget> ProfileMoveTarget::copyTargets(const QList<AppProfileBinding> &bindings,
                                                        const ProfileSelection &current)
{
    QList<ProfileMoveTarget> all;
    all.append({ProfileSelection::defaultProfile(), QStringLiteral("全局")});
    for (const AppProfileBinding &b : bindings)
        all.append({ProfileSelection::app(b.id), b.displayName});
    // Compares selections and not titles, since two profiles may share a display name.
    all.removeIf([&current](const ProfileMoveTarget &t) { return t.selection == current; });
    return all;
}

size_t qHash(const ProfileMoveTarget &target, size_t seed)
{
    // Hashes the same two fields that equality compares.
    return qHashMulti(seed, target.selection, target.title);
}
