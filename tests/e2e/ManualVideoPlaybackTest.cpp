// The user manual's videos through the real media module as the program loads it, and the
// real decoder behind it (libvpx): each one decodes from the program's resources, shows
// pictures, and starts again from its beginning when it reaches its end.
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "app/LoopingVideoModule.h"
#include "app/UserManualPage.h"
#include "media/VpxLoopingVideo.h"
#include "ui/ProgramResources.h"

namespace {

struct Watched
{
    QString name;
    std::unique_ptr<QWidget> window;
    VpxLoopingVideo *video = nullptr;
    int endings = 0;
    qint64 furthestBeforeEnd = 0;
    qint64 firstPositionAfterEnd = -1;
    QString error;
};

} // namespace

TEST(ManualVideoPlayback, EveryVideoPlaysAndLoopsFromTheStart)
{
    initProgramResources();
    // Loaded from the build folder, as the program loads it from its own.
    const LoopingVideoFactory makeVideo = LoopingVideoModule::factory({QStringLiteral(KESTAVON_MEDIA_MODULE_DIR)});
    std::vector<std::unique_ptr<Watched>> videos;
    for (const UserManualPage &page : UserManualPage::pages()) {
        if (page.mediaKind != UserManualMediaKind::Video)
            continue;
        auto w = std::make_unique<Watched>();
        w->name = page.mediaResourceName;
        w->window = std::make_unique<QWidget>();
        w->window->resize(660, 360);
        Watched *raw = w.get();
        LoopingVideo *made = makeVideo(w->window.get(), [raw](const QString &reason) { raw->error = reason; });
        ASSERT_NE(made, nullptr) << "the media module did not load";
        w->video = dynamic_cast<VpxLoopingVideo *>(made);
        ASSERT_NE(w->video, nullptr);
        w->video->resize(660, 360);
        w->window->show();
        w->video->play(QStringLiteral(":/manual/%1.webm").arg(page.mediaResourceName));
        videos.push_back(std::move(w));
    }
    ASSERT_EQ(videos.size(), 4u);
    // Where each one is, looked at often (a picture shows for 50 ms).
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (const auto &w : videos) {
            // The count first: the player moves the position before it counts a loop.
            const int loops = w->video->loops();
            const qint64 position = w->video->positionMs();
            if (loops == 0) {
                w->furthestBeforeEnd = std::max(w->furthestBeforeEnd, position);
            } else {
                w->endings = loops;
                if (w->firstPositionAfterEnd < 0)
                    w->firstPositionAfterEnd = position;
            }
        }
    });
    watch.start(10);

    // Each video is a few seconds long; all four play at once.
    const bool looped = QTest::qWaitFor([&] {
        for (const auto &w : videos) {
            if (!w->error.isEmpty())
                return true;
            if (w->firstPositionAfterEnd < 0)
                return false;
        }
        return true;
    }, 60000);
    for (const auto &w : videos) {
        SCOPED_TRACE(w->name.toStdString());
        EXPECT_TRUE(w->error.isEmpty()) << w->error.toStdString();
        EXPECT_TRUE(w->video->hasFrame());
        EXPECT_GE(w->endings, 1);
        EXPECT_GT(w->furthestBeforeEnd, 1000);   // it played through, not just its first frame
        // Back at the beginning after the end, still playing the same file.
        EXPECT_GE(w->firstPositionAfterEnd, 0);
        EXPECT_LT(w->firstPositionAfterEnd, w->furthestBeforeEnd / 2);
        EXPECT_TRUE(w->video->isPlaying());
    }
    EXPECT_TRUE(looped);
}
