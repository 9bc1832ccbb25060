#pragma once
// A silent video that plays in a loop inside a widget (back to its start at its end).
//
// The player behind it is libvpx (with libwebm to read the file). The program loads it
// only when a video is first shown: the implementation lives in a module of its own (see
// LoopingVideoModule in app/), so a program that never shows a video never maps those
// libraries.
#include <QString>
#include <QtGlobal>

#include <functional>

class QWidget;

class LoopingVideo
{
public:
    // Told once per failure, with a reason for the log: the medium cannot be decoded or the
    // backend is missing. The video stays stopped until play() is asked for another file.
    using FailureHandler = std::function<void(const QString &reason)>;

    virtual ~LoopingVideo() = default;

    // The widget the frames are painted into, scaled to fill it with the aspect ratio kept
    // and the overflow clipped. It belongs to the parent given at creation, and this object
    // lives exactly as long as it does.
    virtual QWidget *widget() = 0;
    // Plays the file at resourcePath (a Qt resource path such as ":/manual/x.webm") from its
    // start; the file already playing only resumes.
    virtual void play(const QString &resourcePath) = 0;
    virtual void pause() = 0;
    // Stops decoding and forgets the file (its last picture stays until clear()).
    virtual void stop() = 0;
    // Removes the last picture.
    virtual void clear() = 0;
    // Rounds the corners of the pictures shown (in points), the colour behind the widget
    // showing outside the curve: a frame with rounded corners needs no mask (a clip of
    // that shape would make every picture costly to draw).
    virtual void setCornerRadius(qreal radius) = 0;
};

// What the media module's entry point takes and makes (the class above, Qt's widgets,
// std::function) must be laid out as the program's own. The module says which interface
// it was built with: this number, from the interface's own version (raised whenever the
// class above changes) and the Qt release compiled against. A module that says another,
// or nothing, is not used, and the videos show their labels.
inline constexpr quint32 LoopingVideoModuleInterface = (2u << 24) | (quint32(QT_VERSION_MAJOR) << 16)
                                                       | (quint32(QT_VERSION_MINOR) << 8);

// Makes a video widget under parent; nullptr when no player can be made here.
using LoopingVideoFactory = std::function<LoopingVideo *(QWidget *parent, LoopingVideo::FailureHandler onFailure)>;
