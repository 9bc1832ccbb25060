// The wheel in the real program on a real X server: the 24-pixel threshold and the
// replayed click, focus kept by the application in front, the dead zone, the folder ring,
// sticky notes, the modifier wake and per-application profiles.
#include "ScreenReads.h"
#include "WheelDesktop.h"

#include "model/AppProfileBinding.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace {

const QPoint centre(700, 480);
const QRect probeRect(100, 80, 1200, 800);

// The main wheel: a note at 12 o'clock, a shortcut, a folder, then shortcuts.
struct Layout
{
    ActionItem topNote = WheelDesktop::note("顶部便签", "顶部便签的内容");
    ActionItem copy = WheelDesktop::shortcut("复制", "cmd+c");
    ActionItem folderNote = WheelDesktop::note("文件夹便签", "在文件夹里");
    ActionItem folderKey = WheelDesktop::shortcut("全选", "cmd+a");
    WheelFolder folder;
    QList<ActionItem> others;

    Layout()
    {
        folder.id = QUuid::createUuid();
        folder.label = "工具";
        folder.icon = "folder.fill";
        folder.slotIDs = {folderNote.id, folderKey.id};
        for (int i = 0; i < 5; ++i)
            others << WheelDesktop::shortcut(QStringLiteral("动作 %1").arg(i), "f5");
    }
    void write(const QString &dataDirectory, const QList<ActionItem> &extraNotes = {}) const
    {
        QList<ActionItem> actions = {topNote, copy, folderNote, folderKey};
        actions += others;
        actions += extraNotes; // notes are shared by all profiles
        SlotList slotIDs = {topNote.id, copy.id, folder.id};
        for (const ActionItem &a : others)
            slotIDs << a.id;
        WheelDesktop::writeConfiguration(dataDirectory + "/config.json", actions, slotIDs, {folder});
    }
};


// Whether two pixels differ visibly.
bool differs(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 12;
}

class WheelGesture : public WheelDesktop
{
protected:
    Layout layout;
    QString probe;

    void SetUp() override
    {
        ASSERT_TRUE(startDesktop());
        ASSERT_TRUE(startProgram([this](const QString &dir) { layout.write(dir); }));
        // For the pictures of the documentation the wheel opens over the desktop.
        const bool pictures = qEnvironmentVariableIsSet("KV_WHEEL_DOCS");
        if (pictures) {
            // The program's first-start windows go out of the picture.
            settleStartupWindows();
            for (const char *name : {"^用户手册$", "^Kestavon$"})
                for (const QString &id : xdoOutput({"search", "--onlyvisible", "--name", name}).split('\n', Qt::SkipEmptyParts))
                    xdo({"windowminimize", id});
        }
        probe = startProbe(pictures ? QRect(60, 60, 360, 240) : probeRect);
        ASSERT_FALSE(probe.isEmpty());
    }
};

} // namespace

TEST_F(WheelGesture, TwentyThreePixelsClickTwentyFourOpenTheWheel)
{
    pressAt(centre);
    dragBy({23, 0}, 5);
    QThread::msleep(150);
    EXPECT_TRUE(visibleOverlay().isEmpty());
    release();
    // The application under the pointer gets one ordinary middle click.
    EXPECT_TRUE(waitUntil([&] { return probeCount("ButtonRelease event") == 1; }));
    EXPECT_EQ(probeCount("ButtonPress event"), 1);
    EXPECT_TRUE(probeLog().contains("button 2"));

    pressAt(centre);
    dragBy({0, -30}, 5);
    ASSERT_TRUE(waitUntil([&] { return !visibleOverlay().isEmpty(); }));
    const QRect frame = windowGeometry(visibleOverlay());
    EXPECT_EQ(frame.size(), QSize(504, 504));
    EXPECT_EQ(frame.center() + QPoint(1, 1), centre);
    EXPECT_EQ(activeWindow(), probe) << xdoOutput({"getactivewindow", "getwindowname"}).toStdString();
    release();
    EXPECT_TRUE(waitUntil([&] { return visibleOverlay().isEmpty(); }));
    QThread::msleep(300);
    EXPECT_EQ(probeCount("ButtonPress event"), 1); // no leaked middle click
    EXPECT_EQ(activeWindow(), probe);
}

TEST_F(WheelGesture, TheBackdropShowsTheScreenAsItIsWhenTheWheelOpens)
{
    // Without a compositor the wheel paints a copy of the screen under its glass, taken
    // while the press is on its way, and once the press has travelled three quarters of
    // the way it draws its first frame over that copy. A window redrawn under it after the
    // copy (and after that frame) and before the wheel opens shows as it is when the wheel
    // opens, not as it was: the screen is copied again.
    ScreenReads reads(display);
    ASSERT_TRUE(reads.isWatching());
    const QString overlay = xdoOutput({"search", "--name", "^Kestavon Wheel$"}).section('\n', 0, 0).trimmed();
    ASSERT_FALSE(overlay.isEmpty());
    // The hidden wheel window takes its shape for the first time when its first frame is
    // drawn ahead: the first turn, of a program that has not opened a wheel yet.
    const auto shaped = [&] {
        QString out;
        run(QStringLiteral("xwininfo"), {"-shape", "-id", overlay}, &out);
        return out.contains(QStringLiteral("Window shape extents"));
    };
    ASSERT_FALSE(shaped());
    for (const bool firstFrameAhead : {true, false}) {
        SCOPED_TRACE(firstFrameAhead ? "the copy and the first frame made ahead" : "the copy taken ahead");
        ColourWindow window(display, QRect(centre - QPoint(300, 300), QSize(600, 600)), Qt::white);
        ASSERT_TRUE(window.isShown());
        const int readsBefore = reads.reads();
        pressAt(centre);
        dragBy({8, 0}, 2);
        ASSERT_TRUE(waitUntil([&] { return reads.reads() > readsBefore; })) << "the screen was not copied ahead";
        if (firstFrameAhead) {
            dragBy({12, 0}, 2);
            ASSERT_TRUE(waitUntil(shaped)) << "the first frame was not drawn ahead";
        }
        window.paint(Qt::red);
        dragBy({firstFrameAhead ? 12 : 24, 0}, 3);
        ASSERT_TRUE(waitUntil([&] { return !visibleOverlay().isEmpty(); }));
        ASSERT_TRUE(waitUntil([&] { return reads.reads() > readsBefore + 1; })) << "the screen was not copied again";
        // Once the wheel is painted its middle is glass, no longer the window's red.
        QImage shot;
        ASSERT_TRUE(waitUntil([&] {
            shot = screenshot();
            return differs(shot.pixel(centre), qRgb(255, 0, 0));
        }));
        // The screen around the glass's rim shows red, and the frosted glass over the ring is
        // tinted by it (over white it stays as grey as it is white).
        int white = 0;
        for (const auto &[radius, redder] : {std::pair{120.0, 12}, std::pair{134.0, 150}}) {
            for (int k = 0; k < 8; ++k) {
                const QRgb pixel = shot.pixel(centre + polar(radius, 22.5 + 45 * k));
                if (qRed(pixel) - qGreen(pixel) <= redder)
                    ++white;
            }
        }
        EXPECT_EQ(white, 0) << "of 16 points under the glass and at its rim, " << white
                            << " show the old white screen";
        if (white)
            keepScreenshot(QStringLiteral("backdrop"));
        release();
        EXPECT_TRUE(waitUntil([&] { return visibleOverlay().isEmpty(); }));
    }
}

TEST_F(WheelGesture, TheCopysWatchOfTheScreenEndsWithThePressAndAtTheOpening)
{
    // The copy taken while the press is on its way starts a DAMAGE record of the screen.
    // The server holds it no longer than it is needed: it goes when the press ends without
    // a wheel, and once the wheel has opened, over the copy as it was or over one taken
    // again because a window was redrawn under it.
    ColourWindow window(display, QRect(centre - QPoint(300, 300), QSize(600, 600)), Qt::white);
    ASSERT_TRUE(window.isShown());
    ScreenReads reads(display);
    ASSERT_TRUE(reads.isWatching());
    const auto records = [&] { return damageRecords(display, programPid()); };
    pressAt(centre);
    dragBy({8, 0}, 2);
    ASSERT_TRUE(waitUntil([&] { return reads.reads() > 0 && records() == 1; })) << records();
    release();
    EXPECT_TRUE(waitUntil([&] { return records() == 0; })) << "a press without a wheel left " << records();
    for (const QColor &redrawn : {QColor(), QColor(Qt::red)}) {
        SCOPED_TRACE(redrawn.isValid() ? "a window redrawn under the copy" : "the copy as it was");
        const int before = reads.reads();
        pressAt(centre);
        dragBy({8, 0}, 2);
        ASSERT_TRUE(waitUntil([&] { return reads.reads() > before && records() == 1; })) << records();
        if (redrawn.isValid())
            window.paint(redrawn);
        dragBy({24, 0}, 3);
        ASSERT_TRUE(waitUntil([&] { return !visibleOverlay().isEmpty(); }));
        EXPECT_TRUE(waitUntil([&] { return records() == 0; })) << "the open wheel left " << records();
        release();
        EXPECT_TRUE(waitUntil([&] { return visibleOverlay().isEmpty(); }));
    }
}

TEST_F(WheelGesture, ReleaseRunsTheSectorAndTheDeadZoneRunsNothing)
{
    // Released in the dead zone: nothing reaches the application.
    pressAt(centre);
    dragBy({0, 40}, 4);
    ASSERT_TRUE(waitUntil([&] { return !visibleOverlay().isEmpty(); }));
    dragBy({0, -30}, 3); // 10 from the centre
    release();
    EXPECT_TRUE(waitUntil([&] { return visibleOverlay().isEmpty(); }));
    QThread::msleep(400);
    EXPECT_EQ(probeCount("KeyPress event"), 0);

    // Released over the shortcut "复制" (sector 1): Ctrl+C reaches the application.
    pressAt(centre);
    dragBy(polar(90, 67.5), 5);
    release();
    EXPECT_TRUE(waitUntil([&] { return probeLog().contains("Control_L") && probeLog().contains("(keysym 0x63, c)"); }))
        << probeLog().toStdString();
}

TEST_F(WheelGesture, FolderRingOpensAndItsNoteIsPinned)
{
    const QPoint ringPoint = centre + polar(166, 0);
    const QRgb before = screenshot().pixel(ringPoint);
    pressAt(centre);
    dragBy(polar(90, 112.5), 6); // the folder's sector
    ASSERT_TRUE(waitUntil([&] { return !visibleOverlay().isEmpty(); }));
    // The ring spans 136 to 196 around the centre.
    ASSERT_TRUE(waitUntil([&] { return differs(screenshot().pixel(ringPoint), before); }));
    if (qEnvironmentVariableIsSet("KV_WHEEL_DOCS")) {
        QThread::msleep(500); // the ring has sprung open
        screenshot(qEnvironmentVariable("KV_WHEEL_DOCS") + "/wheel-folder-ring.png");
    }
    // Onto the first folder item (the note, 12 o'clock to 6 o'clock clockwise) in the band.
    dragBy(polar(170, 90) - polar(90, 112.5), 6);
    release();
    EXPECT_TRUE(waitUntil([&] { return !visibleWindow("^文件夹便签$").isEmpty(); }));
}

TEST_F(WheelGesture, FolderRingCollapsesWhenThePointerRestsElsewhere)
{
    const QPoint ringPoint = centre + polar(166, 0);
    const QRgb before = screenshot().pixel(ringPoint);
    pressAt(centre);
    dragBy(polar(90, 112.5), 6);
    ASSERT_TRUE(waitUntil([&] { return differs(screenshot().pixel(ringPoint), before); }));
    dragBy(polar(90, 247.5) - polar(90, 112.5), 6); // a plain sector on the other side
    EXPECT_TRUE(waitUntil([&] { return !differs(screenshot().pixel(ringPoint), before); }));
    release();
}

TEST_F(WheelGesture, StickyNotePreviewPinAndSave)
{
    pressAt(centre);
    dragBy(polar(90, 22.5), 5);
    // Resting on the note shows its preview, beside its sector (top right) and clear of the
    // wheel's rim (radius 128): its nearest corner is 12 away from it.
    QString preview;
    EXPECT_TRUE(waitUntil([&] { return !(preview = visibleWindow("^顶部便签$")).isEmpty(); }));
    if (!preview.isEmpty()) {
        const QRect frame = windowGeometry(preview);
        EXPECT_GT(frame.left(), centre.x());
        const double dx = std::max(0, frame.left() - centre.x());
        const double dy = std::max({0, frame.top() - centre.y(), centre.y() - (frame.top() + frame.height())});
        EXPECT_GE(std::hypot(dx, dy), 128 + 12 - 2) << "the preview covers the wheel's rim";
    }
    if (qEnvironmentVariableIsSet("KV_WHEEL_DOCS")) {
        QThread::msleep(500);
        screenshot(qEnvironmentVariable("KV_WHEEL_DOCS") + "/wheel-open.png");
    }
    release();
    // Releasing pins an editable note window beside the sector.
    QString pinned;
    ASSERT_TRUE(waitUntil([&] {
        pinned = visibleWindow("^顶部便签$");
        return !pinned.isEmpty() && visibleOverlay().isEmpty();
    }));
    const QRect noteFrame = windowGeometry(pinned);
    EXPECT_GE(noteFrame.left(), centre.x()); // the pointer was right of the centre
    ASSERT_TRUE(waitUntil([&] { return activeWindow() == pinned; }));
    xdo({"key", "--clearmodifiers", "End"});
    xdo({"type", "--delay", "20", " saved-by-test"});
    xdo({"key", "--clearmodifiers", "ctrl+s"});
    const QString notesFile = dataDirectory() + "/sticky-notes.json";
    EXPECT_TRUE(waitUntil([&] {
        QFile f(notesFile);
        return f.open(QIODevice::ReadOnly) && f.readAll().contains("saved-by-test");
    })) << notesFile.toStdString();
}

TEST_F(WheelGesture, ModifierWakeWithSuperShift)
{
    xdo({"mousemove", "--sync", QString::number(centre.x()), QString::number(centre.y())});
    cursor = centre;
    xdo({"keydown", "super+shift"});
    QThread::msleep(100);
    dragBy(polar(60, 22.5), 6);
    EXPECT_TRUE(waitUntil([&] { return !visibleOverlay().isEmpty(); }));
    xdo({"keyup", "super+shift"});
    // Letting go runs the selected action: the note at 12 o'clock is pinned.
    EXPECT_TRUE(waitUntil([&] { return visibleOverlay().isEmpty() && !visibleWindow("^顶部便签$").isEmpty(); }));
}

class WheelProfile : public WheelDesktop
{
protected:
    Layout layout;
};

TEST_F(WheelProfile, TheFrontApplicationsProfileOpensItsOwnWheel)
{
    // xterm in front, with a profile of one note bound to it. Its application id is its
    // desktop file's id when one names its class, else its class: every candidate is bound.
    ASSERT_TRUE(startDesktop());
    const ActionItem appNote = note("应用便签", "只属于这个应用");
    ASSERT_TRUE(startProgram([&](const QString &dir) {
        layout.write(dir, {appNote});
        QList<AppProfileBinding> bindings;
        for (const QString &id : {"XTerm", "xterm", "debian-xterm", "debian-uxterm", "UXTerm"}) {
            AppProfileBinding binding;
            binding.id = QUuid::createUuid();
            binding.bundleIdentifier = id;
            binding.displayName = "终端";
            bindings << binding;
            writeConfiguration(dir + "/profiles/" + binding.id.toString(QUuid::WithoutBraces).toUpper() + ".json",
                               {appNote}, {appNote.id}, {}, "应用预设");
        }
        QFile file(dir + "/app-profiles.json");
        file.open(QIODevice::WriteOnly);
        file.write(QJsonDocument(AppProfileBinding::listToJson(bindings)).toJson());
    }));
    const QString terminal = startWindow("xterm", {"-geometry", "160x50+100+80", "-title", "终端窗口"}, "^终端窗口$");
    ASSERT_FALSE(terminal.isEmpty());
    pressAt(centre);
    dragBy(polar(80, 200), 5); // one sector: anywhere in the ring is the note
    ASSERT_TRUE(waitUntil([&] { return !visibleOverlay().isEmpty(); }));
    // The wheel of the profile holds the note alone, and the pointer rests on it: its
    // preview shows (the main wheel has no such note).
    QString preview;
    ASSERT_TRUE(waitUntil([&] { return !(preview = visibleWindow("^应用便签$")).isEmpty(); }))
        << programLog().toStdString();
    if (qEnvironmentVariableIsSet("KV_WHEEL_DOCS")) {
        // The picture once the wheel has sprung open: two looks in a row alike.
        QImage previous;
        waitUntil([&] {
            const QImage now = screenshot();
            const bool settled = now == previous;
            previous = now;
            return settled;
        });
        screenshot(qEnvironmentVariable("KV_WHEEL_DOCS") + "/wheel-app-profile.png");
    }
    release();
    // Releasing pins the note: a note window of its own, once the wheel has gone.
    EXPECT_TRUE(waitUntil([&] {
        const QString pinned = visibleWindow("^应用便签$");
        return visibleOverlay().isEmpty() && !pinned.isEmpty() && pinned != preview;
    })) << programLog().toStdString();
}
