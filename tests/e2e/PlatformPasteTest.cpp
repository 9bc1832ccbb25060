// Pasting through the clipboard on a real X server: the target gets the text, the earlier
// clipboard comes back afterwards, and a slow target still gets the new text.
#include "PlatformDesktop.h"

namespace {

class PlatformPaste : public PlatformDesktopTest
{
};

TEST_F(PlatformPaste, TextReachesTheTargetAndTheEarlierClipboardReturns)
{
    const QString earlier = QString::fromUtf8("earlier 早先的内容");
    const QString pasted = QString::fromUtf8("粘贴的中文 and text");
    const struct
    {
        const char *name;
        int targetDelayMs; // how long the target waits before it asks for the clipboard
    } cases[] = {{"prompt target", 0}, {"slow target", 700}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Another application owns the clipboard first.
        const Probe owner = startProbe({"--own-clipboard", earlier, "--title", "owner"});
        const Probe target = startProbe({"--paste-delay", QString::number(c.targetDelayMs), "--title", "target"});
        kvtest::ChildProcess *driver = x.spawn(kvtest::helperProgram(),
            kvtest::helperArguments("platform_paste_driver", {QString::fromLatin1(pasted.toUtf8().toBase64())}));
        ASSERT_TRUE(driver);
        QString line;
        ASSERT_TRUE(driver->waitForLine([](const QString &l) { return l.startsWith("before "); }, 30000, &line)) ;
        EXPECT_EQ(QString::fromUtf8(QByteArray::fromBase64(line.mid(7).toLatin1())), earlier);
        ASSERT_TRUE(target.process->waitForLine([](const QString &l) { return l.startsWith("paste "); }, 15000, &line));
        EXPECT_EQ(QString::fromUtf8(QByteArray::fromBase64(line.mid(6).toLatin1())), pasted);
        ASSERT_TRUE(driver->waitForLine([](const QString &l) { return l.startsWith("restored "); }, 15000, &line));
        EXPECT_EQ(line, "restored 1 deliveries-seen 1");
        QString now;
        ASSERT_EQ(x.run("xclip", {"-o", "-selection", "clipboard"}, 10000, &now), 0);
        EXPECT_EQ(now.trimmed(), earlier);
        driver->stop();
        target.process->stop();
        owner.process->stop();
    }
}

} // namespace
