#include "support/TestHelpers.h"

#include <QFileInfo>
#include <QHash>

#include <cstring>

namespace kvtest {

namespace {

QHash<QString, HelperFunction> &registry()
{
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

} // namespace kvtest
