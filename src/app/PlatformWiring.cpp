// Which desktop backend the program runs on: the X11 session's services.
#include "platform/Platform.h"
#include "platform/x11/X11Platform.h"

Platform &Platform::shared()
{
    static Platform platform(X11Platform::makeServices());
    return platform;
}
