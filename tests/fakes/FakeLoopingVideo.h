#pragma once
// A looping video that records what it is asked and fails when told to; its factory counts
// the videos made (each one is what loads the media module in the program).
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "platform/LoopingVideo.h"

class FakeLoopingVideo : public QWidget, public LoopingVideo
{
public:
    FakeLoopingVideo(QWidget *parent, FailureHandler onFailure)
        : QWidget(parent)
        , onFailure(std::move(onFailure))
    {
    }

    QWidget *widget() override { return this; }
    void play(const QString &resourcePath) override
    {
        played << resourcePath;
        playing = true;
    }
    void pause() override { playing = false; }
    void stop() override { playing = false; }
    void clear() override {}
    void setCornerRadius(qreal radius) override { cornerRadius = radius; }

    // What the media backend reports on a broken file or a missing decoder.
    void fail(const QString &reason) { playing = false; onFailure(reason); }

    FailureHandler onFailure;
    QStringList played;
    bool playing = false;
    qreal cornerRadius = 0;
};

struct FakeLoopingVideoFactory
{
    int made = 0;
    bool available = true;   // false: the media module cannot be loaded
    QPointer<QWidget> last;

    FakeLoopingVideo *lastVideo() const { return static_cast<FakeLoopingVideo *>(last.data()); }

    LoopingVideoFactory factory()
    {
        return [this](QWidget *parent, LoopingVideo::FailureHandler onFailure) -> LoopingVideo * {
            ++made;
            if (!available)
                return nullptr;
            auto *video = new FakeLoopingVideo(parent, std::move(onFailure));
            last = video;
            return video;
        };
    }
};
