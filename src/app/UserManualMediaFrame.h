#pragma once
#include <QWidget>

#include "platform/LoopingVideo.h"

class QLabel;
struct UserManualPage;

// The framed area at the bottom of a manual page: 660 by 360.25 points, rounded corners
// of radius 8, a faint border and fill, holding the page's video, image or, when the
// medium is missing, its label. An image is cut to the rounded shape by a mask; a video
// rounds its own corners (under a mask every picture would be drawn through Qt's general,
// costly path).
class UserManualMediaFrame : public QWidget
{
    Q_OBJECT
public:
    static constexpr int Width = 660;           // 720 - 2 * 28 - 4
    static constexpr double Ratio = 720.0 / 393.0;
    static constexpr qreal CornerRadius = 8;

    // `makeVideo` makes a page's video (the media module's by default).
    explicit UserManualMediaFrame(const UserManualPage &page, QWidget *parent = nullptr,
                                  LoopingVideoFactory makeVideo = {});

    static QLabel *makePlaceholder(const QString &text, QWidget *parent);
    // Whether the medium was found; false shows the label.
    bool hasMedia() const { return m_hasMedia; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool m_hasMedia = false;
    bool m_masked = false; // an image: cut to the rounded shape
};
