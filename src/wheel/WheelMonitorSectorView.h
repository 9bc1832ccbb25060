#pragma once

#include "model/MonitorMetric.h"
#include "wheel/WheelGlassStyleVariant.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QRectF>
#include <QStringList>

#include <map>
#include <optional>

class QPainter;
class SystemMonitorSampler;
class SystemMonitorService;
struct WheelSectorLabel;

// The content of a wheel sector that holds a monitor action: the metric's symbol, for
// some metrics a ring around it, and the live value below it. A painting helper without
// state of its own: the sector drawing of the overlay and of the wheel editor calls
// `paint` with the label's centre and the figures to show (the overlay hands in the monitor
// service's sampler, so a repaint after every `SystemMonitorService::tickChanged` shows the
// latest sample). The host keeps the service acquired while its preset shows a monitor
// action.
class WheelMonitorSectorView
{
public:
    using Style = WheelSectorLabelStyle;

    struct Options
    {
        MonitorMetric metric = MonitorMetric::cpuUsage;
        Style style = Style::overlay;
        bool isHighlighted = false;
        bool isCompact = false;
        qreal labelMaxWidth = 56;
        qreal contentScale = 1;
        bool darkScheme = false;  // the appearance's resolved colour scheme
        QColor accentColor;       // invalid: the wheel's accent of the scheme
        QIcon symbol;             // null: the wheel's icon of the metric's symbol name
        QString fontFamily;       // empty: the application font
        // Shown in place of the service's gauge fraction while the ring animates towards
        // it (see `Transitions`).
        std::optional<double> displayedGaugeFraction;
        // A value that is being replaced: drawn fading out while the new one fades in;
        // `valueTransition` runs from 0 (old value only) to 1 (new value only).
        QStringList previousLines;
        qreal valueTransition = 1;
    };

    // The animations of the sector: a changed gauge fraction eases out towards the new
    // value over 0.35 s, a changed value text cross-fades with ease-out over 0.25 s. The
    // host keeps one per wheel, passes each sector's options through `apply` before
    // painting, and keeps repainting while `isAnimating`.
    class Transitions
    {
    public:
        // The options to paint for the sector `key` at `nowMs` (a steady clock).
        Options apply(const QString &key, Options options, const SystemMonitorSampler &sampler, qint64 nowMs);
        bool isAnimating(qint64 nowMs) const;
        void clear() { m_states.clear(); }

        static double easeOut(double progress);

    private:
        struct State
        {
            double gaugeFrom = 0;
            double gaugeTo = 0;
            qint64 gaugeStart = 0;
            QStringList lines;
            QStringList previousLines;
            qint64 textStart = 0;
            bool textAnimates = false;
        };
        std::map<QString, State> m_states;
    };

    enum class Ring { none, gauge, activity };

    // Where everything goes, relative to the label's centre at (0, 0).
    struct Layout
    {
        qreal iconSize = 0;
        qreal ringLineWidth = 0;
        qreal emblemSide = 0;
        qreal spacing = 0;
        QRectF emblem;
        QRectF value;
        QRectF ringRect;       // the circle the ring is stroked on
        Ring ring = Ring::none;
        qreal ringStrokeWidth = 0;
        QColor ringColor;
        double gaugeFraction = 0;
        QStringList lines;     // the value's lines
        QFont font;            // their font (already shrunk to fit one-line values)
        qreal lineSpacing = 0; // between two lines
        QColor symbolColor;
        QColor valueColor;
    };

    static constexpr int gaugeAnimationMs = 350;
    static constexpr int valueAnimationMs = 250;
    static constexpr qreal minimumTextScale = 0.65;
    static constexpr double activityThreshold = 1024; // bytes per second

    static Layout layout(const Options &options, const SystemMonitorSampler &sampler);
    // The size of the whole label (width `labelMaxWidth`).
    static QSizeF size(const Options &options, const SystemMonitorSampler &sampler);
    // Paints the label centred on `center`, with the service's latest figures.
    static void paint(QPainter &painter, const QPointF &center, const Options &options,
                      const SystemMonitorService &service);
    // The same with any sampler's figures.
    static void paint(QPainter &painter, const QPointF &center, const Options &options,
                      const SystemMonitorSampler &sampler);

    // The options of a wheel sector label that shows a monitor action.
    static Options optionsFor(const WheelSectorLabel &label, bool darkScheme);
    // Paints such a label with the figures given; `transitions`, when given, animates
    // changes (repaint while it `isAnimating`).
    static void paintLabel(QPainter &painter, const QPointF &center, const WheelSectorLabel &label,
                           bool darkScheme, const SystemMonitorSampler &figures,
                           Transitions *transitions = nullptr, qint64 nowMs = 0);

    static QColor primaryColor(bool darkScheme);
    static QColor defaultAccentColor(bool darkScheme);
    // The ring colour of a metric (invalid for metrics without a ring).
    static QColor ringColor(MonitorMetric metric, bool darkScheme);
};
