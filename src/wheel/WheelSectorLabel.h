#pragma once
// The content of one sector: an icon above the action's or folder's name, the live
// value of a monitor action, or the running and stop states of a running action.
#include "wheel/WheelMetrics.h"
#include "model/WheelSlotContent.h"
#include "wheel/WheelGlassStyleVariant.h"

#include <QColor>
#include <QIcon>
#include <QPainter>
#include <QString>

#include <optional>

class SystemMonitorSampler;

struct WheelSectorLabel
{
    WheelSlotContent content;
    WheelSectorLabelStyle style = WheelSectorLabelStyle::overlay;
    int sectorCount = 1;
    bool isRunning = false;
    bool isHighlighted = false;
    double outerRadius = 128;
    double innerDeadZoneRatio = WheelMetrics::innerDeadZoneRatio;
    std::optional<double> labelMidRadius;
    std::optional<double> labelInnerRadius;
    std::optional<double> labelRingThickness;
    double contentScale = 1;
    // The figures a monitor sector shows, supplied by whoever draws the wheel (the
    // overlay: the monitor service's latest sample; the editor's preview or a test: their
    // own). None: the values read as not yet measured.
    const SystemMonitorSampler *monitorFigures = nullptr;
    // The image of what a quick-open action opens (the application's, folder's or file's
    // own icon), looked up by whoever draws the wheel; null: the action's symbol.
    QIcon targetIcon;

    double labelMaxWidth() const;
    QString displayText() const;
    QString symbolName() const;
    QColor iconColor(bool dark) const;
    QColor textColor(bool dark) const;
    bool isMonitor() const;

    // The text as drawn: its font size after shrinking and its lines (cut at the tail).
    struct TextLayout
    {
        double fontSize = 10.5;
        QStringList lines;
        double lineHeight = 0;
    };
    TextLayout layoutText() const;

    // Size of the label's frame.
    QSizeF frameSize() const;

    // Paints the label centred on centre; time is seconds since the running icons'
    // reference date (it sets their angle).
    void paint(QPainter &painter, QPointF centre, bool dark, double time) const;

    // Angle in degrees of a running icon at time t for a cycle duration.
    static double runningIconAngle(double t, double cycleDuration);
    // Seconds since 1 January 2001, the reference date of the running icons.
    static double referenceTime();
};
