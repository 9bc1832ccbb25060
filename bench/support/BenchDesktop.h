#pragma once
// What the benchmarks that start the real program share: a private X desktop, the child's
// environment, a monotonic clock and the median line they print.
#include <QList>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QStringList>

class QProcess;

// Microseconds on the monotonic clock, comparable between processes.
qint64 monotonicMicros();
// Milliseconds of processor time the calling thread has used.
double threadCpuMs();

// "  what   median … ms   min …   max …   (n runs)"; negative samples (never came) are left out.
void printMedianLine(const char *what, QList<double> ms);

// Xvfb on a free display, with the clients given, ended (in reverse order) when it goes.
struct BenchDesktop
{
    QString display;
    QList<QProcess *> processes;

    // `setUp` run to their end first (xsetroot), then `clients` left running; false when
    // Xvfb does not start.
    bool start(QSize screen, const QList<QStringList> &setUp, const QList<QStringList> &clients, int settleMs);
    // A 1600×1000 screen with openbox and a tray (trayer, top right), as the program starts
    // on a user's desktop; says so on stderr when it does not start.
    bool startWithTray();
    ~BenchDesktop();
};

// The system environment on the desktop's display, with HOME and the XDG data and config
// folders in `home` and a private runtime folder there.
QProcessEnvironment isolatedEnvironment(const BenchDesktop &desktop, const QString &home);

// isolatedEnvironment() for the program itself started there: no session bus, and Qt's
// platform left to the desktop's display.
QProcessEnvironment programEnvironment(const BenchDesktop &desktop, const QString &home);
