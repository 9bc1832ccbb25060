/*
 * Plays a user of Kestavon on a test desktop: it starts the program, sends it mouse and keyboard
 * input, and reads back what its windows show. The program runs as a process of its own, so a step
 * here is followed by a wait for its visible effect: a window appearing or going, a control being
 * readable, the picture coming to rest. For pictures of the wheel, wheelPicture first brings a
 * plain window to the front, then opens the wheel over it, waits for the overlay to settle and
 * lets go again; pictureDifference compares two such results. The plain window's id stays in
 * m_backdrop for the next picture.
 */
#include "JourneyDesktop.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QDir>
#include <QRegularExpression>
#include <QThread>

bool JourneyDesktop::startJourney(const std::function<void(const QString &)> &prepare)
{
    if (!startDesktop({1600, 1000}, true))
        return false;
    // Comes before the program starts, because at a first start the manual opens in front of the
    // settings window.
    skipManual();
    return startProgram(prepare) && settingsWindowIsUp();
}

bool JourneyDesktop::settingsWindowIsUp()
{
    // The title and the controls are waited for separately, 60 s each, since a window can show
    // before its controls can be read.
    if (waitForWindow(QStringLiteral("^Kestavon$"), 60000).isEmpty())
        return failedStep(QStringLiteral("the settings window did not show within 60 s"));
    if (!waitForControl(QStringLiteral("轮盘扇区"), {}, {}, 60000))
        return failedStep(QStringLiteral("the settings window's wheel editor could not be read within 60 s"));
    return true;
}

bool JourneyDesktop::restartOnFreshFolders(const QString &tag)
{
    if (!stopProgram())
        return false;
    // The program has stopped by now, so it does not write into a folder being moved. The tag has
    // to be new at each restart: with "b", "data" becomes "data-b", and the rename fails if that
    // name exists already.
    for (const QString &folder : {QStringLiteral("data"), QStringLiteral("config")}) {
        if (!QDir(home.path()).rename(folder, folder + QLatin1Char('-') + tag) || !QDir(home.path()).mkpath(folder))
            return failedStep(QStringLiteral("the folder \"%1\" could not be put aside").arg(folder));
    }
    skipManual();
    return startProgram() && settingsWindowIsUp();
}

bool JourneyDesktop::answerFilePanel(const QString &title, const QString &path)
{
    // Escaped and anchored, so that a title with dots or brackets matches literally and as a
    // whole.
    const QString name = QStringLiteral("^") + QRegularExpression::escape(title) + QStringLiteral("$");
    const QString panel = waitForWindow(name, 15000);
    if (panel.isEmpty()) {
        ADD_FAILURE() << "no file panel \"" << title.toStdString() << "\"";
        return false;
    }
    // The panel opens with its file name field focused: what it holds gives way to the path.
    xdo({"windowactivate", "--sync", panel});
    key({"ctrl+a", "BackSpace"});
    type(path);
    key({"Return"});
    if (!waitUntil([&] { return visibleWindow(name).isEmpty(); }, 10000)) {
        ADD_FAILURE() << "the file panel \"" << title.toStdString() << "\" did not take " << path.toStdString();
        return false;
    }
    return true;
}

bool JourneyDesktop::chooseMenuEntry(const QString &button, int position)
{
    const auto programWindows = [this] {
        return xdoOutput({"search", "--onlyvisible", "--classname", "^kestavon$"}).split('\n', Qt::SkipEmptyParts);
    };
    // Taken before the click, as the waits below compare against this count.
    const QStringList before = programWindows();
    if (!clickControl(button))
        return false;
    // The menu is a window of its own: it is up once one more of the program's shows.
    if (!waitUntil([&] { return programWindows().size() > before.size(); }, 5000)) {
        ADD_FAILURE() << "the menu of \"" << button.toStdString() << "\" did not open";
        return false;
    }
    QStringList keys;
    // One Down for each position, then Return: position 3 sends Down, Down, Down, Return.
    for (int i = 0; i < position; ++i)
        keys << QStringLiteral("Down");
    keys << QStringLiteral("Return");
    key(keys);
    // A timeout here returns false without recording a failure, so the caller has to check the
    // result.
    return waitUntil([&] { return programWindows().size() <= before.size(); }, 5000);
}

namespace {

// A text as it reads, for finding it: without line breaks, and without the word joiners
// and no-break spaces that keep a label's phrases together (an alert reads its text as
// written; a text given here may be written with them).
QString asRead(QString text)
{
    text.remove(QChar(0x2060));
    text.replace(QChar(QChar::Nbsp), QLatin1Char(' '));
    // A line break goes without leaving a space: a label wrapped as "轮盘" and "预设" on two lines is
    // found by "轮盘预设".
    text.remove(QLatin1Char('\n'));
    return text;
}

} // namespace

std::optional<AccessibleControl> JourneyDesktop::waitForText(const QString &text, int timeoutMs)
{
    std::optional<AccessibleControl> found;
    const QString read = asRead(text);
    waitUntil([&] {
        found = controls().find([&](const AccessibleControl &c) { return asRead(c.name).contains(read); });
        return found.has_value();
    }, timeoutMs);
    return found;
}

bool JourneyDesktop::confirmAlert(const QString &message, const QString &button)
{
    // Looked for before the click, because the button's name alone does not tell which alert is
    // up.
    if (!waitForText(message)) {
        ADD_FAILURE() << "no alert saying \"" << message.toStdString() << "\"";
        return false;
    }
    return clickControl(button, QStringLiteral("push button"));
}

void JourneyDesktop::openWheel(QPoint from, double clockDegrees, int radius)
{
    // "xdotool mousemove --sync" to where the pointer already is waits for a motion that
    // never comes (the last gesture may have ended here): step aside first.
    xdo({"mousemove", QString::number(from.x() + 8), QString::number(from.y() + 8)});
    pressAt(from);
    dragBy(polar(radius, clockDegrees), 6);
}

QImage JourneyDesktop::overlayPicture()
{
    QString overlay;
    if (!waitUntil([&] { return !(overlay = visibleOverlay()).isEmpty(); }, 8000))
        return {};
    const QRect frame = windowGeometry(overlay);
    QImage previous;
    QDeadlineTimer deadline(8000);
    while (!deadline.hasExpired()) {
        const QImage now = screenshot().copy(frame);
        // The first round has nothing to compare with. After that, fewer than 0.05 % of the pixels
        // may differ: in 400 by 400 pixels, 79 still pass and 80 do not.
        if (!previous.isNull() && pictureDifference(previous, now) < 0.0005)
            return now;
        previous = now;
        QThread::msleep(100);
    }
    // Still moving after 8 s: the last picture is returned, not a null one.
    return previous;
}

QImage JourneyDesktop::wheelPicture(double clockDegrees, int radius)
{
    // Asked before wheelSpot, which brings the plain window to the front.
    const QString front = activeWindow();
    const QPoint at = wheelSpot();
    openWheel(at, clockDegrees, radius);
    const QImage picture = overlayPicture();
    // KV_JOURNEY_SHOTS=<folder> keeps every picture of the wheel the journey compared.
    if (qEnvironmentVariableIsSet("KV_JOURNEY_SHOTS")) {
        // Static, so the numbers go on across the tests of one run and pictures do not overwrite
        // each other.
        static int count = 0;
        const auto *test = ::testing::UnitTest::GetInstance()->current_test_info();
        picture.save(QStringLiteral("%1/%2-wheel-%3.png")
                         .arg(qEnvironmentVariable("KV_JOURNEY_SHOTS"), QString::fromLatin1(test->test_suite_name()))
                         .arg(++count));
    }
    dragBy(-polar(radius, clockDegrees), 6);
    release();
    waitUntil([this] { return visibleOverlay().isEmpty(); }, 5000);
    // The window the user worked in comes back to the front.
    if (!front.isEmpty() && front != m_backdrop) {
        xdo({"windowactivate", "--sync", front});
        waitUntil([&] { return activeWindow() == front; }, 5000);
    }
    return picture;
}

QPoint JourneyDesktop::wheelSpot()
{
    // The same place at each call, so that pictures can be compared; its centre is (799, 479).
    static const QRect backdrop(520, 200, 560, 560);
    if (m_backdrop.isEmpty())
        m_backdrop = startProbe(backdrop);
    xdo({"windowactivate", "--sync", m_backdrop});
    waitUntil([this] { return activeWindow() == m_backdrop; }, 5000);
    return backdrop.center();
}

double pictureDifference(const QImage &a, const QImage &b, int ignoredCentre)
{
    // Two null pictures also give 1, so a wheel that did not open never passes as equal. Past this
    // line the picture has at least one pixel, which keeps the division below valid.
    if (a.isNull() || a.size() != b.size())
        return 1;
    // Gives both pictures 32 bits a pixel, which reading their lines as QRgb relies on.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    qint64 differing = 0;
    const QPoint middle(x.width() / 2, x.height() / 2);
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            const int d = std::abs(qRed(p[col]) - qRed(q[col])) + std::abs(qGreen(p[col]) - qGreen(q[col]))
                          + std::abs(qBlue(p[col]) - qBlue(q[col]));
            const QPoint offset = QPoint(col, row) - middle;
            // A radius of 0 leaves nothing out. With 50, a pixel 30 across and 40 down from the
            // middle lies on the edge (2500 is not below 2500) and counts.
            if (offset.x() * offset.x() + offset.y() * offset.y() < ignoredCentre * ignoredCentre)
                continue;
            // The three channel differences are summed: 8 + 8 + 8 = 24 is still alike, 25 differs.
            differing += d > 24;
        }
    }
    // The left-out disc stays in the divisor: 50 differing pixels in 100 by 100 give 0.005 with or
    // without it.
    return double(differing) / (double(x.width()) * x.height());
}

AppConfiguration savedConfiguration(const QString &dataDirectory)
{
    const QByteArray bytes = readFile(dataDirectory + QStringLiteral("/config.json"));
    if (bytes.isEmpty())
        return {};
    auto decoded = AppConfiguration::decode(bytes);
    // A file that does not decode gives the same default configuration as a missing one.
    return decoded.ok() ? decoded.value() : AppConfiguration();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A file that does not exist yet reads as empty, so a test can poll for one that another
    // program is still to write.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
