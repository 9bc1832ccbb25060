/*
 * Registers the bundled resources through a local static, initialised on the first call.
 */
#include "ui/ProgramResources.h"

#include <QtGlobal>

static void registerResources()
{
    Q_INIT_RESOURCE(resources);
}

void initProgramResources()
{
    static const bool done = [] {
        registerResources();
        return true;
    }();
    Q_UNUSED(done);
}
