/*
 * Draws the editor's wheel column and turns mouse, drag and sheet input into calls on the model,
 * which holds the state. The model's changed signal refreshes the input layers, the hint row, the
 * repaint timer and the picture. relayout derives scale and canvas square from the widget's size
 * and hands both to the model, so drawing, clicks and drops share one geometry. render paints the
 * background, then the live wheel or, during a preset switch, two still pictures in motion. It
 * also keeps the canvas it drew last, from which the next switch makes its outgoing picture.
 */
#include "editor/WheelEditorView.h"

#include "actions/SystemMonitorService.h"
#include "editor/FolderEditSheet.h"
#include "editor/PresetKeyboardNavigationLayer.h"
#include "editor/WheelUnifiedSectorInteraction.h"
#include "settings/SettingsDesign.h"
#include "settings/SettingsGuidancePillRow.h"
#include "wheel/WheelCenterButtonView.h"
#include "wheel/WheelGeometry.h"
#include "wheel/WheelMetrics.h"
#include "ui/WheelSymbolIcon.h"

#include <QDragEnterEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

// The scales and yOffset are shares of the stack's base size, while blur is a plain length. With a
// base height of 48, a heightScale of 0.18 gives 8.64 and a yOffset of -0.03 lifts the layer by
// 1.44.
struct ShadowLayer
{
    double widthScale, heightScale, blur, yOffset;
    QColor dark, light;
};

// Painted in this order, so the widest and lowest layer lies on top of the narrow ones.
const ShadowLayer floorLayers[] = {
    {0.42, 0.18, 12, -0.03, QColor::fromRgbF(0.12f, 0.22f, 0.38f, 0.42f), QColor::fromRgbF(0.24f, 0.40f, 0.72f, 0.18f)},
    {0.62, 0.28, 18, 0.04, QColor::fromRgbF(0.18f, 0.34f, 0.56f, 0.34f), QColor::fromRgbF(0.32f, 0.58f, 0.96f, 0.24f)},
    {0.88, 0.42, 26, 0.14, QColor::fromRgbF(0.24f, 0.44f, 0.68f, 0.28f), QColor::fromRgbF(0.47f, 0.72f, 1.0f, 0.25f)},
    {1.12, 0.58, 36, 0.26, QColor::fromRgbF(0.30f, 0.50f, 0.72f, 0.20f), QColor::fromRgbF(0.70f, 0.84f, 1.0f, 0.18f)},
};
const ShadowLayer previewLayers[] = {
    {0.62, 0.36, 8, 0.08, QColor::fromRgbF(0.20f, 0.38f, 0.62f, 0.22f), QColor::fromRgbF(0.32f, 0.58f, 0.96f, 0.15f)},
    {0.82, 0.48, 12, 0.18, QColor::fromRgbF(0.14f, 0.28f, 0.48f, 0.16f), QColor::fromRgbF(0.70f, 0.84f, 1.0f, 0.10f)},
};

// A soft ellipse: the colour in the middle fading out over the blur radius.
void paintBlurredEllipse(QPainter &p, QPointF centre, double w, double h, double blur, const QColor &colour)
{
    // The gradient reaches past the ellipse by the blur on each side. rx is a divisor below, hence
    // the test for zero.
    const double rx = w / 2 + blur, ry = h / 2 + blur;
    if (rx <= 0 || ry <= 0)
        return;
    p.save();
    p.translate(centre);
    // A radial gradient is round, so a circle of radius rx is drawn and squeezed to the ellipse's
    // height.
    p.scale(1, ry / rx);
    QRadialGradient g(QPointF(0, 0), rx);
    QColor edge = colour;
    edge.setAlphaF(0);
    // The share of the radius that keeps the full colour. For w 100 and blur 10, rx is 60 and the
    // core (50 - 5) / 60 = 0.75: full up to 45, gone at 60. The clamp gives 0 for a blur larger
    // than the shape, and at most 0.95 so that some fade is left.
    const double core = std::clamp((w / 2 - blur * 0.5) / rx, 0.0, 0.95);
    g.setColorAt(0, colour);
    g.setColorAt(core, colour);
    g.setColorAt(1, edge);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(QPointF(0, 0), rx, rx);
    p.restore();
}

// The shadow stack: the layers centred on each other, squeezed about the top edge.
void paintShadowStack(QPainter &p, QPointF topCentre, double w, double h, const ShadowLayer *layers, int count,
                      bool dark)
{
    p.save();
    p.translate(topCentre);
    // Scaled about topCentre, so the stack grows wider and flatter while its top edge stays in
    // place.
    p.scale(1.18, 0.86);
    for (int i = 0; i < count; ++i) {
        const ShadowLayer &l = layers[i];
        // For h 48 and yOffset 0.26 the layer's centre is 24 + 12.48 = 36.48 below the top, or
        // about 31.4 after the squeeze.
        paintBlurredEllipse(p, QPointF(0, h / 2 + l.yOffset * h), l.widthScale * w, l.heightScale * h, l.blur,
                            dark ? l.dark : l.light);
    }
    p.restore();
}

// Not clamped: a t beyond 1 goes past b.
double lerp(double a, double b, double t)
{
    return a + (b - a) * t;
}

} // namespace

WheelEditorView::WheelEditorView(WheelEditorModel *model, WheelAppearanceSource appearance, QWidget *parent)
    : QWidget(parent), m_model(model), m_appearance(std::move(appearance)), m_drops(model, this)
{
    setAcceptDrops(true);
    setAccessibleName(QStringLiteral("轮盘编辑器"));
    setMinimumSize(200, 260);

    // The hint row; clicks on it reach the editor (they close an open folder).
    m_guidance = new SettingsGuidancePillRow({}, this);
    m_guidance->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_keyboard = new PresetKeyboardNavigationLayer(this);
    m_keyboard->onMove = [this](int offset) {
        if (m_model)
            m_model->switchPreset(offset);
    };
    m_interaction = new WheelUnifiedSectorInteraction(this);
    // The interaction layer has to lie above the keyboard layer to get the mouse; relayout
    // restores this order.
    m_interaction->raise();

    m_transition.setStartValue(0.0);
    m_transition.setEndValue(1.0);
    m_transition.setDuration(transitionDurationMs);
    // The animation is only a linear clock from 0 to 1; springProgress gives the motion its shape.
    connect(&m_transition, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_transitionProgress = springProgress(v.toDouble());
        update();
    });
    // Progress is set to exactly 1 and both pictures are released, so render returns to the live
    // wheel.
    connect(&m_transition, &QVariantAnimation::finished, this, [this] {
        m_transitionProgress = 1;
        m_outgoing = QPixmap();
        m_incoming = QPixmap();
        update();
    });
    m_shadowFade.setDuration(260);
    m_shadowFade.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_shadowFade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_shadowOpacity = v.toDouble();
        update();
    });
    // About 30 repaints a second; updateRunningTimer decides when it runs.
    m_runningTimer.setInterval(33);
    connect(&m_runningTimer, &QTimer::timeout, this, qOverload<>(&QWidget::update));

    connect(model, &WheelEditorModel::changed, this, [this] {
        syncLayers();
        updateGuidance();
        updateRunningTimer();
        update();
    });
    connect(model, &WheelEditorModel::folderContentsEditingChanged, this, [this](bool open) {
        // Starts from the opacity reached so far, so a folder closed halfway through the fade does
        // not make the shadow jump: stopped at 0.4, it goes from 0.4 back to 1.
        m_shadowFade.stop();
        m_shadowFade.setStartValue(m_shadowOpacity);
        m_shadowFade.setEndValue(open ? 0.0 : 1.0);
        m_shadowFade.start();
    });
    connect(model, &WheelEditorModel::folderSheetRequested, this, &WheelEditorView::openFolderSheet);
    connect(model, &WheelEditorModel::activePresetChanged, this,
            [this](const QUuid &previous, const QUuid &, int direction) { beginTransition(previous, direction); });
    connect(model, &WheelEditorModel::keyboardTokenChanged, this, [this] { m_keyboard->refresh(); });
    // The service may be absent. Its ticks repaint only while the model holds the monitor, which
    // is also the condition for showing its figures.
    if (SystemMonitorService *monitor = model->monitorService()) {
        connect(monitor, &SystemMonitorService::tickChanged, this, [this] {
            if (m_model && m_model->holdsMonitor())
                update();
        });
    }
    if (m_appearance.observe)
        m_appearance.observe(this, [this] {
            // The cached drawings were made for the old appearance, so they go before the repaint.
            WheelCanvasView::clearCaches();
            update();
        });
    // A replaceable step. QDialog::open returns at once, so the sheet's result arrives through
    // onSave and finished, not here.
    presentSheet = [](FolderEditSheet *sheet) { sheet->open(); };
    updateGuidance();
    // Comes last because it places the hint row and both input layers, which must exist by then.
    relayout();
}

// The model can outlive the view and is told here as well. hideEvent makes the same call, so
// handleDisappear may come twice in a row.
WheelEditorView::~WheelEditorView()
{
    if (m_model)
        m_model->handleDisappear();
}

void WheelEditorView::setIdentityAppName(const QString &name)
{
    m_appName = name;
    update();
}

// A set scale replaces the fitting in relayout; an empty one brings the fitting back.
void WheelEditorView::setPreviewScale(std::optional<double> scale)
{
    m_fixedScale = scale;
    relayout();
}

void WheelEditorView::setQuickOpenIconLookup(QuickOpenIconCache::Lookup lookup)
{
    m_quickOpenIcons.setLookup(std::move(lookup));
    update();
}

double WheelEditorView::scale() const
{
    return m_model ? m_model->geometry().scale() : 1;
}

bool WheelEditorView::isDark() const
{
    return m_appearance.dark();
}

QRectF WheelEditorView::wheelAreaRect() const
{
    const double top = guidanceRowHeight + tightSpacing;
    // An editor lower than the hint row gets an area of height 0, not a negative one.
    return QRectF(0, top, width(), std::max(0.0, height() - top));
}

QRectF WheelEditorView::canvasRect() const
{
    const QRectF area = wheelAreaRect();
    const double c = m_model ? m_model->geometry().canvasSize() : WheelMetrics::editorCanvasSide;
    // Centres the canvas in what is left below the gap: an area of 400 with a canvas of 300 and a
    // gap of 10 leaves 90, so the canvas starts 45 + 10 = 55 down. When nothing is left it stays
    // at the gap and runs over the bottom.
    const double free = area.height() - c - wheelTopGap;
    const double top = free >= 0 ? free / 2 : 0;
    return QRectF(area.left() + (area.width() - c) / 2, area.top() + top + wheelTopGap, c, c);
}

QPointF WheelEditorView::carouselCentre() const
{
    return canvasRect().center();
}

// Where a click or tooltip meets the small preview beside the wheel; direction is -1 or 1. It
// gives nothing while a folder is open, when the previews are not painted either.
std::optional<QRectF> WheelEditorView::neighbourClickRect(int direction) const
{
    if (!m_model || m_model->isFolderOpen())
        return std::nullopt;
    if (direction < 0 ? !m_model->hasPreviousPreset() : !m_model->hasNextPreset())
        return std::nullopt;
    const double c = m_model->geometry().canvasSize();
    // For a canvas of 400 the centre lies 168 to the side and 4 down, and the area is 120 by 200.
    // paintNeighbours uses the same anchor, so the two must change together.
    const QPointF centre = carouselCentre() + QPointF(direction * 0.42 * c, 4);
    return QRectF(centre.x() - 0.15 * c, centre.y() - 0.25 * c, 0.3 * c, 0.5 * c);
}

// Order matters: the scale goes to the model first, because canvasRect reads the canvas size back
// from the model's geometry, and syncLayers comes last because its hit shapes depend on that
// scale.
void WheelEditorView::relayout()
{
    if (!m_model)
        return;
    const QRectF area = wheelAreaRect();
    double s = 1;
    // Otherwise the wheel is fitted to the tighter side, never above full size and never below
    // 0.2. A column half as wide as the full canvas, and tall enough, gives 0.5.
    if (m_fixedScale)
        s = *m_fixedScale;
    else
        s = std::min({1.0, std::max(0.2, area.width() / WheelMetrics::editorCanvasSide),
                      std::max(0.2, (area.height() - wheelTopGap) / WheelMetrics::editorCanvasSide)});
    m_model->setScale(s);
    m_guidance->setGeometry(QRect(0, 0, width(), int(guidanceRowHeight)));
    const QRect areaRect = area.toAlignedRect();
    m_keyboard->setGeometry(areaRect);
    m_keyboard->lower();
    m_interaction->setGeometry(areaRect);
    m_interaction->raise();
    const QRectF canvas = canvasRect();
    // The interaction layer measures from its own corner, so the area's offset is taken off; the
    // model below gets the square in the editor's space.
    m_interaction->setCanvas(canvas.topLeft() - area.topLeft(), canvas.width());
    // The canvas square in the editor's space: what drop points are measured against.
    m_model->setWheelFrame(canvas);
    syncLayers();
}

// Builds the input layers anew from the model's state after each change and each layout. The
// callbacks ask the model when they are called, but sector counts and hit shapes are fixed here,
// so a change to those needs another call.
void WheelEditorView::syncLayers()
{
    if (!m_model)
        return;
    WheelEditorModel *model = m_model;
    const WheelEditorGeometry &g = model->geometry();
    WheelUnifiedSectorInteraction::Layer main;
    main.sectorCount = int(model->activePreset().layout.sectorCount);
    main.hitGeometry = WheelSectorHitGeometry::overlayInner(g.scale());
    main.payloadForSector = [model](int i) { return model->sectorPayload(i); };
    main.previewTextForSector = [model](int i) { return model->previewText(i); };
    main.onDoubleClick = [model](int i) { model->handleDoubleClick(i); };
    main.menuItemsForSector = [model](int i) { return model->contextMenuItems(i); };
    main.onSectorHighlight = [model](std::optional<int> i) { model->highlightSector(i); };
    main.onDragEndedWithoutDrop = [model](const QString &p) { model->handleDragEndedWithoutDrop(p); };
    m_interaction->setMainLayer(main);
    if (model->isFolderOpen()) {
        WheelUnifiedSectorInteraction::Layer folder;
        // The folder ring has eight sectors whatever the preset's own count is. It gets neither
        // double click nor menu, which only the main ring offers.
        folder.sectorCount = 8;
        folder.hitGeometry = WheelSectorHitGeometry::ring(g.folderOuterRadius(), g.folderInnerRadius());
        folder.payloadForSector = [model](int i) { return model->folderSlotPayload(i); };
        folder.previewTextForSector = [model](int i) { return model->folderPreviewText(i); };
        folder.onSectorHighlight = [model](std::optional<int> i) { model->highlightFolderSector(i); };
        folder.onDragEndedWithoutDrop = [model](const QString &p) { model->handleDragEndedWithoutDrop(p); };
        m_interaction->setFolderLayer(folder);
        WheelUnifiedSectorInteraction::Dismiss dismiss;
        // Decides which points close the open folder when clicked.
        dismiss.takes = [model](QPointF p) { return model->geometry().dismissTakes(p); };
        dismiss.onDismiss = [model] { model->closeFolderContents(); };
        m_interaction->setDismiss(dismiss);
    } else {
        // Takes away the layers of a folder that was open before, so that its ring no longer
        // catches the mouse.
        m_interaction->setFolderLayer(std::nullopt);
        m_interaction->setDismiss(std::nullopt);
    }
    m_keyboard->setEnabledForNavigation(model->isKeyboardNavigationEnabled());
}

void WheelEditorView::updateRunningTimer()
{
    // Running icons turn: repaint while one is on the wheel.
    bool running = false;
    // A hidden editor counts as having nothing running, which stops the timer.
    if (m_model && isVisible()) {
        const QSet<QUuid> ids = m_model->runningActionIDs();
        if (!ids.isEmpty()) {
            for (const WheelSlotContent &c : m_model->slotContents())
                running = running || (c.isAction() && ids.contains(c.actionItem().id));
            // The open folder's slots count too, as their icons are drawn on the second ring.
            if (const auto fx = m_model->folderExpansion())
                for (const WheelSlotContent &c : fx->slotContents)
                    running = running || (c.isAction() && ids.contains(c.actionItem().id));
        }
    }
    // Starting an active QTimer restarts its interval, so frequent model changes would keep
    // pushing the next frame back.
    if (running && !m_runningTimer.isActive())
        m_runningTimer.start();
    else if (!running)
        m_runningTimer.stop();
}

void WheelEditorView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void WheelEditorView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_quickOpenIcons.clear(); // files and applications may have changed meanwhile
    if (m_model)
        m_model->handleAppear();
    relayout();
    m_keyboard->refresh();
    // hideEvent stopped the timer; it resumes here if an action is still running.
    updateRunningTimer();
}

void WheelEditorView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (m_model)
        m_model->handleDisappear();
    m_runningTimer.stop();
    // A closed window draws nothing: its pictures (about 1.5 MB) and the cached drawings
    // of its wheel are drawn again at the next show, which draws everything anyway.
    m_wheelBuffer = QPixmap();
    m_background = QPixmap();
    // The key has to go with the picture: render compares only the key, and an unchanged one would
    // make it draw the empty pixmap.
    m_backgroundKey.clear();
    WheelCanvasView::clearCaches(WheelGlassStyleVariant::settingsPreview);
}

// ---- Input ------------------------------------------------------------------------------

void WheelEditorView::mousePressEvent(QMouseEvent *event)
{
    if (!m_model || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPointF at = event->position();
    // The hint row lets the mouse through, so a click on it arrives here.
    if (m_model->isFolderOpen() && guidanceRowRect().contains(at)) {
        m_model->closeFolderContents();
        return;
    }
    for (int direction : {-1, 1}) {
        if (const auto rect = neighbourClickRect(direction); rect && rect->contains(at)) {
            m_model->selectNeighbour(direction);
            return;
        }
    }
    // Clicks that hit nothing get QWidget's default handling, which passes them on to the parent.
    QWidget::mousePressEvent(event);
}

bool WheelEditorView::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        for (int direction : {-1, 1}) {
            if (const auto rect = neighbourClickRect(direction); rect && rect->contains(help->pos())) {
                QToolTip::showText(help->globalPos(),
                                   direction < 0 ? QStringLiteral("上一个预设") : QStringLiteral("下一个预设"), this);
                return true;
            }
        }
        // No preview under the pointer: an old tip is hidden, and the ignored event may go on to
        // the parent.
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

void WheelEditorView::dragEnterEvent(QDragEnterEvent *event)
{
    m_drops.enter(event);
}

void WheelEditorView::dragMoveEvent(QDragMoveEvent *event)
{
    m_drops.move(event);
}

void WheelEditorView::dragLeaveEvent(QDragLeaveEvent *event)
{
    m_drops.leave(event);
}

void WheelEditorView::dropEvent(QDropEvent *event)
{
    m_drops.drop(event);
}

// ---- Folder sheet -------------------------------------------------------------------------

void WheelEditorView::openFolderSheet()
{
    // Without a slot index no edit has begun and there is nothing to show.
    if (!m_model || !m_model->folderEditSlotIndex())
        return;
    // Only one sheet is kept: a new request discards the one still there.
    if (m_sheet)
        m_sheet->deleteLater();
    auto *sheet = new FolderEditSheet(m_model->folderEditTitle(), m_model->folderEditDraftLabel(),
                                      m_model->folderEditDraftIcon(), window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    // The sheet may stay open longer than the model lives, so its callbacks check this pointer
    // first.
    QPointer<WheelEditorModel> model(m_model);
    sheet->onSave = [model](const QString &label, const QString &icon) {
        if (!model)
            return;
        // The drafts are set first because saveFolderEdit reads label and icon from them.
        model->setFolderEditDraftLabel(label);
        model->setFolderEditDraftIcon(icon);
        model->saveFolderEdit();
    };
    connect(sheet, &QDialog::finished, this, [model, sheet](int) {
        if (!model)
            return;
        // What was typed stays in the drafts until the next begin.
        model->setFolderEditDraftLabel(sheet->label());
        model->setFolderEditDraftIcon(sheet->selectedIcon());
        // After a save this does nothing, since the slot index is already reset; after a cancel it
        // ends the edit.
        model->folderSheetDismissed();
    });
    m_sheet = sheet;
    if (presentSheet)
        presentSheet(sheet);
}

// ---- Transition ----------------------------------------------------------------------------

double WheelEditorView::springProgress(double t)
{
    // x(t) = 1 - e^(-zeta w t) (cos(wd t) + zeta w / wd sin(wd t)), mass 1, stiffness 170,
    // damping 19: slightly under-damped, settled within the transition's duration.
    const double w = std::sqrt(170.0);
    // About 0.73. It must stay below 1, or the square root for wd has no real value.
    const double zeta = 19.0 / (2 * w);
    const double wd = w * std::sqrt(1 - zeta * zeta);
    // The clock's share of the duration becomes seconds, the unit that stiffness and damping are
    // given in.
    const double seconds = std::clamp(t, 0.0, 1.0) * transitionDurationMs / 1000.0;
    // Ends on exactly 1 instead of the small remainder of the swing. On the way the curve passes 1
    // by about 3.5 percent, near 0.35 seconds.
    if (t >= 1)
        return 1;
    return 1 - std::exp(-zeta * w * seconds) * (std::cos(wd * seconds) + zeta * w / wd * std::sin(wd * seconds));
}

bool WheelEditorView::isTransitionRunning() const
{
    return m_transition.state() == QAbstractAnimation::Running;
}

void WheelEditorView::beginTransition(const QUuid &previousID, int direction)
{
    Q_UNUSED(previousID);
    // The old wheel, as last drawn, becomes a picture that slides out.
    const WheelCanvasView old = m_lastCanvas;
    const double dpr = devicePixelRatioF();
    const double c = m_model ? m_model->geometry().canvasSize() : WheelMetrics::editorCanvasSide;
    // Rounded up so that the canvas is covered whole: 300.4 at a ratio of 1.5 is 450.6 and becomes
    // 451 pixels.
    QPixmap picture(QSize(qCeil(c * dpr), qCeil(c * dpr)));
    picture.setDevicePixelRatio(dpr);
    picture.fill(Qt::transparent);
    // A last canvas without sectors leaves the outgoing picture transparent.
    if (old.sectorCount > 0) {
        QPainter p(&picture);
        paintWheel(p, old, QRectF(0, 0, c, c));
    }
    m_outgoing = picture;
    // The new wheel too: during the slide both are pictures that only move.
    QPixmap incoming(picture.size());
    incoming.setDevicePixelRatio(dpr);
    incoming.fill(Qt::transparent);
    {
        QPainter p(&incoming);
        // The model already has the new preset active here, so currentCanvas describes the wheel
        // that slides in.
        paintWheel(p, currentCanvas(), QRectF(0, 0, c, c));
    }
    m_incoming = incoming;
    m_transitionDirection = direction;
    // A switch during a switch starts over. Stopping by hand does not emit finished, so the two
    // pictures just made are not cleared.
    m_transition.stop();
    m_transitionProgress = 0;
    m_transition.start();
    syncLayers();
    update();
}

// ---- Drawing --------------------------------------------------------------------------------

WheelCanvasView WheelEditorView::currentCanvas() const
{
    WheelCanvasView canvas;
    // Without a model the canvas stays as constructed.
    if (!m_model)
        return canvas;
    const WheelPreset preset = m_model->activePreset();
    canvas.appearance = WheelAppearance::overlay;
    canvas.sectorCount = int(preset.layout.sectorCount);
    canvas.slotContents = m_model->slotContents();
    canvas.highlightedIndex = m_model->highlightedSectorIndex();
    canvas.runningActionIDs = m_model->runningActionIDs();
    // The monitor's latest figures while the editor holds it (it ticks then); none
    // otherwise, which the monitor sectors show as not measured.
    if (m_model->holdsMonitor() && m_model->monitorService())
        canvas.monitorFigures = &m_model->monitorService()->sampler();
    // Drawn at the overlay's own size and scaled as a whole to the column.
    canvas.canvasSize = WheelMetrics::editorCanvasSide;
    canvas.outerRadius = WheelMetrics::outerRadius;
    canvas.identity = WheelOverlayIdentity{m_appName, preset.name};
    canvas.showSectorNumbers = false;
    canvas.folderExpansion = m_model->folderExpansion();
    canvas.folderRingPresented = true;
    canvas.usesOverlayGeometry = false;
    canvas.isPresented = true;
    canvas.showsRingOutlines = false;
    canvas.glassVariant = WheelGlassStyleVariant::settingsPreview;
    canvas.centerTextScale = 1.08;
    canvas.appearanceMode = m_appearance.mode();
    canvas.darkScheme = isDark();
    if (m_quickOpenIcons.hasLookup()) {
        QList<WheelSlotContent> shown = canvas.slotContents;
        // The open folder's slots are added so that the icons on its ring are looked up as well.
        if (canvas.folderExpansion)
            shown += canvas.folderExpansion->slotContents;
        canvas.quickOpenIcons = m_quickOpenIcons.iconsFor(shown);
    }
    return canvas;
}

// Paints the canvas, which has its own fixed size, into the given square, either by scaling the
// painter or through a buffer that keeps its cached pictures sharp.
void WheelEditorView::paintWheel(QPainter &p, const WheelCanvasView &canvas, const QRectF &square)
{
    const double s = square.width() / canvas.canvasSize;
    const double dpr = p.device() ? p.device()->devicePixelRatioF() : devicePixelRatioF();
    // A painter never draws a device at a pixel ratio below 1: a buffer of ratio dpr s < 1
    // would get the wheel at full size, off the centre that clicks and drops use.
    if (p.worldTransform().type() > QTransform::TxTranslate || std::abs(s - 1) < 1e-9 || dpr * s < 1) {
        // Full size (the canvas's own pictures are copied as they are), moving during a
        // switch, or smaller than one device pixel per canvas pixel (resampled anyway).
        p.save();
        p.translate(square.topLeft());
        p.scale(s, s);
        canvas.paint(p);
        p.restore();
        return;
    }
    // Smaller than full size: the canvas draws at its own size into a buffer whose pixel
    // ratio includes the scale, so its cached pictures are made at that ratio and copied,
    // never resampled on every frame; the buffer then goes 1:1 onto the device pixels.
    const QSize pixels(qCeil(square.width() * dpr), qCeil(square.height() * dpr));
    // Kept between frames and made anew only when the pixel size changes.
    if (m_wheelBuffer.size() != pixels)
        m_wheelBuffer = QPixmap(pixels);
    // A square of 300 for a canvas of 400 gives s 0.75. At dpr 2 the buffer has 600 pixels and a
    // ratio of 1.5, so the canvas finds its full 400 units in it.
    m_wheelBuffer.setDevicePixelRatio(dpr * s);
    m_wheelBuffer.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the buffer is changed and drawn.
        QPainter w(&m_wheelBuffer);
        canvas.paint(w);
    }
    // Back to the device's ratio: the 600 pixels now measure 300 units, the size of the square.
    m_wheelBuffer.setDevicePixelRatio(dpr);
    // The corner is rounded to a whole device pixel, which keeps the copy 1:1: 100.4 at dpr 2 is
    // drawn at 100 / 2 = 50. The transform is reset because it is already worked into this point.
    const QPointF device = p.worldTransform().map(square.topLeft()) * dpr;
    p.save();
    p.resetTransform();
    p.drawPixmap(QPointF(std::round(device.x()) / dpr, std::round(device.y()) / dpr), m_wheelBuffer);
    p.restore();
}

void WheelEditorView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    render(p);
}

void WheelEditorView::render(QPainter &p)
{
    if (!m_model)
        return;
    // The column dims the whole editor while the wheel is off; the editor draws as usual.
    p.setRenderHint(QPainter::Antialiasing);

    const QRectF area = wheelAreaRect();
    p.save();
    p.setClipRect(area);
    const QRectF square = canvasRect();
    const double c = square.width();
    const double t = m_transitionProgress;
    const int d = m_transitionDirection;
    const double dpr = p.device() ? p.device()->devicePixelRatioF() : devicePixelRatioF();
    // While the shadow fades or a switch moves the previews, the background differs from frame to
    // frame and a stored picture would be of no use.
    const bool steady = t >= 1 && m_shadowFade.state() != QAbstractAnimation::Running;
    if (steady) {
        // Shadow and neighbours change only with the presets, the size and the scheme: one
        // picture, so a drag over the wheel repaints only the wheel.
        const QString key = backgroundKey(dpr);
        if (key != m_backgroundKey) {
            m_backgroundKey = key;
            m_background = QPixmap((area.size() * dpr).toSize());
            m_background.setDevicePixelRatio(dpr);
            m_background.fill(Qt::transparent);
            QPainter b(&m_background);
            b.setRenderHint(QPainter::Antialiasing);
            // The picture covers only the wheel area, so its painter is shifted to let the
            // editor's coordinates land inside it.
            b.translate(-area.topLeft());
            paintBackground(b, square);
        }
        p.drawPixmap(area.topLeft(), m_background);
    } else {
        paintBackground(p, square);
    }
    const WheelCanvasView canvas = currentCanvas();
    if (t < 1 && !m_outgoing.isNull()) {
        // The old wheel: fades, shrinks to 0.8 and slides away against the direction.
        p.save();
        const double out = std::clamp(t, 0.0, 1.0);
        p.setOpacity(p.opacity() * (1 - out));
        // With d 1 and a canvas of 300, the old wheel ends 90 to the left, while the new one
        // starts 138 to the right.
        const QPointF centre = square.center() + QPointF(-d * 0.3 * c * t, 0);
        const double k = lerp(1.0, 0.8, out);
        p.translate(centre);
        p.scale(k, k);
        p.drawPixmap(QPointF(-c / 2, -c / 2), m_outgoing);
        p.restore();
        // The new wheel: fades in, grows from 0.88 and slides in from the direction.
        p.save();
        p.setOpacity(p.opacity() * std::clamp(t, 0.0, 1.0));
        const QPointF inCentre = square.center() + QPointF(d * 0.46 * c * (1 - t), 0);
        const double k2 = lerp(0.88, 1.0, t);
        p.translate(inCentre);
        p.scale(k2, k2);
        // Without a ready picture the live canvas is painted under the same transform.
        if (m_incoming.isNull())
            paintWheel(p, canvas, QRectF(-c / 2, -c / 2, c, c));
        else
            p.drawPixmap(QPointF(-c / 2, -c / 2), m_incoming);
        p.restore();
    } else {
        paintWheel(p, canvas, square);
    }
    // Kept for beginTransition: by the time a switch is announced, the model no longer describes
    // the old wheel.
    m_lastCanvas = canvas;
    p.restore();
}

void WheelEditorView::paintBackground(QPainter &p, const QRectF &square)
{
    // An open folder hides the previews at once, while the shadow fades out over m_shadowOpacity.
    if (!m_model->isFolderOpen())
        paintNeighbours(p);
    if (m_shadowOpacity > 0.001) {
        p.save();
        p.setOpacity(p.opacity() * m_shadowOpacity);
        paintFloorShadow(p, square);
        p.restore();
    }
}

// Names all that the stored background depends on. Whatever paintBackground newly reads must be
// added here, or the old picture stays on screen.
QString WheelEditorView::backgroundKey(double dpr) const
{
    const AppConfiguration config = m_model->configuration();
    const int active = m_model->activePresetIndex();
    // A missing neighbour is written as the control character below, so it differs from a
    // neighbour whose name is empty.
    auto nameAt = [&](int i) {
        return i >= 0 && i < config.wheelPresets.size() ? config.wheelPresets[i].name : QString();
    };
    // One substitution for all: a "%1" in a name stays part of the name.
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
        .arg(QString::number(width()), QString::number(height()), QString::number(scale()), QString::number(dpr),
             QString::number(isDark()), QString::number(m_model->isFolderOpen() || m_shadowOpacity < 0.5),
             m_model->hasPreviousPreset() ? nameAt(active - 1) : QStringLiteral("\x1"),
             m_model->hasNextPreset() ? nameAt(active + 1) : QStringLiteral("\x1"), m_appName);
}

void WheelEditorView::paintFloorShadow(QPainter &p, const QRectF &canvas)
{
    // Only the width follows the scale; the height and the distance from the canvas's lower edge
    // are fixed lengths.
    const double ws = scale() * WheelMetrics::outerRadius * 2.45;
    const double hs = 48;
    const QPointF topCentre(canvas.center().x(), canvas.bottom() - 72);
    paintShadowStack(p, topCentre, ws, hs, floorLayers, 4, isDark());
}

void WheelEditorView::paintNeighbours(QPainter &p)
{
    const AppConfiguration config = m_model->configuration();
    const int active = m_model->activePresetIndex();
    const double s = scale();
    const double c = m_model->geometry().canvasSize();
    // The spring can pass 1, which would push opacity and size beyond their end values.
    const double t = std::clamp(m_transitionProgress, 0.0, 1.0);
    const int d = m_transitionDirection;
    const bool dark = isDark();
    for (int direction : {-1, 1}) {
        if (direction < 0 ? !m_model->hasPreviousPreset() : !m_model->hasNextPreset())
            continue;
        const int index = active + direction;
        if (index < 0 || index >= config.wheelPresets.size())
            continue;
        const WheelPreset &preset = config.wheelPresets[index];
        const QPointF anchor = carouselCentre() + QPointF(direction * 0.42 * c, 4);
        // Takes back the anchor's 4, so the button sits 0.105 of the canvas below the carousel's
        // centre: 42 for a canvas of 400.
        const QPointF mini = anchor + QPointF(0, 0.105 * c - 4);
        p.save();
        // A preview that came with the switch slides in from the side of travel.
        const double k = 0.24 * c;
        // Both previews travel the same way: for a canvas of 400 and a positive direction they
        // start 96 to the right and come to rest at 0.
        const double dx = (d > 0 ? k : -k) * (1 - t);
        p.setOpacity(p.opacity() * t);
        p.translate(dx, 0);
        const double grow = lerp(0.78, 1.0, t);
        // Moving to the anchor, scaling and moving back makes the preview grow about its anchor
        // and not about the editor's corner.
        p.translate(anchor);
        p.scale(grow, grow);
        p.translate(-anchor);
        // Shadow, glow, then the small centre button.
        paintShadowStack(p, QPointF(mini.x(), mini.y() + 0.05 * c), 0.14 * c, 8, previewLayers, 2, dark);
        const QColor glow = dark ? QColor::fromRgbF(0.24f, 0.44f, 0.68f, 0.24f) : QColor::fromRgbF(1, 1, 1, 0.3f);
        paintBlurredEllipse(p, mini, 0.16 * c, 0.16 * c, 5, glow);
        p.save();
        // Multiplied with the slide's opacity, so the button dims further without undoing the
        // fade-in.
        p.setOpacity(p.opacity() * 0.58);
        p.translate(mini);
        p.scale(0.72, 0.72);
        p.translate(-mini);
        WheelCenterButtonView button{s * 128 * 2 * WheelMetrics::innerDeadZoneRatio * 0.82, WheelOverlayIdentity{m_appName, preset.name},
                                     false, 0.88 * s, 0.45, false, WheelGlassStyleVariant::settingsPreview};
        button.paint(p, mini, dark);
        p.restore();
        p.restore();
    }
}

void WheelEditorView::updateGuidance()
{
    QList<SettingsGuidanceItem> items = {{QStringLiteral("拖动排序"), QStringLiteral("arrow.up.arrow.down")},
                                         {QStringLiteral("拖出移除"), QStringLiteral("arrow.up.left.and.arrow.down.right")}};
    // The hints for making and opening folders show only while none is open. The row follows
    // because each model change calls this method.
    if (m_model && !m_model->isFolderOpen()) {
        items.append({QStringLiteral("右键新建分组"), QStringLiteral("folder.badge.plus")});
        items.append({QStringLiteral("双击编辑分组"), QStringLiteral("cursorarrow.click.2")});
    }
    m_guidance->setItems(items);
}

FolderEditSheet *WheelEditorView::folderSheet() const
{
    return m_sheet;
}
