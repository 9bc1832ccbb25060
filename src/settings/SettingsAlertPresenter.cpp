/*
 * Shows one message box at a time for the pending states of the guard and the view model. Their
 * change signals queue refresh(), which compares the kind wanted with the kind shown, then keeps,
 * closes or opens a box. When a box finishes, answered() passes the answer to the guard or the
 * model and queues another refresh(), so that a further pending state gets its turn. What is
 * pending is asked for anew each time; only the current box, its kind and the answering flag are
 * held here.
 */
#include "settings/SettingsAlertPresenter.h"

#include "actions/RunningShellWheelGuard.h"
#include "settings/SettingsViewModel.h"
#include "ui/AlertLayout.h"
#include "wheel/WheelGeometry.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

SettingsAlertPresenter::SettingsAlertPresenter(SettingsViewModel &model, QWidget *window)
    : QObject(window), m_model(model), m_window(window)
{
    auto later = [this] {
        // After the change that raised it has finished (a command may clear and set in turn).
        QTimer::singleShot(0, this, &SettingsAlertPresenter::refresh);
    };
    connect(&m_model.guard(), &RunningShellWheelGuard::pendingChanged, this, later);
    connect(&m_model, &SettingsViewModel::profilePendingDeletionChanged, this, later);
    connect(&m_model, &SettingsViewModel::wheelIOAlertChanged, this, later);
    connect(&m_model, &SettingsViewModel::storageAlertChanged, this, later);
}

void SettingsAlertPresenter::windowShown()
{
    // refresh() opens nothing while the window is hidden, so a state that became pending before
    // now is picked up here.
    QTimer::singleShot(0, this, &SettingsAlertPresenter::refresh);
}

// The order of the tests is the order of urgency. With both a pending apply and a storage message,
// the result is stopRunning, and the storage alert comes up once the first state is gone.
SettingsAlertPresenter::Kind SettingsAlertPresenter::wantedKind() const
{
    const RunningShellWheelGuard &guard = m_model.guard();
    if (guard.hasPendingApply())
        return Kind::stopRunning;
    if (guard.hasPendingFolderApply())
        return Kind::deleteFolder;
    if (m_model.profilePendingDeletion())
        return Kind::deleteProfile;
    if (m_model.showingWheelIOAlert())
        return Kind::wheelIO;
    if (m_model.storageAlertMessage())
        return Kind::storage;
    return Kind::none;
}

void SettingsAlertPresenter::refresh()
{
    // Handling an answer changes the very state that refresh() reads. A refresh that arrives
    // meanwhile is dropped, and answered() queues a new one at its end.
    if (m_answering)
        return;
    const Kind wanted = wantedKind();
    if (m_box) {
        if (m_kind == wanted) {
            // The storage alert lists a problem that came while it was up.
            const QString listed = m_model.storageAlertMessage().value_or(QString());
            if (wanted == Kind::storage && AlertLayout::informativeText(*m_box) != listed)
                AlertLayout::setInformativeText(*m_box, listed);
            return;
        }
        // Its state went away (or a more urgent one came): close it without an answer.
        QMessageBox *box = m_box;
        m_box = nullptr;
        // Closing a box also emits finished(). Were the connection still there, the close would
        // reach answered() as a refusal and cancel a pending state the user never decided on.
        box->disconnect(this);
        box->close();
        box->deleteLater();
    }
    // Nothing is lost by returning here for a hidden window: the state stays pending, and
    // windowShown() brings the next refresh.
    if (wanted == Kind::none || !m_window || !m_window->isVisible())
        return;
    present(wanted);
}

void SettingsAlertPresenter::present(Kind kind)
{
    auto *box = new QMessageBox(m_window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    // Labels and profile names go into the text, and plain text keeps any markup in them from
    // being interpreted.
    box->setTextFormat(Qt::PlainText);
    QString title;
    QString message;
    QString confirm;
    const RunningShellWheelGuard &guard = m_model.guard();
    switch (kind) {
    case Kind::stopRunning:
        title = RunningShellWheelGuard::stopConfirmationTitle();
        // Without a label the message stays empty, and the title alone asks the question.
        if (guard.pendingLabel())
            message = RunningShellWheelGuard::stopConfirmationMessage(WheelGeometry::shownText(*guard.pendingLabel()));
        confirm = QStringLiteral("停止并继续");
        AlertLayout::setIcon(*box, QMessageBox::Warning);
        break;
    case Kind::deleteFolder:
        title = RunningShellWheelGuard::folderConfirmationTitle();
        if (guard.pendingFolderLabel())
            message = RunningShellWheelGuard::folderConfirmationMessage(WheelGeometry::shownText(*guard.pendingFolderLabel()));
        confirm = QStringLiteral("删除");
        AlertLayout::setIcon(*box, QMessageBox::Warning);
        break;
    case Kind::deleteProfile:
        title = QStringLiteral("删除应用配置？");
        // The dereference relies on refresh() having just chosen this kind, which wantedKind()
        // gives only while a profile is pending deletion. Calling present() with this kind at
        // another time would break that.
        message = QStringLiteral("将删除「") + WheelGeometry::shownText(m_model.profilePendingDeletion()->displayName)
            + QStringLiteral("」的独立轮盘配置，此操作不可恢复。");
        confirm = QStringLiteral("删除");
        AlertLayout::setIcon(*box, QMessageBox::Warning);
        break;
    case Kind::wheelIO:
        title = QStringLiteral("轮盘配置");
        message = m_model.wheelIOAlertMessage().value_or(QString());
        AlertLayout::setIcon(*box, QMessageBox::Information);
        break;
    case Kind::storage:
        title = QStringLiteral("配置存储");
        message = m_model.storageAlertMessage().value_or(QString());
        AlertLayout::setIcon(*box, QMessageBox::Warning);
        break;
    case Kind::none:
        delete box;
        return;
    }
    box->setWindowTitle(title);
    box->setText(title);
    AlertLayout::setInformativeText(*box, message);
    box->setAccessibleName(title);

    QPushButton *confirmButton = nullptr;
    // The wheelIO and storage kinds leave this text empty: they only inform, so they get a single
    // OK button and no destructive one.
    if (!confirm.isEmpty()) {
        confirmButton = box->addButton(confirm, QMessageBox::DestructiveRole);
        confirmButton->setAccessibleName(confirm);
        confirmButton->setObjectName(QStringLiteral("alertConfirm"));
        // A destructive answer is never the default: Return does not delete.
        confirmButton->setAutoDefault(false);
        confirmButton->setDefault(false);
        QPalette p = confirmButton->palette();
        p.setColor(QPalette::ButtonText, QColor(255, 59, 48));
        confirmButton->setPalette(p);
    }
    QPushButton *cancelButton = nullptr;
    if (confirm.isEmpty()) {
        cancelButton = addOkButton(*box);
    } else {
        cancelButton = box->addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
        cancelButton->setAccessibleName(QStringLiteral("取消"));
        // Escape and Return both lead to the cancel button, so that a stray key leaves things as
        // they are.
        box->setEscapeButton(cancelButton);
        box->setDefaultButton(cancelButton);
    }
    // An alert with a single button gives its OK button this object name too.
    cancelButton->setObjectName(QStringLiteral("alertCancel"));

    m_box = box;
    m_kind = kind;
    connect(box, &QMessageBox::finished, this, [this, box, kind, confirmButton] {
        // Only a click on the confirm button counts as a yes. Escape, closing the box and the OK
        // button all give false.
        const bool confirmed = confirmButton && box->clickedButton() == confirmButton;
        // Cleared before the answer is handled, so that currentAlert() no longer gives the
        // finished box. The comparison spares a different box that may have taken its place.
        if (m_box == box)
            m_box = nullptr;
        answered(kind, confirmed);
    });
    // open() returns at once, unlike exec(), so the answer arrives later through finished().
    box->open();
}

void SettingsAlertPresenter::answered(Kind kind, bool confirmed)
{
    m_answering = true;
    RunningShellWheelGuard &guard = m_model.guard();
    switch (kind) {
    case Kind::stopRunning:
        confirmed ? guard.confirmPendingChange() : guard.clearPending();
        break;
    case Kind::deleteFolder:
        confirmed ? guard.confirmFolderChange() : guard.clearFolderPending();
        break;
    case Kind::deleteProfile:
        confirmed ? m_model.confirmRemoveProfile() : m_model.cancelRemoveProfile();
        break;
    case Kind::wheelIO:
        m_model.dismissWheelIOAlert();
        break;
    case Kind::storage:
        m_model.dismissStorageAlert();
        break;
    case Kind::none:
        break;
    }
    m_answering = false;
    // Queued rather than called, so that the finished box is done with its signal before the next
    // one opens.
    QTimer::singleShot(0, this, &SettingsAlertPresenter::refresh);
}

SettingsAlertPresenter::~SettingsAlertPresenter() = default;

QMessageBox *SettingsAlertPresenter::currentAlert() const
{
    return m_box;
}

SettingsAlertPresenter::Kind SettingsAlertPresenter::currentKind() const
{
    // m_kind keeps its last value after a box has gone, so it means something only while m_box is
    // set.
    return m_box ? m_kind : Kind::none;
}

// The reject role together with the escape and default settings lets both Escape and Return end
// the alert through this one button.
QPushButton *SettingsAlertPresenter::addOkButton(QMessageBox &box)
{
    QPushButton *ok = box.addButton(okButtonText(), QMessageBox::RejectRole);
    ok->setAccessibleName(okButtonText());
    box.setEscapeButton(ok);
    box.setDefaultButton(ok);
    return ok;
}
