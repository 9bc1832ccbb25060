#pragma once
#include <QDialog>
#include <QString>

#include <optional>

#include "online/InAppNotice.h"

class QLabel;
class QPushButton;
class InAppNoticeBodyText;
class InAppNoticeIconButton;

// The detail sheet of the notice window (window-modal, 520 wide, at least 360 high where
// the screen has room; ScreenRoom fits it to a smaller one, its body scrolling):
// title, the version line of an update, the body, the update status, and the buttons.
// Its close button, its "关闭" / "我已知晓" button and Escape ask to close it as read
// (closeRequested); "更新至最新版本" asks for the update (updateRequested); closing it any
// other way only closes it (dismissed).
class InAppNoticeDetailView : public QDialog
{
    Q_OBJECT
public:
    InAppNoticeDetailView(const InAppNotice &notice, bool canUpdate, std::optional<QString> updateStatus,
                          QWidget *parent = nullptr);

    const InAppNotice &notice() const { return m_notice; }
    void setUpdateStatus(const std::optional<QString> &status);
    void closeQuietly();

    // "v" and the target version (or "未知版本"), then " · build " and the build if any.
    static QString versionLine(const InAppNotice &notice);

    QLabel *titleLabel() const { return m_title; }
    QLabel *versionLabel() const { return m_version; }
    QLabel *statusLabel() const { return m_status; }
    QPushButton *updateButton() const { return m_update; }
    QPushButton *dismissButton() const { return m_dismiss; }
    InAppNoticeIconButton *closeButton() const { return m_close; }
    InAppNoticeBodyText *bodyText() const { return m_body; }

    static constexpr int Width = 520;
    static constexpr int OpeningHeight = 360;
    // Width wide where the screen has room (narrower where not, down to what its layout needs).
    QSize sizeHint() const override { return QSize(Width, QDialog::sizeHint().height()); }

signals:
    void closeRequested();
    void updateRequested();
    void dismissed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void applyColours();

    InAppNotice m_notice;
    bool m_quiet = false;
    QLabel *m_title = nullptr;
    QLabel *m_version = nullptr;
    QLabel *m_status = nullptr;
    InAppNoticeBodyText *m_body = nullptr;
    InAppNoticeIconButton *m_close = nullptr;
    QPushButton *m_update = nullptr;
    QPushButton *m_dismiss = nullptr;
};
