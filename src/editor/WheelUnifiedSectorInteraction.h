#pragma once
// The transparent layer over the editor's wheel that turns the mouse into sector events:
// hover reports, double clicks, the right-click menu and dragging a sector away. One
// widget stands for the stacked layers of the wheel: the main ring, an open folder's ring
// above it, and, while a folder is open, the click-outside-to-close area around both.
// Points that none of them claims pass on to the widget beneath (the editor), and so do
// all drops: the layer registers for no dragged data.
//
// It knows nothing of actions or presets: it asks its owner for payloads, preview texts
// and menu items through callbacks, read at the moment of use.
#include "editor/WheelDragContextMenuItem.h"
#include "editor/WheelSectorHitGeometry.h"

#include <QElapsedTimer>
#include <QPixmap>
#include <QPointF>
#include <QWidget>

#include <functional>
#include <optional>

class QDrag;
class QMenu;

class WheelUnifiedSectorInteraction : public QWidget
{
Q_OBJECT

public:
    struct Layer
    {
        int sectorCount = 0;
        WheelSectorHitGeometry hitGeometry = WheelSectorHitGeometry::overlayInner(1);
        std::function<QString(int)> payloadForSector;
        std::function<QString(int)> previewTextForSector;
        std::function<void(int)> onDoubleClick;
        std::function<QList<WheelDragContextMenuItem>(int)> menuItemsForSector;
        std::function<void(std::optional<int>)> onSectorHighlight;
        std::function<void(const QString &)> onDragEndedWithoutDrop;
    };
    struct Dismiss
    {
        // Whether a point of the canvas (it may lie outside the square) closes the folder.
        std::function<bool(QPointF canvasPoint)> takes;
        std::function<void()> onDismiss;
    };
    enum class LayerKind { main, folder };
    struct Hit
    {
        LayerKind layer;
        int sector;
        bool operator==(const Hit &) const = default;
    };

    static constexpr double dragStartDistance = 4;

    explicit WheelUnifiedSectorInteraction(QWidget *parent = nullptr);

    // The canvas square inside this widget: its top-left corner and its side.
    void setCanvas(QPointF origin, double canvasSize);
    QPointF canvasOrigin() const { return m_canvasOrigin; }
    double canvasSize() const { return m_canvasSize; }
    void setMainLayer(Layer layer);
    void setFolderLayer(std::optional<Layer> layer);
    void setDismiss(std::optional<Dismiss> dismiss);
    bool hasFolderLayer() const { return m_folder.has_value(); }

    // The topmost sector under a point of this widget: the folder ring first.
    std::optional<Hit> hitAt(QPointF widgetPoint) const;
    // Whether the widget claims a press there (a sector, or the dismiss area).
    bool claims(QPointF widgetPoint) const;

    // The picture under the pointer while a sector is dragged: its text ("空" when empty)
    // on a rounded card.
    static QPixmap makeDragImage(const QString &text, double devicePixelRatio);
    // The menu of a sector's commands; destructive ones in red. Choosing one runs its
    // action after the menu has closed.
    static QMenu *makeContextMenu(const QList<WheelDragContextMenuItem> &items, QWidget *parent);

    // Runs a drag (blocking) and answers its result; tests replace it.
    std::function<Qt::DropAction(QDrag *)> execDrag;
    // Shows a menu at a global point (blocking); tests replace it.
    std::function<void(QMenu *, QPoint)> execMenu;

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    const Layer *layer(LayerKind kind) const;
    void updateHover(QPointF widgetPoint);
    void clearHover();
    void press(QMouseEvent *event, int clickCount);
    void startDrag(QPointF widgetPoint);
    void showContextMenu(const Hit &hit, QPoint globalPoint);

    QPointF m_canvasOrigin;
    double m_canvasSize = 0;
    Layer m_main;
    std::optional<Layer> m_folder;
    std::optional<Dismiss> m_dismiss;

    std::optional<Hit> m_pressHit;
    QPointF m_pressPoint;
    bool m_dragStarted = false;
    std::optional<int> m_lastHoveredMain;
    std::optional<int> m_lastHoveredFolder;
    QElapsedTimer m_lastPress;
    QPointF m_lastPressPoint;
    int m_clickCount = 0;
};
