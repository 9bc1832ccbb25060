#pragma once
// Shared pieces of the general-settings tests: finding a control by its accessible name.
#include <QWidget>

namespace kvtest {

template <typename T>
T *byName(QWidget *root, const QString &name)
{
    for (T *w : root->findChildren<T *>())
        if (w->accessibleName() == name)
            return w;
    return nullptr;
}

} // namespace kvtest
