/*
 * Turns raw mouse events into callbacks on the layers its owner has set. Positions are moved from
 * widget to canvas coordinates, then tested against the folder ring and the main ring. A first
 * left press only remembers its sector; a later move far enough away turns it into a drag, while a
 * second quick press becomes a double click. Drags and menus block in nested event loops during
 * which the owner may change layers or delete this widget, so state is looked up again or guarded
 * afterwards.
 */
#include "editor/WheelUnifiedSectorInteraction.h"

#include "editor/WheelEditorMenu.h"

#include "settings/DragPayload.h"
#include "wheel/WheelGeometry.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QFontMetricsF>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPointer>
#include <QTimer>

#include <cmath>

WheelUnifiedSectorInteraction::WheelUnifiedSectorInteraction(QWidget *parent) : QWidget(parent)
{
    // Without tracking, moves arrive only while a button is held and hovering would go unreported.
    setMouseTracking(true);
    setAcceptDrops(false);
    setAttribute(Qt::WA_NoSystemBackground);
    setAccessibleName(QStringLiteral("轮盘扇区"));
    execDrag = [](QDrag *drag) { return drag->exec(Qt::MoveAction); };
    execMenu = [](QMenu *menu, QPoint at) { menu->exec(at); };
}

void WheelUnifiedSectorInteraction::setCanvas(QPointF origin, double canvasSize)
{
    m_canvasOrigin = origin;
    m_canvasSize = canvasSize;
}

void WheelUnifiedSectorInteraction::setMainLayer(Layer layer)
{
    m_main = std::move(layer);
}

void WheelUnifiedSectorInteraction::setFolderLayer(std::optional<Layer> layer)
{
    // Forgets the hovered sector with the folder; otherwise the next folder, opened with the
    // pointer over the same index, would see no change and get no highlight.
    if (!layer && m_folder && m_lastHoveredFolder) {
        m_lastHoveredFolder.reset();
    }
    m_folder = std::move(layer);
}

void WheelUnifiedSectorInteraction::setDismiss(std::optional<Dismiss> dismiss)
{
    m_dismiss = std::move(dismiss);
}

// The pointer aims into this widget's own members, so it must not be kept across a call that may
// replace the layers.
const WheelUnifiedSectorInteraction::Layer *WheelUnifiedSectorInteraction::layer(LayerKind kind) const
{
    if (kind == LayerKind::folder)
        return m_folder ? &*m_folder : nullptr;
    return &m_main;
}

std::optional<WheelUnifiedSectorInteraction::Hit> WheelUnifiedSectorInteraction::hitAt(QPointF widgetPoint) const
{
    const QPointF p = widgetPoint - m_canvasOrigin;
    if (m_folder) {
        if (const auto s = m_folder->hitGeometry.sectorIndex(m_folder->sectorCount, p, m_canvasSize))
            return Hit{LayerKind::folder, *s};
    }
    if (const auto s = m_main.hitGeometry.sectorIndex(m_main.sectorCount, p, m_canvasSize))
        return Hit{LayerKind::main, *s};
    return std::nullopt;
}

bool WheelUnifiedSectorInteraction::claims(QPointF widgetPoint) const
{
    if (hitAt(widgetPoint))
        return true;
    // The dismiss area is asked in canvas coordinates, which turn negative left of or above the
    // square.
    return m_dismiss && m_dismiss->takes && m_dismiss->takes(widgetPoint - m_canvasOrigin);
}

void WheelUnifiedSectorInteraction::updateHover(QPointF widgetPoint)
{
    const QPointF p = widgetPoint - m_canvasOrigin;
    // Each layer is tested by itself and told only of changes, including the change to no sector.
    // The new value is stored before the callback runs.
    auto report = [&](const Layer *l, std::optional<int> &last) {
        if (!l)
            return;
        const std::optional<int> now = l->hitGeometry.sectorIndex(l->sectorCount, p, m_canvasSize);
        if (now == last)
            return;
        last = now;
        if (l->onSectorHighlight)
            l->onSectorHighlight(now);
    };
    report(layer(LayerKind::folder), m_lastHoveredFolder);
    report(layer(LayerKind::main), m_lastHoveredMain);
}

void WheelUnifiedSectorInteraction::clearHover()
{
    if (m_lastHoveredFolder) {
        m_lastHoveredFolder.reset();
        if (m_folder && m_folder->onSectorHighlight)
            m_folder->onSectorHighlight(std::nullopt);
    }
    if (m_lastHoveredMain) {
        m_lastHoveredMain.reset();
        if (m_main.onSectorHighlight)
            m_main.onSectorHighlight(std::nullopt);
    }
}

void WheelUnifiedSectorInteraction::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF at = event->position();
    if ((event->buttons() & Qt::LeftButton) && m_pressHit && !m_dragStarted) {
        const QPointF d = at - m_pressPoint;
        // Straight-line distance from the press: a move by (2, 3) is about 3.6 and stays a click,
        // (3, 3) is about 4.2 and drags.
        if (std::hypot(d.x(), d.y()) >= dragStartDistance) {
            startDrag(at);
            // Nothing may touch the members after startDrag, as the widget can be gone by then.
            return;
        }
    }
    // Runs before the claim test, so a pointer leaving the rings still clears the highlight.
    updateHover(at);
    if (!claims(at))
        event->ignore();
}

void WheelUnifiedSectorInteraction::leaveEvent(QEvent *event)
{
    clearHover();
    QWidget::leaveEvent(event);
}

void WheelUnifiedSectorInteraction::mousePressEvent(QMouseEvent *event)
{
    const QPointF at = event->position();
    // Qt reports the second press of a quick pair as a double click and a third as a plain press
    // again, so presses are counted here by time and distance; a quick third one counts 3.
    const bool repeat = m_lastPress.isValid() && m_lastPress.elapsed() < QApplication::doubleClickInterval()
                        && std::hypot(at.x() - m_lastPressPoint.x(), at.y() - m_lastPressPoint.y()) < 6;
    m_clickCount = repeat ? m_clickCount + 1 : 1;
    m_lastPress.start();
    m_lastPressPoint = at;
    press(event, m_clickCount);
}

void WheelUnifiedSectorInteraction::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double-click event counts as at least 2, whatever the counter held.
    m_clickCount = std::max(2, m_clickCount + 1);
    m_lastPress.start();
    m_lastPressPoint = event->position();
    press(event, m_clickCount);
}

void WheelUnifiedSectorInteraction::press(QMouseEvent *event, int clickCount)
{
    const QPointF at = event->position();
    const std::optional<Hit> hit = hitAt(at);
    // Dismissal is considered only where no sector was hit, and only for the left button; other
    // presses there are passed on.
    if (!hit) {
        if (event->button() == Qt::LeftButton && m_dismiss && m_dismiss->takes
            && m_dismiss->takes(at - m_canvasOrigin)) {
            if (m_dismiss->onDismiss)
                m_dismiss->onDismiss();
            event->accept();
            return;
        }
        event->ignore();
        return;
    }
    event->accept();
    if (event->button() == Qt::RightButton) {
        showContextMenu(*hit, event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    if (clickCount < 2) {
        m_pressHit = hit;
        m_pressPoint = at;
        m_dragStarted = false;
        return;
    }
    // With the remembered press gone, moving after a double click cannot start a drag.
    m_pressHit.reset();
    m_dragStarted = false;
    const Layer *l = layer(hit->layer);
    if (l && l->onDoubleClick)
        l->onDoubleClick(hit->sector);
}

void WheelUnifiedSectorInteraction::mouseReleaseEvent(QMouseEvent *event)
{
    // While a drag runs, startDrag still owns the remembered press and clears it itself.
    if (!m_dragStarted)
        m_pressHit.reset();
    if (!claims(event->position()))
        event->ignore();
}

void WheelUnifiedSectorInteraction::startDrag(QPointF widgetPoint)
{
    Q_UNUSED(widgetPoint);
    // Copied, because the member may be reset while the drag runs.
    const Hit hit = *m_pressHit;
    const Layer *l = layer(hit.layer);
    if (!l || !l->payloadForSector || !l->previewTextForSector) {
        // Dropping the press keeps further moves from trying again on a layer that offers no drag.
        m_pressHit.reset();
        return;
    }
    m_dragStarted = true;
    const QString payloadText = l->payloadForSector(hit.sector);
    const QString preview = l->previewTextForSector(hit.sector);
    // The callback of the layer as it is when the drag ends, not as it was when it began.
    const LayerKind kind = hit.layer;

    const std::optional<DragPayload> payload = DragPayload::parse(payloadText);
    // Text that does not parse as a payload still travels, as plain text.
    QMimeData *data = payload ? DragPayload::toMimeData(*payload) : new QMimeData;
    if (!payload)
        data->setText(payloadText);
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    const QPixmap image = makeDragImage(preview, devicePixelRatioF());
    drag->setPixmap(image);
    // The hot spot is in logical pixels, so the pixmap's device size is not used; the card is
    // centred under the pointer.
    const QSizeF logical = image.deviceIndependentSize();
    drag->setHotSpot(QPoint(qRound(logical.width() / 2), qRound(logical.height() / 2)));

    QPointer<WheelUnifiedSectorInteraction> self(this);
    const Qt::DropAction result = execDrag ? execDrag(drag) : Qt::IgnoreAction;
    // The widget may have been deleted during the drag; members are off limits then.
    if (!self)
        return;
    m_dragStarted = false;
    m_pressHit.reset();
    if (result == Qt::IgnoreAction) {
        // Dragged off every target: the owner hears of it after the drag has finished.
        QTimer::singleShot(0, this, [this, kind, payloadText] {
            const Layer *current = layer(kind);
            // The folder may have closed meanwhile, in which case the main layer hears of the
            // drag's end.
            if (!current)
                current = &m_main;
            if (current->onDragEndedWithoutDrop)
                current->onDragEndedWithoutDrop(payloadText);
        });
    }
}

void WheelUnifiedSectorInteraction::showContextMenu(const Hit &hit, QPoint globalPoint)
{
    const Layer *l = layer(hit.layer);
    if (!l || !l->menuItemsForSector)
        return;
    const QList<WheelDragContextMenuItem> items = l->menuItemsForSector(hit.sector);
    if (items.isEmpty())
        return;
    QMenu *menu = makeContextMenu(items, this);
    // The menu is a child of this widget and dies with it, so it is deleted only if it outlived
    // its own loop.
    QPointer<QMenu> guard(menu);
    if (execMenu)
        execMenu(menu, globalPoint);
    if (guard)
        guard->deleteLater();
}

QMenu *WheelUnifiedSectorInteraction::makeContextMenu(const QList<WheelDragContextMenuItem> &items, QWidget *parent)
{
    auto *menu = new WheelEditorMenu(parent);
    menu->setAccessibleName(QStringLiteral("扇区菜单"));
    for (const WheelDragContextMenuItem &item : items) {
        QAction *action = menu->addAction(item.title);
        if (item.isDestructive)
            WheelEditorMenu::markDestructive(action);
        // A copy, since the list is gone by the time a deferred action runs.
        const auto run = item.action;
        QObject::connect(action, &QAction::triggered, menu, [run] {
            // Bound to the application and not to the menu, whose own deletion could otherwise
            // cancel the call.
            if (run)
                QTimer::singleShot(0, qApp, run);
        });
    }
    return menu;
}

QPixmap WheelUnifiedSectorInteraction::makeDragImage(const QString &text, double devicePixelRatio)
{
    const QFont font = WheelGeometry::systemFont(13, QFont::Medium);
    // A long label is cut at its end: the card stays a card, whatever the label holds.
    const QString shown = text.isEmpty() ? QStringLiteral("空")
                                         : QFontMetricsF(font).elidedText(WheelGeometry::shownText(text),
                                                                          Qt::ElideRight, 480);
    const QSizeF textSize = QFontMetricsF(font).size(Qt::TextSingleLine, shown);
    const QSizeF size(std::ceil(textSize.width()) + 16, std::ceil(textSize.height()) + 16);
    // Allocated in device pixels, rounded up: a logical width of 101 at ratio 1.5 needs 152. The
    // painter then works in logical units.
    QPixmap image(QSize(qCeil(size.width() * devicePixelRatio), qCeil(size.height() * devicePixelRatio)));
    image.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap's content is undefined, so the corners must be cleared.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The 1 px inset leaves room for the shadow, which sits 1 px lower.
    const QRectF card = QRectF(QPointF(0, 0), size).adjusted(1, 1, -1, -1);
    QPainterPath path;
    path.addRoundedRect(card, 8, 8);
    // A soft shadow under the card, then the card in the window's colour.
    for (int i = 3; i >= 1; --i) {
        p.fillPath(path.translated(0, 1), QColor(0, 0, 0, 12 * i));
    }
    QColor background = QApplication::palette().color(QPalette::Window);
    background.setAlphaF(0.92f);
    p.fillPath(path, background);
    p.setFont(font);
    p.setPen(QApplication::palette().color(QPalette::WindowText));
    p.drawText(QRectF((size.width() - textSize.width()) / 2, (size.height() - textSize.height()) / 2,
                      textSize.width(), textSize.height()),
               Qt::AlignCenter, shown);
    return image;
}
