#pragma once
// Helper programs inside a test binary. End-to-end tests often need a second process on the
// test desktop (a window that logs what it receives, a process that owns a selection). A
// test binary registers such helpers by name and starts itself with
// "--kv-helper NAME ARGS..." (see helperCommand()); TestMain.cpp runs the helper instead of
// the tests then.
//
//   KV_TEST_HELPER(probe_window, [](const QStringList &args) { ...; return app.exec(); });

#include <QSize>
#include <QString>
#include <QStringList>

namespace kvtest {

using HelperFunction = int (*)(int argc, char **argv, const QStringList &args);

struct HelperRegistration
{
    HelperRegistration(const char *name, HelperFunction function);
};

// When argv asks for a helper, runs it and returns true with its exit code in *exitCode.
bool runHelperIfRequested(int argc, char **argv, int *exitCode);
// This binary and the arguments that start helper name with args.
QString helperProgram();
QStringList helperArguments(const QString &name, const QStringList &args = {});
// Runs helper name in a process of its own on one offscreen screen of 1280 by 680 pixels
// (1280 by 720 less a panel), or of the size given, at the given scale, and returns the
// lines it printed; none when it did not end within timeoutMs (it is killed then).
QStringList helperLinesOnSmallScreen(const QString &name, const char *scale, int timeoutMs = 120000,
                                     QSize screen = QSize(1280, 680));

} // namespace kvtest

#define KV_TEST_HELPER(name, function) \
    static const ::kvtest::HelperRegistration kvHelperRegistration_##name(#name, function)
