#pragma once
// SelectionReader on X11: the PRIMARY selection, read on a connection of its own under the
// deadline, and only when the selection's owner window belongs to the asked process.

#include "platform/SelectionReader.h"

#include <QSet>
#include <QString>

class X11SelectionReader : public SelectionReader
{
public:
    // terminalNames: lower-case window classes, desktop ids and program names of terminal
    // emulators (added to a built-in list), for the copy rule.
    explicit X11SelectionReader(const QString &displayName = {}, const QSet<QString> &terminalNames = {});

    SelectionProbeResult read(qint64 pid, int deadlineMs) override;

    // True when the process or its window class looks like a terminal emulator.
    bool isTerminal(qint64 pid, const QString &windowClass) const;

private:
    QString m_displayName;
    QSet<QString> m_terminals;
};
