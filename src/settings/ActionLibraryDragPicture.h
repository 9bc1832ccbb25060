#pragma once
// The picture under the pointer while a row of the action library is dragged (an action's
// row, a monitor's or a shortcut's): its text on one line on a rounded plate in the
// scheme's colours. A long text is cut at its end with "…", so the picture stays a card
// however long the text is.
#include <QPixmap>
#include <QString>

class ActionLibraryDragPicture
{
public:
    // The widest the text is drawn; the plate adds 8 on each side.
    static constexpr int maximumTextWidth = 480;

    static QPixmap make(const QString &text, qreal devicePixelRatio, bool dark);
};
