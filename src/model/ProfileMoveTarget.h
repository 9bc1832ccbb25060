#pragma once
// One entry of a "copy to" menu: another configuration and its title.
#include "model/AppProfileBinding.h"
#include "model/ProfileSelection.h"

#include <QList>
#include <QString>

class ProfileMoveTarget
{
public:
    ProfileSelection selection;
    QString title;

    // "default" for the global profile, else the binding id as upper-case UUID text.
    QString identity() const;
    bool operator==(const ProfileMoveTarget &) const = default;

    // What a copy or an import says of an application profile deleted before it could
    // write there: it writes nothing.
    static QString goneText();

    // "全局" followed by every binding (disabled ones too), without the current one.
    static QList<ProfileMoveTarget> copyTargets(const QList<AppProfileBinding> &bindings,
                                                const ProfileSelection &current);
};

size_t qHash(const ProfileMoveTarget &target, size_t seed = 0);
