#pragma once
#include <QString>

namespace kvtest {

// Points HOME, XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME and XDG_RUNTIME_DIR at
// folders below root (created 0700), so nothing reaches the user's real files.
void useTemporaryHome(const QString &root);

} // namespace kvtest
