/*
 * Lets a test binary serve as its own helper programs. Static registrations fill a table of names
 * before main runs; a parent starts the same executable with a marker and a name, and the child
 * finds the function in that table and runs it.
 */
#include "support/TestHelpers.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>

#include <cstring>

namespace kvtest {

namespace {

QHash<QString, HelperFunction> &registry()
{
    // Built on first use, so registrations in other source files find it ready whatever order
    // their static objects are constructed in.
    static QHash<QString, HelperFunction> r;
    return r;
}

} // namespace

HelperRegistration::HelperRegistration(const char *name, HelperFunction function)
{
    registry().insert(QString::fromLatin1(name), function);
}

bool runHelperIfRequested(int argc, char **argv, int *exitCode)
{
    if (argc < 3 || std::strcmp(argv[1], "--kv-helper") != 0)
        return false;
    const QString name = QString::fromLocal8Bit(argv[2]);
    QStringList args;
    for (int i = 3; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    // An unregistered name yields a null pointer and exit code 127, as a shell gives for an
    // unknown command; the result is still true.
    auto fn = registry().value(name);
    *exitCode = fn ? fn(argc, argv, args) : 127;
    return true;
}

QString helperProgram()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

QStringList helperArguments(const QString &name, const QStringList &args)
{
    return QStringList{QStringLiteral("--kv-helper"), name} + args;
}

QStringList helperLinesOnSmallScreen(const QString &name, const char *scale, int timeoutMs, QSize screen)
{
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(QStringLiteral(R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": %1, "height": %2,
                    "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                   .arg(screen.width())
                   .arg(screen.height())
                   .toUtf8());
    // Flushes the buffered JSON before the helper opens the file by its path.
    file.close();
    QProcess helper;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(scale));
    helper.setProcessEnvironment(environment);
    helper.start(helperProgram(), helperArguments(name));
    if (!helper.waitForStarted(30000))
        return {};
    if (!helper.waitForFinished(timeoutMs)) {
        helper.kill();
        // Reaps the killed child before the QProcess is destroyed.
        helper.waitForFinished(10000);
        return {};
    }
    // Output ending in a newline adds an empty last entry: "a\nb\n" gives "a", "b", "".
    return QString::fromUtf8(helper.readAllStandardOutput()).split(QLatin1Char('\n'));
}

} // namespace kvtest
