#include "online/InAppNoticePromptView.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/AppearanceSettingsStore.h"
#include "online/InAppNoticeBodyText.h"
#include "online/InAppNoticeDesign.h"
#include "online/InAppNoticeIconButton.h"

using namespace InAppNoticeDesign;

InAppNoticePromptView::InAppNoticePromptView(const InAppNotice &notice, bool canUpdate,
                                             std::optional<QString> updateStatus, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_notice(notice)
    , m_canUpdate(canUpdate)
{
    setObjectName(QStringLiteral("in-app-notice-prompt"));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(notice.title);
    setAccessibleName((notice.isUpdate() ? QStringLiteral("版本更新：") : QStringLiteral("站内信：")) + notice.title);
    // Width wide, or as narrow as a small screen's room needs (ui/ScreenRoom).
    setMaximumWidth(Width);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(24, 24, 24, 24);
    root->setSpacing(18);

    // Header: kind label and title, flexible space, close button.
    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(6);
    auto *kindRow = new QHBoxLayout;
    kindRow->setSpacing(4);
    m_kindIcon = new QLabel(this);
    m_kind = plainLabel(notice.isUpdate() ? QStringLiteral("版本更新") : QStringLiteral("站内信"), this);
    m_kind->setFont(caption(QFont::DemiBold));
    kindRow->addWidget(m_kindIcon);
    kindRow->addWidget(m_kind);
    kindRow->addStretch();
    titles->addLayout(kindRow);
    m_title = plainLabel(notice.title, this);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setFont(systemFont(21, QFont::DemiBold));
    m_title->setWordWrap(true);
    m_title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    titles->addWidget(m_title);
    header->addLayout(titles, 1);
    m_close = new InAppNoticeIconButton(QStringLiteral("xmark"), QStringLiteral("关闭"), this);
    header->addWidget(m_close, 0, Qt::AlignTop);
    root->addLayout(header);

    m_body = new InAppNoticeBodyText(notice.body, this);
    root->addWidget(m_body);

    m_status = plainLabel(QString(), this);
    m_status->setFont(caption());
    m_status->setWordWrap(true);
    root->addWidget(m_status);

    auto *buttons = new QHBoxLayout;
    if (notice.isUpdate()) {
        m_ignore = new QPushButton(QStringLiteral("忽略此版本"), this);
        m_ignore->setAccessibleName(m_ignore->text());
        m_ignore->setAutoDefault(false);
        buttons->addWidget(m_ignore);
        connect(m_ignore, &QPushButton::clicked, this, &InAppNoticePromptView::ignoreRequested);
    }
    buttons->addStretch();
    m_update = new QPushButton(QStringLiteral("更新至最新版本"), this);
    m_update->setAccessibleName(m_update->text());
    m_acknowledge = new QPushButton(QStringLiteral("我已知晓"), this);
    m_acknowledge->setAccessibleName(m_acknowledge->text());
    buttons->addWidget(m_update);
    buttons->addWidget(m_acknowledge);
    root->addLayout(buttons);

    connect(m_close, &QAbstractButton::clicked, this, [this] {
        if (m_notice.isUpdate())
            emit dismissRequested();
        else
            emit acknowledgeRequested();
    });
    connect(m_update, &QPushButton::clicked, this, [this] {
        // The sheet closes first, then the check starts.
        emit dismissRequested();
        emit updateRequested();
    });
    connect(m_acknowledge, &QPushButton::clicked, this, &InAppNoticePromptView::acknowledgeRequested);
    connect(m_body, &InAppNoticeBodyText::contentHeightChanged, this, &InAppNoticePromptView::fitBody);

    setCanUpdate(canUpdate);
    setUpdateStatus(updateStatus);
    applyColours();
    fitBody();
    connect(&AppearanceSettingsStore::shared(), &AppearanceSettingsStore::appearanceSettingsDidChange,
            this, &InAppNoticePromptView::applyColours);
}

void InAppNoticePromptView::setCanUpdate(bool canUpdate)
{
    m_canUpdate = canUpdate;
    m_update->setVisible(canUpdate);
    m_acknowledge->setVisible(!canUpdate);
    QPushButton *prominent = canUpdate ? m_update : m_acknowledge;
    prominent->setDefault(true);
    applyColours();
}

void InAppNoticePromptView::setUpdateStatus(const std::optional<QString> &status)
{
    m_status->setText(status.value_or(QString()));
    m_status->setVisible(status.has_value());
}

void InAppNoticePromptView::fitBody()
{
    // At least 170 and at most 260 high: short texts leave room, long ones scroll. Lower
    // where the screen has no room for it (ScreenRoom makes the prompt smaller).
    const int height = std::clamp(m_body->contentHeight(), 170, 260);
    m_body->setPreferredHeight(height);
    m_body->setMaximumHeight(height);
}

void InAppNoticePromptView::applyColours()
{
    const bool dark = isDark();
    setTextColour(this, primaryText(dark));
    setTextColour(m_kind, accent(dark));
    setTextColour(m_status, secondaryText(dark));
    const double dpr = devicePixelRatioF();
    styleButton(m_update, true, dark);
    styleButton(m_acknowledge, true, dark);
    if (m_ignore)
        styleButton(m_ignore, false, dark);
    m_kindIcon->setPixmap(symbol(m_notice.isUpdate() ? QStringLiteral("arrow.down.app.fill")
                                                     : QStringLiteral("envelope.fill"),
                                 12, accent(dark), dpr));
    update();
}

void InAppNoticePromptView::closeQuietly()
{
    m_quiet = true;
    close();
}

void InAppNoticePromptView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        emit dismissRequested();
        return;
    }
    QDialog::keyPressEvent(event);
}

void InAppNoticePromptView::closeEvent(QCloseEvent *event)
{
    if (!m_quiet && event->spontaneous()) {
        // Closed from the window's frame: that is a dismissal, and the store closes the
        // sheet through the dismissal rule.
        event->ignore();
        emit dismissRequested();
        return;
    }
    // The program closing its windows as it quits: no dismissal, nothing recorded, and
    // never a refusal that would keep the program from quitting.
    QDialog::closeEvent(event);
}

void InAppNoticePromptView::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    placeOverParent();
    // Return and Space act on the prominent button, as on the sheet's default button.
    (m_canUpdate ? m_update : m_acknowledge)->setFocus(Qt::OtherFocusReason);
}

void InAppNoticePromptView::placeOverParent()
{
    QWidget *host = parentWidget() ? parentWidget()->window() : nullptr;
    if (!host)
        return;
    // As tall as its content, its body 170 to 260 (adjustSize() would stop at two thirds of
    // the screen); ScreenRoom makes it smaller where the screen has less room.
    resize(Width, heightForWidth(Width));
    const QRect frame = host->geometry();
    // Like a sheet: centred across the window, hanging from the top of its content.
    const int x = frame.x() + (frame.width() - width()) / 2;
    const int y = frame.y() + std::max(0, std::min(48, (frame.height() - height()) / 2));
    move(x, y);
}

void InAppNoticePromptView::paintEvent(QPaintEvent *)
{
    const bool dark = isDark();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    p.fillRect(rect(), windowBackground(dark));
    p.setPen(QPen(dark ? QColor(255, 255, 255, 40) : QColor(0, 0, 0, 40), 1));
    p.drawPath(path);
}
