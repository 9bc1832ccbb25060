/*
 * Builds a fixed-width sheet with one clickable row for each entry of kinds(), and a cancel button
 * below. The constructor appends to m_rows in the order of kinds(), and kindButton() relies on the
 * two lists sharing their indexes. A click on a row runs selectType(), which emits typeSelected
 * and then dismissRequested, while the cancel button emits only dismissRequested. The sheet does
 * not close itself; that is left to whoever listens.
 */
#include "settings/AddActionTypeSheet.h"

#include "settings/ActionTypePresentation.h"
#include "settings/SettingsDesign.h"
#include "ui/FocusRing.h"
#include "ui/RoomScrollArea.h"
#include "ui/TabChain.h"
#include "ui/WheelSymbolIcon.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A whole padded row is the clickable area: symbol (28 wide), title over description.
class KindRow : public QAbstractButton
{
public:
    KindRow(const AddActionTypeSheet::Kind &kind, QWidget *parent)
        : QAbstractButton(parent)
        , m_kind(kind)
    {
        const QString title = ActionTypePresentation::title(kind.type);
        setText(title);
        setAccessibleName(title);
        setAccessibleDescription(kind.description);
        setFocusPolicy(Qt::StrongFocus);
        // Makes Qt repaint the row when the pointer enters or leaves, which paintEvent() needs
        // because its fill depends on underMouse().
        setAttribute(Qt::WA_Hover);
        const int titleHeight = QFontMetrics(SettingsDesign::headlineFont()).height();
        const int captionHeight = QFontMetrics(SettingsDesign::captionFont()).height();
        setFixedHeight(qMax(28, titleHeight + 2 + captionHeight) + 24);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Return chooses the focused kind, as it presses a focused button of a dialog
        // (and never reaches "取消", the dialog's other button).
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            && !(event->modifiers() & ~Qt::KeypadModifier)) {
            // Enter on the keypad carries KeypadModifier, so that one is masked out of the test.
            // Return with Ctrl, Shift or another modifier goes on to the base class.
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        const ColorScheme scheme = SettingsDesign::schemeOf(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath plate;
        plate.addRoundedRect(QRectF(rect()), 10, 10);
        QColor fill = SettingsDesign::secondary(scheme);
        // Pressed is tested before hover, since the pointer is usually over a row that is being
        // pressed and the stronger fill has to win.
        fill.setAlphaF(isDown() ? 0.16f : (underMouse() ? 0.12f : 0.08f));
        p.fillPath(plate, fill);
        if (FocusRing::isShown(this))
            FocusRing::paint(p, QRectF(rect()), 10, FocusRing::colour(scheme));
        const int symbol = 20;
        // Centres the 20 px symbol in the 28 px column that begins at 12, so it is drawn at x = 12
        // + 4 = 16.
        p.drawPixmap(QPoint(12 + (28 - symbol) / 2, (height() - symbol) / 2),
                     WheelSymbolIcon::pixmap(m_kind.symbol, symbol, SettingsDesign::primary(scheme),
                                             devicePixelRatioF()));
        const QFont tf = SettingsDesign::headlineFont();
        const QFont cf = SettingsDesign::captionFont();
        const int th = QFontMetrics(tf).height();
        const int ch = QFontMetrics(cf).height();
        const int x = 12 + 28 + 12;
        // Centres the title, the gap and the description as one block. With lines of 17 and 14 in
        // a row 57 high, y starts at (57 - 17 - 2 - 14) / 2 = 12.
        int y = (height() - th - 2 - ch) / 2;
        p.setFont(tf);
        p.setPen(SettingsDesign::primary(scheme));
        p.drawText(QRect(x, y, width() - x - 12, th), Qt::AlignLeft | Qt::AlignVCenter, text());
        y += th + 2;
        p.setFont(cf);
        p.setPen(SettingsDesign::secondary(scheme));
        p.drawText(QRect(x, y, width() - x - 12, ch), Qt::AlignLeft | Qt::AlignVCenter, m_kind.description);
    }

private:
    AddActionTypeSheet::Kind m_kind;
};

} // namespace

// The list is built on the first call and lives until the program ends, so the returned reference
// and its entries stay valid. A new entry gets its row and its click handler from the
// constructor's loop.
const QList<AddActionTypeSheet::Kind> &AddActionTypeSheet::kinds()
{
    static const QList<Kind> list = {
        {ActionType::shortcut, QStringLiteral("command"), QStringLiteral("模拟 Ctrl+C、Ctrl+V 等按键")},
        {ActionType::text, QStringLiteral("text.bubble"), QStringLiteral("输入预设短语或长文本")},
        {ActionType::stickyNote, QStringLiteral("note.text"), QStringLiteral("悬停轮盘时弹出便签预览")},
        {ActionType::openApp, QStringLiteral("arrow.up.forward.app"), QStringLiteral("打开 App、文件夹或文件")},
        {ActionType::shellScript, QStringLiteral("terminal"), QStringLiteral("运行 Shell 脚本")},
    };
    return list;
}

AddActionTypeSheet::AddActionTypeSheet(QWidget *parent)
    : QWidget(parent)
    , m_cancel(new QPushButton(QStringLiteral("取消"), this))
{
    setFixedWidth(380);
    setWindowTitle(QStringLiteral("添加动作"));
    setAccessibleName(QStringLiteral("添加动作"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(20);
    auto *title = new QLabel(QStringLiteral("添加动作"), this);
    title->setFont(SettingsDesign::headlineFont());
    auto *subtitle = new QLabel(QStringLiteral("选择要添加的动作类型"), this);
    subtitle->setFont(SettingsDesign::subheadlineFont());
    subtitle->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(title);
    layout->addWidget(subtitle);

    // The kinds scroll where the screen has too little room for them all.
    auto *list = new QWidget(this);
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);
    for (const Kind &kind : kinds()) {
        auto *row = new KindRow(kind, list);
        // The lambda runs long after this loop, so it captures its own copy of the type.
        const ActionType type = kind.type;
        connect(row, &QAbstractButton::clicked, this, [this, type] { selectType(type); });
        rows->addWidget(row);
        m_rows.append(row);
    }
    layout->addWidget(new RoomScrollArea(list, this));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel->setAccessibleName(QStringLiteral("取消"));
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &AddActionTypeSheet::dismissRequested);
    // "取消" was made first (the rows follow it in Qt's chain): Tab goes down the kinds,
    // then to "取消".
    QList<QWidget *> order(m_rows.cbegin(), m_rows.cend());
    order << m_cancel;
    TabChain::setOrder(order);
}

// The position found in kinds() is also the position in m_rows. A type that is not offered, such
// as monitor, gives null.
QAbstractButton *AddActionTypeSheet::kindButton(ActionType type) const
{
    for (qsizetype i = 0; i < kinds().size(); ++i) {
        if (kinds().at(i).type == type)
            return m_rows.at(i);
    }
    return nullptr;
}

void AddActionTypeSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The sheet opens on its first kind (the dialog would give the focus to "取消", its
    // only push button, a Space away from closing it).
    QWidget *focus = window()->focusWidget();
    // Focus that is already inside the sheet stays where it is, so showing the sheet again does
    // not throw the user back to the first row.
    if (!m_rows.isEmpty() && (!focus || !isAncestorOf(focus)))
        m_rows.first()->setFocus(Qt::OtherFocusReason);
}

// Listeners learn the type before they are asked to close the sheet. The sheet must outlive the
// first signal, because the second is emitted on the same object.
void AddActionTypeSheet::selectType(ActionType type)
{
    Q_EMIT typeSelected(type);
    Q_EMIT dismissRequested();
}
