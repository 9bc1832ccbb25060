// A writer process is killed with SIGKILL at random moments during a long series of
// saves. Every time, the file on disk must decode and hold either the content of the
// last save that completed or that of the save that was under way, never a mixture,
// an empty file or a regression.
#include "model/AppConfiguration.h"
#include "model/AtomicFileStore.h"
#include "model/ConfigStore.h"

#include "ModelFiles.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace modeltest;

namespace {

constexpr int kCounterWidth = 9;

// A configuration of about 60 KB whose first action's label carries a counter.
QByteArray contentWithCounter(const AppConfiguration &base, qint64 counter)
{
    AppConfiguration c = base;
    c.actions[0].label = QStringLiteral("counter-%1").arg(counter, kCounterWidth, 10, QLatin1Char('0'));
    return c.encoded();
}

AppConfiguration bigConfiguration()
{
    AppConfiguration c = ConfigStore::newDefaultConfiguration();
    for (int i = 0; i < 300; ++i) {
        ActionItem a;
        a.id = QUuid::createUuid();
        a.type = ActionType::text;
        a.label = QStringLiteral("动作 %1").arg(i);
        a.content = QStringLiteral("一段需要粘贴的文字，编号 %1。").arg(i);
        c.actions.append(a);
    }
    return ConfigStore::normalizedConfiguration(c);
}

// Runs in the child: saves counter, counter+1, ... until killed, reporting each
// completed save on the pipe.
[[noreturn]] void saveForever(const QString &path, const AppConfiguration &base, qint64 counter, int reportFd)
{
    AtomicFileStore store;
    const QByteArray first = contentWithCounter(base, counter);
    const QByteArray marker = QStringLiteral("counter-%1").arg(counter, kCounterWidth, 10, QLatin1Char('0')).toUtf8();
    const qsizetype offset = first.indexOf(marker) + 8;
    QByteArray bytes = first;
    for (;; ++counter) {
        bytes.replace(offset, kCounterWidth, QByteArray::number(counter).rightJustified(kCounterWidth, '0'));
        if (store.write(bytes, path))
            ::_exit(3);
        [[maybe_unused]] ssize_t n = ::write(reportFd, &counter, sizeof counter);
    }
}

std::optional<qint64> counterIn(const QByteArray &bytes)
{
    const auto decoded = AppConfiguration::decode(bytes);
    if (!decoded.ok())
        return std::nullopt;
    const QString label = decoded.value().actions.value(0).label;
    if (!label.startsWith(QLatin1String("counter-")))
        return std::nullopt;
    bool ok = false;
    const qint64 n = label.mid(8).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

} // namespace

TEST(CrashSafety, KilledWriterLeavesOldOrNewContent)
{
    QTemporaryDir tmp;
    const QString path = tmp.path() + "/data/config.json";
    const AppConfiguration base = bigConfiguration();
    AtomicFileStore store;
    ASSERT_FALSE(store.write(contentWithCounter(base, 0), path));

    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> pause(0, 60000); // microseconds before the kill
    qint64 lastOnDisk = 0;
    int killsDuringSaves = 0;

    for (int round = 0; round < 30; ++round) {
        int fds[2];
        ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            saveForever(path, base, lastOnDisk + 1, fds[1]);
        }
        ::close(fds[1]);
        // The last round kills only after a save has finished, so that at least one whole
        // save is checked however slowly a busy disk syncs.
        qint64 firstReported = 0;
        const bool afterASave = round == 29;
        if (afterASave) {
            ASSERT_EQ(::read(fds[0], &firstReported, sizeof firstReported), ssize_t(sizeof firstReported));
        }
        std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself, status " << status;

        qint64 completed = afterASave ? firstReported : lastOnDisk, n = 0;
        while (::read(fds[0], &n, sizeof n) == sizeof n)
            completed = n;
        ::close(fds[0]);

        const auto bytes = readFile(path);
        ASSERT_TRUE(bytes.has_value()) << "seed " << seed << " round " << round;
        const auto onDisk = counterIn(*bytes);
        ASSERT_TRUE(onDisk.has_value()) << "undecodable file after a kill, seed " << seed << " round " << round;
        EXPECT_TRUE(*onDisk == completed || *onDisk == completed + 1)
            << "seed " << seed << " round " << round << ": disk " << *onDisk << ", completed " << completed;
        EXPECT_EQ(*bytes, contentWithCounter(base, *onDisk));
        // The backup copy is whole as well: the previous content, or the same one when
        // the kill fell between the two replacements.
        const auto backup = counterIn(readFile(path + ".backup").value_or(QByteArray()));
        if (*onDisk > 0) {
            ASSERT_TRUE(backup.has_value()) << "seed " << seed << " round " << round;
            EXPECT_TRUE(*backup == *onDisk - 1 || *backup == *onDisk) << *backup << " vs " << *onDisk;
        }
        if (*onDisk != completed)
            ++killsDuringSaves;
        lastOnDisk = *onDisk;
    }
    EXPECT_GT(lastOnDisk, 0);
    std::printf("seed %u: %lld saves, %d kills landed inside a save\n", seed,
                static_cast<long long>(lastOnDisk), killsDuringSaves);
}
