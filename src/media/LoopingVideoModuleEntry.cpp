// The one entry point of the media module: the program looks it up by name when it first
// shows a video (app/LoopingVideoModule).
#include "media/LibavLoopingVideo.h"

extern "C" Q_DECL_EXPORT LoopingVideo *kestavon_create_looping_video(QWidget *parent,
                                                                     LoopingVideo::FailureHandler *onFailure)
{
    return new LibavLoopingVideo(parent, onFailure ? std::move(*onFailure) : LoopingVideo::FailureHandler());
}
