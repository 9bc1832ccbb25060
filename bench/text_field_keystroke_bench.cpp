// What a long text costs in a text action's content field: the edit sheet's "内容" field
// is given a text by a paste (as a person pastes), then takes keystrokes. Runs on the
// display it is given (QT_QPA_PLATFORM=offscreen by default; an X display gives the real
// figures). Prints figures; it is not a test.
//
//   text_field_keystroke_bench [case ...]
//
// A case is one of
//   letters:<count>   that many letters "a" without a space or line break
//   chinese:<count>   that many Chinese characters, 50 to a line
//   prose:<count>     that many characters of English sentences in one paragraph
// (default: letters:1000001 chinese:1000000 prose:1000000; 1,000,000 characters is the
// bound of the field). Each case runs in a child process of its own.
//
// For each case it prints the time from the paste to the sheet's next painted frame, the
// median and the longest time from a keystroke to the next painted frame (typing a
// letter at the end, then Backspace, ten times over; the text stays at its size), how
// many characters the field kept, and the resident memory after the paste (and its peak).
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "settings/ActionEditSheet.h"

namespace {

long statusKiB(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').first().toLong();
    }
    return 0;
}

QString caseText(const QString &kind, qsizetype count)
{
    if (kind == QLatin1String("letters"))
        return QString(count, QLatin1Char('a'));
    if (kind == QLatin1String("chinese")) {
        const QString line = QString(49, QChar(0x654F)) + QLatin1Char('\n');
        return line.repeated(count / line.size() + 1).left(count);
    }
    if (kind == QLatin1String("prose")) {
        const QString sentence = QStringLiteral("The quick brown fox jumps over the lazy dog. ");
        return sentence.repeated(count / sentence.size() + 1).left(count);
    }
    return {};
}

void sendKey(QWidget *to, int key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(to, &press);
    QCoreApplication::sendEvent(to, &release);
}

// Child: one case; prints "case <paste ms> <median key ms> <longest key ms> <kept> <rss KiB> <peak KiB>".
int runCase(const QString &kind, qsizetype count)
{
    ActionEditSheet sheet;
    ActionItem action;
    action.id = QUuid::createUuid();
    action.type = ActionType::text;
    action.label = QStringLiteral("长文本");
    action.content = QString();
    sheet.load(action, false);
    sheet.show();
    QApplication::processEvents();
    sheet.repaint();
    QPlainTextEdit *editor = sheet.contentEditor();
    editor->setFocus();
    QApplication::clipboard()->setText(caseText(kind, count));
    QApplication::processEvents();

    QElapsedTimer clock;
    clock.start();
    editor->paste();
    sheet.repaint();
    QApplication::processEvents();
    const double pasteMs = clock.nsecsElapsed() / 1e6;
    const long resident = statusKiB("VmRSS:");

    editor->moveCursor(QTextCursor::End);
    std::vector<double> keys;
    for (int i = 0; i < 10; ++i) {
        for (const auto &[key, text] : {std::pair{int(Qt::Key_Backspace), QStringLiteral("\b")},
                                        std::pair{int(Qt::Key_B), QStringLiteral("b")}}) {
            clock.restart();
            sendKey(editor, key, text);
            sheet.repaint();
            QApplication::processEvents();
            keys.push_back(clock.nsecsElapsed() / 1e6);
        }
    }
    std::sort(keys.begin(), keys.end());
    std::printf("case %.1f %.1f %.1f %lld %ld %ld\n", pasteMs, keys[keys.size() / 2], keys.back(),
                qlonglong(editor->toPlainText().size()), resident, statusKiB("VmHWM:"));
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 2 && QByteArray(argv[1]) == "--case") {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        const QString c = QString::fromLocal8Bit(argv[2]);
        return runCase(c.section(QLatin1Char(':'), 0, 0), c.section(QLatin1Char(':'), 1).toLongLong());
    }
    QCoreApplication app(argc, argv);
    QStringList cases = app.arguments().mid(1);
    if (cases.isEmpty())
        cases = {QStringLiteral("letters:1000001"), QStringLiteral("chinese:1000000"), QStringLiteral("prose:1000000")};
    std::printf("text field keystrokes (platform %s)\n",
                qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ? "offscreen" : qgetenv("QT_QPA_PLATFORM").constData());
    for (const QString &c : cases) {
        if (caseText(c.section(QLatin1Char(':'), 0, 0), 1).isEmpty()) {
            std::fprintf(stderr, "unknown case %s\n", qPrintable(c));
            return 1;
        }
        QProcess child;
        child.setStandardErrorFile(QProcess::nullDevice());
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--case"), c});
        child.waitForFinished(-1);
        QList<QByteArray> figures;
        for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
            if (line.startsWith("case "))
                figures = line.split(' ').mid(1);
        }
        if (figures.size() < 6) {
            std::printf("%s: did not finish\n", qPrintable(c));
            continue;
        }
        std::printf("%s: paste to painted %9.1f ms; keystroke to painted median %7.1f ms, longest %7.1f ms;\n"
                    "  field holds %s UTF-16 units; resident %.1f MB after the paste, peak %.1f MB\n",
                    qPrintable(c), figures.at(0).toDouble(), figures.at(1).toDouble(), figures.at(2).toDouble(),
                    figures.at(3).constData(), figures.at(4).toDouble() / 1024, figures.at(5).toDouble() / 1024);
        std::fflush(stdout);
    }
    return 0;
}
