#pragma once
// The text of a tooltip that shows something the user wrote (a text action's content, a
// script): its first few lines, each cut to a readable length. Only the start of the text
// is read, so a text of megabytes costs no more than a short one.
#include <QString>
#include <QStringView>

class TooltipText
{
public:
    static constexpr int maximumLines = 6;
    static constexpr int maximumLineLength = 80;

    // The lines of the texts one after the other (each text starting a new line), at most
    // maximumLines in all; "…" ends a cut line, and a last line of "…" says more follows.
    static QString excerpt(std::initializer_list<QStringView> texts);
};
