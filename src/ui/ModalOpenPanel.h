#pragma once
#include <QString>

// A file or folder chooser as its caller configures it before runModalOpenPanel runs
// it: one item, what may be chosen, title, message and start folder.
struct ModalOpenPanel
{
    bool canChooseFiles = true;
    bool canChooseDirectories = false;
    bool canCreateDirectories = false;
    QString title;
    QString message;      // shown only when not empty
    QString directory;    // start folder; empty for the chooser's own choice
};
