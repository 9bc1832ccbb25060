#pragma once
// How the editor reaches the configuration it edits: it reads the current value, writes a
// changed copy back in one step, and hears when the owner changed it. The owner (the
// settings window's draft) saves; the editor never writes a file.
#include "model/AppConfiguration.h"

#include <QObject>

#include <functional>

struct WheelConfigurationBinding
{
    std::function<AppConfiguration()> read;
    std::function<void(const AppConfiguration &)> write;
    // Calls onChange (within context's lifetime) after every change of the value.
    std::function<void(QObject *context, std::function<void()> onChange)> observe;

    // Reads, applies change, writes back.
    void modify(const std::function<void(AppConfiguration &)> &change) const
    {
        AppConfiguration value = read();
        change(value);
        write(value);
    }
};
