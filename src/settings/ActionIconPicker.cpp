#include "settings/ActionIconPicker.h"

#include "model/ActionItem.h"
#include "settings/SettingsDesign.h"
#include "ui/FocusRing.h"
#include "ui/WheelSymbolIcon.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <functional>

namespace {

class IconCell : public QAbstractButton
{
public:
    // `onMove` moves the selection by a step through the list (arrow keys).
    IconCell(const QString &name, std::function<void(int)> onMove, QWidget *parent)
        : QAbstractButton(parent)
        , m_name(name)
        , m_onMove(std::move(onMove))
    {
        setCheckable(true);
        // The 32-point face with room around it for the focus ring, which must not cover
        // the selection's border.
        const int side = ActionIconPicker::cellSize + 2 * ringRoom;
        setFixedSize(side, side);
        // Called what it shows, never by the symbol name stored for it.
        const QString spoken = WheelSymbolIcon::spokenName(name);
        setToolTip(spoken);
        setAccessibleName(spoken);
        // One stop for the grid: the picker gives Tab to the selected cell alone.
        setFocusPolicy(Qt::ClickFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ColorScheme scheme = SettingsDesign::schemeOf(this);
        const QColor accent = SettingsDesign::systemAccent(scheme);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF face = QRectF(rect()).adjusted(ringRoom, ringRoom, -ringRoom, -ringRoom);
        QPainterPath plate;
        plate.addRoundedRect(face, 6, 6);
        QColor fill = isChecked() ? accent : SettingsDesign::secondary(scheme);
        fill.setAlphaF(isChecked() ? 0.18f : 0.08f);
        p.fillPath(plate, fill);
        if (isChecked()) {
            p.setPen(QPen(accent, 2));
            p.drawRoundedRect(face.adjusted(1, 1, -1, -1), 5, 5);
        }
        // The focus ring round the face, outside the selection's border.
        if (FocusRing::isShown(this))
            FocusRing::paint(p, QRectF(rect()), 6 + ringRoom, FocusRing::colour(scheme));
        const int s = 16;
        p.drawPixmap(QPoint((width() - s) / 2, (height() - s) / 2),
                     WheelSymbolIcon::pixmap(m_name, s, SettingsDesign::primary(scheme), devicePixelRatioF()));
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        int step = 0;
        switch (event->key()) {
        case Qt::Key_Left: step = -1; break;
        case Qt::Key_Right: step = 1; break;
        case Qt::Key_Up: step = -ActionIconPicker::columns; break;
        case Qt::Key_Down: step = ActionIconPicker::columns; break;
        default: QAbstractButton::keyPressEvent(event); return;
        }
        m_onMove(step);
    }

private:
    static constexpr int ringRoom = int(FocusRing::width);
    QString m_name;
    std::function<void(int)> m_onMove;
};

} // namespace

ActionIconPicker::ActionIconPicker(QWidget *parent)
    : QWidget(parent)
    , m_scroll(new QScrollArea(this))
    , m_group(new QButtonGroup(this))
{
    setAccessibleName(QStringLiteral("图标"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *caption = new QLabel(QStringLiteral("图标"), this);
    caption->setFont(SettingsDesign::subheadlineFont());
    caption->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(caption);

    auto *grid = new QWidget;
    auto *gridLayout = new QGridLayout(grid);
    // The faces keep their places: each cell reaches 2 points beyond its face (the focus
    // ring's room), filling its 36-point column and taking that much from the rows' gaps.
    const int ringRoom = int(FocusRing::width);
    const int vpad = int(SettingsDesign::iconGridVerticalPadding) - ringRoom;
    gridLayout->setContentsMargins(0, vpad, 0, vpad);
    gridLayout->setHorizontalSpacing(spacing);
    gridLayout->setVerticalSpacing(spacing - 2 * ringRoom);
    const QList<QString> &names = ActionItem::iconChoices();
    for (qsizetype i = 0; i < names.size(); ++i) {
        const auto move = [this, i](int step) {
            const qsizetype next = i + step;
            const QList<QString> &all = ActionItem::iconChoices();
            if (next < 0 || next >= all.size())
                return;
            setSelection(all.at(next));
            Q_EMIT selectionChanged(all.at(next));
            m_cells.at(next)->setFocus(Qt::TabFocusReason);
        };
        auto *cell = new IconCell(names.at(i), move, grid);
        gridLayout->addWidget(cell, int(i / columns), int(i % columns), Qt::AlignCenter);
        gridLayout->setColumnMinimumWidth(int(i % columns), columnWidth);
        m_group->addButton(cell);
        m_cells.append(cell);
        const QString name = names.at(i);
        connect(cell, &QAbstractButton::clicked, this, [this, name] {
            setSelection(name);
            Q_EMIT selectionChanged(name);
        });
    }
    // Centre the grid in the area's width.
    auto *centred = new QWidget;
    auto *centring = new QHBoxLayout(centred);
    centring->setContentsMargins(0, 0, 0, 0);
    centring->addStretch(1);
    centring->addWidget(grid);
    centring->addStretch(1);

    m_scroll->setWidget(centred);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFixedHeight(gridAreaHeight());
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->setFrameShape(QFrame::StyledPanel);
    // The area scrolls to the cell that has the focus; it is no stop of its own.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setAccessibleName(QStringLiteral("图标列表"));
    layout->addWidget(m_scroll);
    setSelection(m_selection);
}

QAbstractButton *ActionIconPicker::cell(const QString &symbolName) const
{
    const qsizetype i = ActionItem::iconChoices().indexOf(symbolName);
    return i >= 0 ? m_cells.value(i) : nullptr;
}

void ActionIconPicker::setSelection(const QString &symbolName)
{
    m_selection = symbolName;
    m_group->setExclusive(false);
    const QList<QString> &names = ActionItem::iconChoices();
    for (qsizetype i = 0; i < m_cells.size(); ++i)
        m_cells.at(i)->setChecked(names.value(i) == symbolName);
    m_group->setExclusive(true);
    // Tab reaches the grid at its selected cell (the first one while none is), and arrow
    // keys move from there: the grid is one stop, not 56.
    QAbstractButton *stop = cell(symbolName);
    for (QAbstractButton *c : m_cells)
        c->setFocusPolicy(c == (stop ? stop : m_cells.value(0)) ? Qt::StrongFocus : Qt::ClickFocus);
    if (stop)
        m_scroll->ensureWidgetVisible(stop, 0, 8);
}
