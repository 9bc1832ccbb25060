// The user manual's videos through the real media backend (GStreamer on Debian): each one
// decodes from the program's resources into the manual's video view, shows pictures, and
// starts again from its beginning when it reaches its end.
#include <QMediaPlayer>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "app/LoopingManualVideoView.h"
#include "app/ManualVideoSurface.h"
#include "app/UserManualPage.h"
#include "ui/ProgramResources.h"

namespace {

struct Watched
{
    QString name;
    std::unique_ptr<LoopingManualVideoView> view;
    int endings = 0;
    qint64 furthestBeforeEnd = 0;
    qint64 firstPositionAfterEnd = -1;
    QString error;
};

} // namespace

TEST(ManualVideoPlayback, EveryVideoPlaysAndLoopsFromTheStart)
{
    initProgramResources();
    std::vector<std::unique_ptr<Watched>> videos;
    for (const UserManualPage &page : UserManualPage::pages()) {
        if (page.mediaKind != UserManualMediaKind::Video)
            continue;
        auto w = std::make_unique<Watched>();
        w->name = page.mediaResourceName;
        w->view = std::make_unique<LoopingManualVideoView>(page.mediaResourceName, page.mediaAccessibilityLabel);
        w->view->resize(660, 360);
        w->view->show();
        QMediaPlayer *player = w->view->player();
        ASSERT_NE(player, nullptr) << w->name.toStdString() << ": no media backend";
        Watched *raw = w.get();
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
            if (!w->error.isEmpty() || w->view->isShowingLabel())
                return true;
            if (w->firstPositionAfterEnd < 0)
                return false;
        }
        return true;
    }, 60000);
    for (const auto &w : videos) {
        SCOPED_TRACE(w->name.toStdString());
        EXPECT_TRUE(w->error.isEmpty()) << w->error.toStdString();
        EXPECT_FALSE(w->view->isShowingLabel());
        EXPECT_TRUE(w->view->findChild<ManualVideoSurface *>()->hasFrame());
        EXPECT_GE(w->endings, 1);
        EXPECT_GT(w->furthestBeforeEnd, 1000);   // it played through, not just its first frame
        // Back at the beginning after the end, still playing the same file.
        EXPECT_GE(w->firstPositionAfterEnd, 0);
        EXPECT_LT(w->firstPositionAfterEnd, w->furthestBeforeEnd / 2);
        ASSERT_NE(w->view->player(), nullptr);
        EXPECT_EQ(w->view->player()->playbackState(), QMediaPlayer::PlayingState);
    }
    EXPECT_TRUE(looped);
}
