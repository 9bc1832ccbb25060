#pragma once
// A draggable row of the monitor and Apple Shortcuts lists: a tinted symbol, a title (and
// for monitors a second line), a blue hover fill on a rounded plate. Dragging it carries
// its payload; it changes nothing itself.
#include "settings/DragPayload.h"

#include <QColor>
#include <QWidget>

class QLabel;
class QVariantAnimation;

class LibraryItemRow : public QWidget
{
Q_OBJECT
public:
    // `symbolColour` gives the symbol's tint for the scheme (true = dark).
    LibraryItemRow(const QString &symbolName, QColor (*symbolColour)(bool dark), const QString &title,
                   const QString &subtitle, int titleMaxLines, const DragPayload &payload,
                   const QString &previewText, QWidget *parent = nullptr);

    const DragPayload &payload() const { return m_payload; }
    bool isHovered() const { return m_hovered; }
    // The title as its label shows it (its lines, a long one cut with "…"), and what a
    // screen reader reads of the row: that and the second line as it shows.
    QString shownTitle() const;
    QString shownName() const;
    // The picture a drag of the row shows under the pointer.
    QPixmap dragPicture(qreal devicePixelRatio) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void setHovered(bool hovered);
    void applyColours();

    QString m_symbolName;
    QColor (*m_symbolColour)(bool dark);
    QLabel *m_symbol;
    QLabel *m_title;
    QLabel *m_subtitle = nullptr;
    DragPayload m_payload;
    QString m_previewText;
    bool m_hovered = false;
    QPoint m_pressPos;
    bool m_pressed = false;
    bool m_inPaletteChange = false;
    // The hover fill fades in and out over 0.12 s (ease-out); 0 = clear, 1 = full.
    qreal m_hoverLevel = 0;
    QVariantAnimation *m_hoverAnimation;
};
