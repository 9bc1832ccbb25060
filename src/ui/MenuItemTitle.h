#pragma once
// The title of a menu item that shows a name the user chose (a preset, a profile): one
// line, cut with an ellipsis past a fixed width so a long name never stretches the menu
// across the screen, and with "&" shown as itself rather than taken as a mnemonic.
#include <QFont>
#include <QString>

class MenuItemTitle
{
public:
    // The widest a name is shown in a menu, in device-independent pixels.
    static constexpr int maximumWidth = 320;

    // The text to give the item (its "&" doubled); the font is the menu's.
    static QString of(const QString &name, const QFont &font);
};
