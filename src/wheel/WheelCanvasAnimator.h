#pragma once
// Turns changes of the canvas's values into movements: the staggered fan-out and fold of
// the sectors when the wheel shows or hides, the same for the folder ring, the fade of the
// highlight and of the tooltip. A change made inside a WheelAnimationTransaction animates;
// one made outside any transaction jumps (highlight and tooltip changes always fade).
#include "wheel/WheelAnimation.h"
#include "wheel/WheelCanvasView.h"

#include <QList>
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
    // The part of the canvas that moves at time now (canvas coordinates); everything when
    // the wheel or the folder ring is turning in or out.
    QRectF movingRect(const WheelCanvasView &canvas, double now) const;
    // The part of the canvas that a change of the main highlight from one index to another
    // touches (both sectors with their glow and labels, and the centre).
    static QRectF highlightRect(const WheelCanvasView &canvas, std::optional<int> index);
    static QRectF folderItemRect(const WheelCanvasView &canvas, std::optional<int> index);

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
                          bool presented, bool &last, bool &known, double now);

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
