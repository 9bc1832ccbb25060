// The entry points of the media module: the program looks them up by name when it first
// shows a video (app/LoopingVideoModule). It asks for the interface first and calls the
// factory only when that is its own.
#include "media/VpxLoopingVideo.h"

extern "C" Q_DECL_EXPORT quint32 kestavon_media_interface()
{
    return LoopingVideoModuleInterface;
}

extern "C" Q_DECL_EXPORT LoopingVideo *kestavon_create_looping_video(QWidget *parent,
                                                                     LoopingVideo::FailureHandler *onFailure)
{
    return new VpxLoopingVideo(parent, onFailure ? std::move(*onFailure) : LoopingVideo::FailureHandler());
}
