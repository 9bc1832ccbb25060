#pragma once
// Colours of a widget's palette that depend on the colour scheme (a label's secondary,
// accent or warning text): given here as a function of the palette around the widget,
// they are set now and again at every change of that palette, as the window's own colours
// are. A colour set once at construction (in the palette or a style sheet) kept the old
// scheme's after a switch: a label drawn dark grey on the dark window.
#include "ui/AppearanceMode.h"

#include <QColor>
#include <QPalette>

#include <functional>

class QWidget;

namespace SchemeColours {

// A colour from the palette around a widget (its parent's).
using Colour = std::function<QColor(const QPalette &around)>;

// The scheme of a palette: light text on it is the dark scheme.
ColorScheme schemeOf(const QPalette &palette);
// The palette around widget: the one it takes from its parent (a window or a widget
// without a parent: the application's), whatever colours it sets for itself.
QPalette around(const QWidget *widget);
// A colour given for each scheme, as a colour of the palette around.
Colour byScheme(QColor (*colour)(ColorScheme));

// Sets role (in every colour group) of widget's palette to colour of the palette around
// it, now and whenever that palette changes. A role given again replaces its colour.
void follow(QWidget *widget, QPalette::ColorRole role, Colour colour);
// The same for a style sheet made from the palette around widget (a box's background and
// outline); given again, it replaces the earlier one.
using StyleSheet = std::function<QString(const QPalette &around)>;
void followStyleSheet(QWidget *widget, StyleSheet styleSheet);
// Keeps widget's palette the one around it. Qt gives a widget that has a style sheet of its
// own no palette of its parent's: what it draws from its palette, and what it does at a
// change of its palette, would stay in the scheme it was made in.
void followPalette(QWidget *widget);

} // namespace SchemeColours
