#pragma once
// Turns changes of the canvas's values into movements: the staggered fan-out and fold of
// the sectors when the wheel shows or hides, the same for the folder ring, the fade of the
// highlight and of the tooltip. A change made inside a WheelAnimationTransaction animates;
// one made outside any transaction jumps (highlight and tooltip changes always fade).
#include "wheel/WheelAnimation.h"
#include "wheel/WheelCanvasView.h"

#include <QList>
#include <QRegion>
#include <QString>

class WheelCanvasAnimator
{
public:
    // Brings the animations in line with the canvas's values at time now (seconds on any
    // steady clock). Call after every change of the values.
    void sync(const WheelCanvasView &canvas, double now);
    // Where everything stands at time now.
    WheelCanvasAnimationState state(const WheelCanvasView &canvas, double now) const;
    // True while something still moves at time now (also while a running icon is shown).
    bool isAnimating(double now) const;
    // The part of the window that moves at time now, with the canvas at offset in it;
    // everything while the wheel or the folder ring turns in or out.
    QRegion movingRegion(const WheelCanvasView &canvas, double now, QPoint offset) const;
    // The window around a canvas at offset.
    static QRegion everything(const WheelCanvasView &canvas, QPoint offset);

    // The parts of the canvas (canvas coordinates) that can look different from the
    // wheel at rest: one main sector (its lit fill, glow and its soft shadow, the grown
    // label, a live value), one folder item, the centre when it lights up or dims, the
    // tooltip of a cut label. Empty for an index outside the ring.
    static QRectF sectorRect(const WheelCanvasView &canvas, int index);
    static QRectF folderItemRect(const WheelCanvasView &canvas, std::optional<int> index);
    static QRectF centreRect(const WheelCanvasView &canvas);
    static QRectF tooltipRect(const WheelCanvasView &canvas);

    // How far ahead of the moment it is asked for an opening starts: one frame.
    static constexpr double openingLead = 1.0 / 60;

private:
    struct Channel
    {
        double from = 0;
        double to = 0;
        double start = 0;
        double delay = 0;
        const WheelAnimation::Curve *curve = nullptr;

        double value(double now) const;
        bool settled(double now) const;
        void jump(double v);
        void retarget(double target, double now, const WheelAnimation::Curve &c, double delay);
    };

    void syncPresentation(QList<Channel> &groups, Channel &ring, Channel *centre, int count,
                          bool presented, bool &last, bool &known, double now, double lead);

    QList<Channel> m_groups;
    Channel m_ring;
    Channel m_centre;
    QList<Channel> m_folderGroups;
    Channel m_folderRing;
    QList<Channel> m_highlight;
    QList<Channel> m_folderHighlight;
    Channel m_centreHighlight;
    Channel m_tooltip;

    bool m_presented = false;
    bool m_presentedKnown = false;
    bool m_folderPresented = false;
    bool m_folderKnown = false;
    std::optional<int> m_lastHighlight;
    std::optional<int> m_lastFolderHighlight;
    QString m_lastTooltip;
    bool m_hasRunning = false;
};
