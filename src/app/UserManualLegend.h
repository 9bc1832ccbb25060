#pragma once
#include <QString>

class WheelWakeSettings;

// The live wake legend of the manual's first page: one row for the mouse and one for the
// modifier keys, as rich text (the key in the accent colour and semibold, the disabled
// rows in the secondary colour).
struct UserManualLegend
{
    struct Row
    {
        bool enabled = false;   // shown with device, verb, key and ending
        QString device;
        QString key;            // the accented part when enabled
        QString plainText;      // the whole row as plain text
    };

    static Row mouseRow(const WheelWakeSettings &settings);
    static Row trackpadRow(const WheelWakeSettings &settings);
    static QString html(const Row &row, const QString &accent, const QString &secondary);
};
