#pragma once
// The desktop services of an X11 session: XInput2/XTest/EWMH on one shared input
// connection, with the XDG application catalogue and launcher beside them.
#include "platform/Platform.h"

namespace X11Platform {

// Made on first use of Platform::shared() (main thread, after the QApplication exists);
// the services live for the process.
Platform::Services makeServices();

} // namespace X11Platform
