#pragma once
// One whole wheel: glass ring, sectors with fills, glow and labels, the centre with the
// profile and preset names, the folder ring of an open folder and the tooltip of a cut
// label. It keeps no state: everything follows from its properties; movements come from
// an animation state that the caller supplies (none: the values as they stand).
#include "wheel/WheelMetrics.h"
#include "model/WheelSlotContent.h"
#include "wheel/FolderRingExpansion.h"
#include "wheel/WheelGlassStyleVariant.h"
#include "wheel/WheelOverlayIdentity.h"

#include <QColor>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QPainter>
#include <QSet>
#include <QUuid>

#include <optional>
#include <utility>

class SystemMonitorSampler;

// Progress of every moving part, 0 = hidden/idle, 1 = shown/highlighted.
struct WheelCanvasAnimationState
{
    QList<double> groupPresentation;       // per main sector
    double ringPresentation = 1;           // glass ring, outlines
    double centrePresentation = 1;
    QList<double> folderGroupPresentation; // per folder item
    double folderRingPresentation = 1;
    QList<double> highlight;               // per main sector
    QList<double> folderHighlight;         // per folder item
    double centreHighlight = 0;
    double tooltipOpacity = 1;
    double time = 0;                       // seconds since the running icons' reference date
};

class WheelCanvasView
{
public:
    WheelAppearance appearance = WheelAppearance::overlay;
    int sectorCount = 0;
    QList<WheelSlotContent> slotContents;
    std::optional<int> highlightedIndex;
    QSet<QUuid> runningActionIDs;
    double canvasSize = 400;
    double outerRadius = 128;
    WheelOverlayIdentity identity;
    bool showSectorNumbers = false;
    std::optional<FolderRingExpansion> folderExpansion;
    bool folderRingPresented = false;
    bool usesOverlayGeometry = false;
    bool isPresented = false;
    bool showsRingOutlines = false;
    WheelGlassStyleVariant glassVariant = WheelGlassStyleVariant::liveOverlay;
    double centerTextScale = 1.0;
    // The appearance store's mode name ("system", "light", "dark") and resolved scheme.
    QString appearanceMode = QStringLiteral("system");
    bool darkScheme = false;
    // What the monitor sectors show (the canvas never asks a service while it paints);
    // none: not yet measured.
    const SystemMonitorSampler *monitorFigures = nullptr;
    // The icons of the quick-open actions' targets, by action id (looked up by whoever
    // draws the wheel, before it paints); an action without one shows its symbol.
    QHash<QUuid, QIcon> quickOpenIcons;

    QString renderIdentity() const;
    QPointF center() const { return {canvasSize / 2, canvasSize / 2}; }
    QPointF labelCenter(int index) const;
    QPointF folderLabelCenter(int index) const;
    std::optional<std::pair<QString, QPointF>> hoverTooltip() const;
    bool ringOutlinesVisible() const;
    bool isSlotRunning(int index) const;
    bool isFolderSlotRunning(int index) const;
    QColor sectorFill(int index) const;
    QColor folderSectorFill(int index) const;
    // The icon given for a quick-open action's target; null for anything else.
    QIcon targetIconOf(const WheelSlotContent &content) const;
    double centerDiameter() const { return outerRadius * WheelMetrics::innerDeadZoneRatio * 2 * 0.82; }

    // The animation state of the values as they stand (no movement).
    WheelCanvasAnimationState restingState() const;

    // Paints the canvas into the square (0, 0, canvasSize, canvasSize) of the painter.
    void paint(QPainter &painter, const WheelCanvasAnimationState &state) const;
    void paint(QPainter &painter) const { paint(painter, restingState()); }

    // Drops the cached glass drawings (after a change of scheme, ratio or size).
    static void clearCaches();
    // Drops the cached drawings of one glass look (the settings preview's when its window
    // closes; the overlay keeps its own for the next opening).
    static void clearCaches(WheelGlassStyleVariant variant);
    // Memory the cached drawings hold now, in bytes.
    static qint64 cachedBytes();

private:
    // The sections of paint, bottom to top.
    struct PaintContext;
    void paintGlassRing(PaintContext &context) const;
    void paintMainSector(PaintContext &context, int index) const;
    void paintRingOutlines(PaintContext &context) const;
    void paintCentre(PaintContext &context) const;
    void paintFolderRing(PaintContext &context) const;
    void paintFolderItem(PaintContext &context, int index) const;
    void paintTooltip(PaintContext &context) const;
};
