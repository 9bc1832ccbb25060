#pragma once
#include <QColor>
#include <QRect>
#include <QString>
#include <QtGlobal>

// What a test sees of the X server from a connection of its own, in plain Xlib (its
// macros stay in the .cpp file).

// Counts the screen reads (GetImage requests, and MIT-SHM's) that any client of the display sends from
// the watch's start on, through the RECORD extension: a test learns that the program has
// copied the screen by waiting for reads() to grow.
class ScreenReads
{
public:
    explicit ScreenReads(const QString &displayName);
    ~ScreenReads();
    ScreenReads(const ScreenReads &) = delete;
    ScreenReads &operator=(const ScreenReads &) = delete;
    // False when the display or its RECORD extension cannot be had.
    bool isWatching() const { return m_context != 0; }
    // The reads recorded so far (those the server has handed over by now).
    int reads();

private:
    friend struct ScreenReadsRecord;
    void *m_control = nullptr;
    void *m_data = nullptr;
    unsigned long m_context = 0;
    int m_reads = 0;
};

// The DAMAGE records that the connections of process pid hold on the display, as the
// server counts them (X-Resource); -1 when that cannot be told (no such client, no
// X-Resource).
int damageRecords(const QString &displayName, qint64 pid);

// A plain window of another client, above the others and not managed, filled with one
// colour; paint() fills it with another (the server draws its background at once).
class ColourWindow
{
public:
    ColourWindow(const QString &displayName, const QRect &rect, const QColor &colour);
    ~ColourWindow();
    ColourWindow(const ColourWindow &) = delete;
    ColourWindow &operator=(const ColourWindow &) = delete;
    bool isShown() const { return m_window != 0; }
    void paint(const QColor &colour);

private:
    void *m_display = nullptr;
    unsigned long m_window = 0;
};
