// The user manual's videos through the real media module as the program loads it, and the
// real media backend behind it (GStreamer on Debian): each one decodes from the program's
// resources, shows pictures, and starts again from its beginning when it reaches its end.
#include <QMediaPlayer>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "app/LoopingVideoModule.h"
#include "app/UserManualPage.h"
#include "media/QtLoopingVideo.h"
#include "ui/ProgramResources.h"

namespace {

struct Watched
{
    QString name;
    std::unique_ptr<QWidget> window;
    QtLoopingVideo *video = nullptr;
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
        w->video = dynamic_cast<QtLoopingVideo *>(made);
        ASSERT_NE(w->video, nullptr);
        w->video->resize(660, 360);
        w->window->show();
        w->video->play(QStringLiteral(":/manual/%1.mp4").arg(page.mediaResourceName));
        QMediaPlayer *player = w->video->player();
        ASSERT_NE(player, nullptr) << w->name.toStdString() << ": no media backend";
        QObject::connect(player, &QMediaPlayer::errorOccurred, [raw](QMediaPlayer::Error, const QString &text) {
            raw->error = text;
        });
        QObject::connect(player, &QMediaPlayer::mediaStatusChanged, [raw](QMediaPlayer::MediaStatus s) {
            if (s == QMediaPlayer::EndOfMedia)
                ++raw->endings;
        });
        QObject::connect(player, &QMediaPlayer::positionChanged, [raw](qint64 position) {
            if (raw->endings == 0)
                raw->furthestBeforeEnd = std::max(raw->furthestBeforeEnd, position);
            else if (raw->firstPositionAfterEnd < 0 && position > 0)
                raw->firstPositionAfterEnd = position;
        });
        videos.push_back(std::move(w));
    }
    ASSERT_EQ(videos.size(), 4u);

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
        ASSERT_NE(w->video->player(), nullptr);
        EXPECT_EQ(w->video->player()->playbackState(), QMediaPlayer::PlayingState);
    }
    EXPECT_TRUE(looped);
}
