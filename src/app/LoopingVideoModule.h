#pragma once
#include <QStringList>

#include "platform/LoopingVideo.h"

// Finds the media module (the video player, built as a library of its own) and
// makes looping videos through it. The module is loaded at the first video made, never at
// start-up, and stays loaded: unloading the codec libraries is not safe.
class LoopingVideoModule
{
public:
    // Where the program looks: beside its own binary (the build folder), then the
    // installed library folder relative to it.
    static QStringList defaultFolders();
    // The factory that loads the module from the first of folders that has one of this
    // program's interface (LoopingVideoModuleInterface). When none has it, or it lacks its
    // entry point, each video asked for is nullptr (and the reason is logged once).
    static LoopingVideoFactory factory(const QStringList &folders = defaultFolders());
    // The program's own factory over the default folders (one load for all videos).
    static const LoopingVideoFactory &shared();
    // The module file's name in a folder ("libkestavon-media.so").
    static QString fileName();
};
