/*
 * Shows one notice in a frameless, window-modal dialog with title, version line, body, update
 * status and buttons. The buttons and Escape do not close it; they emit closeRequested or
 * updateRequested and leave the decision to the receiver. Closing by the window system is reported
 * separately through dismissed. Colours are applied once at the end of construction and again on
 * each appearance change, while background and outline are painted by the dialog itself.
 */
#include "online/InAppNoticeDetailView.h"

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

InAppNoticeDetailView::InAppNoticeDetailView(const InAppNotice &notice, bool canUpdate,
                                             std::optional<QString> updateStatus, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_notice(notice)
{
    setObjectName(QStringLiteral("in-app-notice-detail"));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(notice.title);
    setAccessibleName(notice.title);
    // Width wide, or as narrow as a small screen's room needs (ui/ScreenRoom).
    setMaximumWidth(Width);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(22, 22, 22, 22);
    root->setSpacing(18);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(6);
    m_title = plainLabel(notice.title, this);
    m_title->setFont(systemFont(20, QFont::DemiBold));
    m_title->setWordWrap(true);
    m_title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    titles->addWidget(m_title);
    m_version = plainLabel(versionLine(notice), this);
    m_version->setFont(caption());
    // Depends on the notice's type and not on canUpdate: an update that cannot be installed from
    // here still shows its version, with 关闭 as the only button in the bottom row.
    m_version->setVisible(notice.isUpdate());
    titles->addWidget(m_version);
    header->addLayout(titles, 1);
    m_close = new InAppNoticeIconButton(QStringLiteral("xmark"), QStringLiteral("关闭"), this);
    header->addWidget(m_close, 0, Qt::AlignTop);
    root->addLayout(header);

    m_body = new InAppNoticeBodyText(notice.body, this);
    // The body alone has a stretch factor, so extra height goes to the text and not to the header
    // or the buttons.
    root->addWidget(m_body, 1);

    m_status = plainLabel(QString(), this);
    m_status->setFont(caption());
    m_status->setWordWrap(true);
    root->addWidget(m_status);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_update = new QPushButton(QStringLiteral("更新至最新版本"), this);
    m_update->setAccessibleName(m_update->text());
    m_update->setVisible(canUpdate);
    // Exactly one of the two buttons is the default, so Return never lands on the hidden update
    // button.
    m_update->setDefault(canUpdate);
    buttons->addWidget(m_update);
    m_dismiss = new QPushButton(notice.isUpdate() ? QStringLiteral("关闭") : QStringLiteral("我已知晓"), this);
    m_dismiss->setAccessibleName(m_dismiss->text());
    m_dismiss->setDefault(!canUpdate);
    buttons->addWidget(m_dismiss);
    root->addLayout(buttons);

    connect(m_close, &QAbstractButton::clicked, this, &InAppNoticeDetailView::closeRequested);
    connect(m_dismiss, &QPushButton::clicked, this, &InAppNoticeDetailView::closeRequested);
    connect(m_update, &QPushButton::clicked, this, &InAppNoticeDetailView::updateRequested);
    connect(&AppearanceSettingsStore::shared(), &AppearanceSettingsStore::appearanceSettingsDidChange,
            this, &InAppNoticeDetailView::applyColours);

    // Both calls use the labels and buttons made above, so they have to stay at the end.
    setUpdateStatus(updateStatus);
    applyColours();
}

QString InAppNoticeDetailView::versionLine(const InAppNotice &notice)
{
    // Version 2.1 with build 305 gives "v2.1 · build 305"; without a build it is "v2.1", and
    // without a version "未知版本 · build 305".
    QString line = notice.targetVersion.isEmpty() ? QStringLiteral("未知版本")
                                                  : QStringLiteral("v") + notice.targetVersion;
    if (!notice.targetBuild.isEmpty())
        line += QStringLiteral(" · build ") + notice.targetBuild;
    return line;
}

void InAppNoticeDetailView::setUpdateStatus(const std::optional<QString> &status)
{
    m_status->setText(status.value_or(QString()));
    // None hides the label, which then takes no room in the layout; an empty string that is set
    // still keeps its row.
    m_status->setVisible(status.has_value());
}

void InAppNoticeDetailView::applyColours()
{
    const bool dark = isDark();
    // The dialog's palette reaches the title by inheritance; the version and status lines then get
    // their own dimmer colour.
    setTextColour(this, primaryText(dark));
    setTextColour(m_version, secondaryText(dark));
    setTextColour(m_status, secondaryText(dark));
    styleButton(m_update, true, dark);
    styleButton(m_dismiss, false, dark);
    update();
}

void InAppNoticeDetailView::closeQuietly()
{
    // Set before close(), because closeEvent runs inside that call and reads it.
    m_quiet = true;
    close();
}

void InAppNoticeDetailView::keyPressEvent(QKeyEvent *event)
{
    // Not passed on to QDialog, whose own Escape handling would reject and hide the dialog before
    // the receiver has decided.
    if (event->key() == Qt::Key_Escape) {
        emit closeRequested();   // Escape is the dismiss button's key
        return;
    }
    QDialog::keyPressEvent(event);
}

void InAppNoticeDetailView::closeEvent(QCloseEvent *event)
{
    QDialog::closeEvent(event);
    // spontaneous() is true only for a close that came from the window system. A close() from code
    // stays silent, as does a close that was refused; the base class runs first because it may
    // ignore the event.
    if (!m_quiet && event->isAccepted() && event->spontaneous())
        emit dismissed();
}

void InAppNoticeDetailView::showEvent(QShowEvent *event)
{
    // Focus goes to the update button when it is offered, else to the dismiss button. isVisibleTo
    // asks about the button's own hidden state within the dialog, whether or not the dialog is on
    // screen yet.
    QDialog::showEvent(event);
    (m_update->isVisibleTo(this) ? m_update : m_dismiss)->setFocus(Qt::OtherFocusReason);
    if (QWidget *host = parentWidget() ? parentWidget()->window() : nullptr) {
        adjustSize();
        // Takes the height the content asks for, but never opens lower than OpeningHeight.
        resize(Width, std::max(height(), OpeningHeight));
        const QRect frame = host->geometry();
        // A dialog 500 wide over a host 1000 wide at x 100 opens at x 350. The vertical offset is
        // held at 0, so a dialog taller than its host starts at the host's top edge and not above
        // it.
        move(frame.x() + (frame.width() - width()) / 2,
             frame.y() + std::max(0, (frame.height() - height()) / 2));
    }
}

void InAppNoticeDetailView::paintEvent(QPaintEvent *)
{
    const bool dark = isDark();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Fills the whole rectangle, corners included; the rounded path is only an outline drawn on
    // top.
    p.fillRect(rect(), windowBackground(dark));
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    p.setPen(QPen(dark ? QColor(255, 255, 255, 40) : QColor(0, 0, 0, 40), 1));
    p.drawPath(path);
}
