// A line of text dragged from another program onto the settings window's wheel editor:
// the editor does not use it, so it refuses the drop and the other program keeps its text
// (a text editor removes the dragged text only when the drop was taken as a move).
#include "JourneyDesktop.h"
#include "model/AppConfiguration.h"
#include "support/TestHelpers.h"

#include <QApplication>
#include <QDrag>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QWidget>

#include <cstdio>

namespace {

// ---- helper program: a window of its own process that drags a line of text ------------

// Starts a drag of the text in its text file as a text editor does (copy or move offered,
// move preferred) and appends what the drop answered to the result file: "move", "copy"
// or "ignore".
class TextSource : public QWidget
{
public:
    TextSource(QString textFile, QString resultFile)
        : m_textFile(std::move(textFile))
        , m_resultFile(std::move(resultFile))
    {
    }

protected:
    void mousePressEvent(QMouseEvent *event) override { m_press = event->position().toPoint(); }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!(event->buttons() & Qt::LeftButton)
            || (event->position().toPoint() - m_press).manhattanLength() < QApplication::startDragDistance())
            return;
        auto *drag = new QDrag(this);
        auto *data = new QMimeData;
        QFile text(m_textFile);
        data->setText(text.open(QIODevice::ReadOnly) ? QString::fromUtf8(text.readAll()) : QString());
        drag->setMimeData(data);
        const Qt::DropAction result = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
        QFile file(m_resultFile);
        if (file.open(QIODevice::Append)) {
            file.write(result == Qt::MoveAction ? "move\n" : result == Qt::CopyAction ? "copy\n" : "ignore\n");
            file.close();
        }
    }

private:
    QString m_textFile;
    QString m_resultFile;
    QPoint m_press;
};

int textSource(int argc, char **argv, const QStringList &args)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    TextSource window(args.value(0), args.value(1));
    window.setWindowTitle(QStringLiteral("kv-text-source"));
    window.setGeometry(10, 880, 240, 100);
    window.show();
    return app.exec();
}

KV_TEST_HELPER(foreign_text_source, textSource);

class JourneyForeignDrop : public JourneyDesktop
{
};

} // namespace

TEST_F(JourneyForeignDrop, TextFromAnotherProgramIsRefusedAndStaysThere)
{
    ASSERT_TRUE(startJourney());
    const std::optional<QPoint> top = editorSectorCentre(0);
    const std::optional<QPoint> bottom = editorSectorCentre(4);
    const std::optional<QPoint> right = editorSectorCentre(2);
    ASSERT_TRUE(top && bottom && right);
    const QPoint hub = (*top + *bottom) / 2;
    // Empty space of the editor beside the ring, past its outer edge.
    const QPoint beside = hub + (*right - hub) * 2;
    const QString config = dataDirectory() + QStringLiteral("/config.json");
    const QByteArray before = readFile(config);

    const QString textFile = home.filePath(QStringLiteral("dragged-text"));
    const QString results = home.filePath(QStringLiteral("drop-results"));
    const auto offer = [&](const QByteArray &text) {
        QFile f(textFile);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
    };
    ASSERT_TRUE(offer("一行文字 from another program"));
    const QString source = startWindow(kvtest::helperProgram(),
                                       kvtest::helperArguments(QStringLiteral("foreign_text_source"), {textFile, results}),
                                       QStringLiteral("^kv-text-source$"));
    ASSERT_FALSE(source.isEmpty());
    const QPoint grip = windowGeometry(source).center();
    int answered = 0;
    const auto dragTo = [&](QPoint at) {
        dragAndDrop(grip, at);
        ++answered;
        if (!waitUntil([&] { return readFile(results).count('\n') >= answered; }, 15000))
            return QByteArray("<the drag did not end>");
        return readFile(results).split('\n').value(answered - 1);
    };

    const struct
    {
        const char *where;
        QPoint at;
    } drops[] = {{"the hub", hub}, {"empty space beside the ring", beside}, {"a sector", *right}};
    for (const auto &drop : drops) {
        SCOPED_TRACE(drop.where);
        EXPECT_EQ(dragTo(drop.at), QByteArray("ignore")) << "the other program was told its text was taken";
    }
    // Nothing of the wheel changed, and the window still answers.
    EXPECT_EQ(readFile(config), before);
    EXPECT_TRUE(waitForControl(QStringLiteral("轮盘扇区")).has_value());

    // The same drag does reach the editor: an action's id dropped on a sector is used, as a
    // copy (the editor puts that action there; the other program keeps its text).
    const QString onTop = savedSectorLabel(0);
    const auto decoded = AppConfiguration::decode(before);
    ASSERT_TRUE(decoded.ok());
    const std::optional<QUuid> topID = decoded.value().activeWheelPreset().layout.slotIDs.value(0);
    ASSERT_TRUE(topID.has_value());
    ASSERT_TRUE(offer(topID->toString(QUuid::WithoutBraces).toUpper().toUtf8()));
    EXPECT_EQ(dragTo(*right), QByteArray("copy"));
    EXPECT_TRUE(waitUntil([&] { return savedSectorLabel(2) == onTop; }, 10000))
        << "the drop did not reach the editor: sector 2 holds " << savedSectorLabel(2).toStdString();
}
