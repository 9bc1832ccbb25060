/*
 * Hashes a selection, with 0 or 1 marking global or application.
 */
#include "model/ProfileSelection.h"

size_t qHash(const ProfileSelection &selection, size_t seed)
{
    if (selection.isDefault())
        return qHashMulti(seed, 0);
    return qHashMulti(seed, 1, *selection.appID());
}
