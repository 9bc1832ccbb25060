/*
 * Runs alerts and file panels as blocking dialogs, centred on a chosen screen and kept in front.
 * The free functions forward to one shared host, whose run methods wrap the real work in hosted():
 * that switches the activation policy for the time of the dialog and gives it back afterwards. The
 * inner methods build a dialog, pass it to execDialog() for placement and execution, and turn its
 * outcome into a plain result. The screen choice works on plain ScreenInfo lists and indexes,
 * apart from live QScreen objects.
 */
#include "ui/ModalHost.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "ui/ActivationPolicy.h"
#include "ui/AlertLayout.h"
#include "ui/AppMainMenu.h"
#include "ui/FileDialogSettings.h"
#include "platform/ScreenLocator.h"

namespace {

// Places a hosted dialog with its centre on the host centre each time it is shown, and
// brings it in front of other programs.
class CenterOnShow : public QObject
{
public:
    CenterOnShow(QPoint center, QObject *parent)
        : QObject(parent)
        , m_center(center)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            if (w->isWindow()) {
                // The frame geometry includes the title bar, and move() places the frame as well,
                // so the whole window is centred and not just its contents.
                QRect r = w->frameGeometry();
                r.moveCenter(m_center);
                w->move(r.topLeft());
                QPointer<QWidget> guard(w);
                // Raising waits for the next turn of the event loop, when the show has been
                // handled; the dialog may have gone by then.
                QTimer::singleShot(0, w, [guard] {
                    if (guard) {
                        guard->raise();
                        guard->activateWindow();
                    }
                });
            }
        }
        return false;
    }

private:
    QPoint m_center;
};

// Keeps the order of the screens, so an index found in the result is valid in the list passed in.
// A screen without an id gets 0.
QList<ModalHost::ScreenInfo> screenInfos(const QList<QScreen *> &screens)
{
    QList<ModalHost::ScreenInfo> infos;
    for (QScreen *s : screens)
        infos.append({displayIDOfScreen(s).value_or(0), s->geometry(), s->availableGeometry()});
    return infos;
}

std::optional<int> mainScreenIndex(const QList<QScreen *> &screens)
{
    QScreen *main = nullptr;
    // activeWindow() belongs to QApplication; under a plain QGuiApplication the primary screen is
    // used.
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance())) {
        Q_UNUSED(app);
        if (QWidget *key = QApplication::activeWindow())
            main = key->screen();
    }
    if (!main)
        main = QGuiApplication::primaryScreen();
    const int idx = screens.indexOf(main);
    return idx >= 0 ? std::optional<int>(idx) : std::nullopt;
}

} // namespace

ModalHost &ModalHost::shared()
{
    // Allocated once and never deleted, so it is not torn down with the static objects at exit.
    static ModalHost *instance = new ModalHost(ActivationPolicy::shared());
    return *instance;
}

ModalHost::ModalHost(ActivationPolicy &policy, QObject *parent)
    : QObject(parent)
    , m_policy(policy)
{
}

// Tries the display of the last wheel event, then the main screen, then the first. With displays 5
// and 7 and a last wheel on 7 the result is 1; if that display has since been unplugged, the main
// screen's index is used. No screens gives nullopt.
std::optional<int> ModalHost::preferredScreenIndex(const QList<ScreenInfo> &screens,
                                                   std::optional<quint32> lastWheelDisplayID,
                                                   std::optional<int> mainScreenIndex)
{
    if (lastWheelDisplayID) {
        for (int i = 0; i < screens.size(); ++i)
            if (screens.at(i).displayID == *lastWheelDisplayID)
                return i;
    }
    if (mainScreenIndex && *mainScreenIndex >= 0 && *mainScreenIndex < screens.size())
        return mainScreenIndex;
    if (!screens.isEmpty())
        return 0;
    return std::nullopt;
}

std::optional<int> ModalHost::screenIndexContainingPoint(const QList<ScreenInfo> &screens,
                                                         QPoint point,
                                                         std::optional<int> mainScreenIndex)
{
    // Where screens overlap, as mirrored ones do, the first in the list wins.
    for (int i = 0; i < screens.size(); ++i)
        if (screens.at(i).frame.contains(point))
            return i;
    if (mainScreenIndex && *mainScreenIndex >= 0 && *mainScreenIndex < screens.size())
        return mainScreenIndex;
    if (!screens.isEmpty())
        return 0;
    return std::nullopt;
}

QPoint ModalHost::hostCenter(const QRect &area)
{
    // A tenth of the visible height above the middle; Qt's y grows downward.
    const double cx = area.x() + area.width() / 2.0;
    // For an area of 1920 by 1040 at the origin this is 520 - 104 = 416, and the centre is (960,
    // 416).
    const double cy = area.y() + area.height() / 2.0 - 0.1 * area.height();
    return QPoint(qRound(cx), qRound(cy));
}

QRect ModalHost::hostFrame(const QRect &area)
{
    const QPoint c = hostCenter(area);
    // A square of 120 around the centre: a centre of (960, 416) gives a top left corner of (900,
    // 356).
    return QRect(c.x() - 60, c.y() - 60, 120, 120);
}

QScreen *ModalHost::preferredModalScreen() const
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    const auto idx = preferredScreenIndex(screenInfos(screens), m_lastWheelDisplayID,
                                          mainScreenIndex(screens));
    return idx ? screens.at(*idx) : nullptr;
}

// `run` must return a value, which is held while the policy is put back. A dialog opened from
// within another finds the policy already Regular, so changedPolicy is false for it and the outer
// call does the restoring.
template<typename F>
auto ModalHost::hosted(F &&run) -> decltype(run())
{
    m_policy.beginHostedModal();
    // Read before setPolicy() below, since afterwards the answer would always be that nothing had
    // changed.
    const bool changedPolicy = m_policy.policy() != ActivationPolicy::Policy::Regular;
    if (changedPolicy) {
        m_policy.setPolicy(ActivationPolicy::Policy::Regular);
        m_policy.installFreshMainMenu();
    }
    m_policy.activateApplication();
    auto result = run();
    m_policy.endHostedModal();
    // Checked after endHostedModal(), so that this dialog no longer counts; while another is still
    // up, the policy stays.
    if (changedPolicy && m_policy.modalPresentationDepth() == 0)
        m_policy.updateActivationPolicy(nullptr);
    return result;
}

int ModalHost::runModalAlert(const std::function<void(ModalAlert &)> &configure)
{
    return hosted([&] { return hostModalAlert(configure); });
}

std::optional<QuickOpenPathSelection> ModalHost::runModalOpenPanel(const ModalOpenPanel &panel)
{
    return hosted([&] { return hostModalOpenPanel(panel); });
}

// Takes a QWidget but needs a QDialog: the cast at the end is unchecked. It returns once the
// dialog is closed.
int ModalHost::execDialog(QWidget *dialog)
{
    QScreen *screen = preferredModalScreen();
    if (!screen && !QGuiApplication::screens().isEmpty())
        screen = QGuiApplication::screens().first();
    if (screen) {
        // The filter has to be in place before exec() shows the dialog, and as the dialog's child
        // it is deleted with it.
        dialog->installEventFilter(new CenterOnShow(hostCenter(screen->availableGeometry()), dialog));
        dialog->setScreen(screen);
    }
    // Changing a window flag hides a visible window, so this comes before exec().
    dialog->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // Emitted before exec(), which blocks; listeners get the dialog while it is not yet shown.
    emit modalStarted(dialog);
    return static_cast<QDialog *>(dialog)->exec();
}

int ModalHost::hostModalAlert(const std::function<void(ModalAlert &)> &configure)
{
    ModalAlert alert;
    if (configure)
        configure(alert);
    // The default button below is taken from the front of the list, so the list must not be empty.
    if (alert.buttons.isEmpty())
        alert.buttons.append(QStringLiteral("好"));

    // The box lives on the stack, so it and the accessory view it takes over are gone when this
    // method returns; callers cannot read the view afterwards.
    QMessageBox box;
    box.setWindowTitle(AppMainMenu::applicationName());
    switch (alert.style) {
    case ModalAlert::Style::Informational:
        AlertLayout::setIcon(box, QMessageBox::Information);
        break;
    case ModalAlert::Style::Warning:
        AlertLayout::setIcon(box, QMessageBox::Warning);
        break;
    case ModalAlert::Style::Critical:
        AlertLayout::setIcon(box, QMessageBox::Critical);
        break;
    }
    // Texts can hold names with "<" or "&"; as plain text they are shown literally and not read as
    // markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(alert.messageText);
    AlertLayout::setInformativeText(box, alert.informativeText);
    QList<QAbstractButton *> buttons;
    QAbstractButton *escape = nullptr;
    for (int i = 0; i < alert.buttons.size(); ++i) {
        const QString &title = alert.buttons.at(i);
        // The role affects how Qt arranges the buttons, not the result, which comes from the
        // property set below.
        const QMessageBox::ButtonRole role = i == 0 ? QMessageBox::AcceptRole
            : title == QStringLiteral("取消")       ? QMessageBox::RejectRole
                                                    : QMessageBox::ActionRole;
        QPushButton *b = box.addButton(title, role);
        // The number follows the order of the titles: for "删除" and "取消" the responses are 1000 and
        // 1001.
        b->setProperty("kestavonResponse", ModalAlert::FirstButtonReturn + i);
        buttons.append(b);
        if (title == QStringLiteral("取消"))
            escape = b;
    }
    box.setDefaultButton(static_cast<QPushButton *>(buttons.first()));
    // With one button, Escape means that button; with several and none titled "取消", no escape
    // button is set here.
    if (!escape && buttons.size() == 1)
        escape = buttons.first();
    if (escape)
        box.setEscapeButton(escape);
    if (alert.accessoryView) {
        // Below the texts, above the buttons: the button box moves down one row.
        auto *grid = qobject_cast<QGridLayout *>(box.layout());
        auto *buttonBox = box.findChild<QDialogButtonBox *>();
        if (grid && buttonBox && grid->indexOf(buttonBox) >= 0) {
            int row = 0, column = 0, rowSpan = 1, columnSpan = 1;
            // The position must be read before the button box is removed, when its index is lost.
            // From row 2 it moves to row 3, and the accessory takes row 2 from column 1 on,
            // leaving column 0 free.
            grid->getItemPosition(grid->indexOf(buttonBox), &row, &column, &rowSpan, &columnSpan);
            grid->removeWidget(buttonBox);
            grid->addWidget(alert.accessoryView, row, 1, 1, std::max(1, grid->columnCount() - 1));
            grid->addWidget(buttonBox, row + 1, column, rowSpan, columnSpan);
        } else {
            // Without the expected grid the view is still made a child, so that the box deletes
            // it.
            alert.accessoryView->setParent(&box);
        }
    }

    execDialog(&box);
    QAbstractButton *clicked = box.clickedButton();
    // A box closed without a button gives 0, which lies below FirstButtonReturn and matches no
    // button.
    if (!clicked)
        return 0;
    const QVariant response = clicked->property("kestavonResponse");
    return response.isValid() ? response.toInt() : 0;
}

std::optional<QuickOpenPathSelection> ModalHost::hostModalOpenPanel(const ModalOpenPanel &panel)
{
    FileDialogSettings::prepare();
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setWindowTitle(panel.title.isEmpty() ? AppMainMenu::applicationName() : panel.title);
    if (!panel.message.isEmpty())
        dialog.setLabelText(QFileDialog::LookIn, panel.message);
    // Only a panel for directories alone uses directory mode; with files allowed too, it picks an
    // existing file.
    if (panel.canChooseDirectories && !panel.canChooseFiles) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
    } else {
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    // ReadOnly takes away creating folders, and in Qt's dialog renaming and deleting as well.
    dialog.setOption(QFileDialog::ReadOnly, !panel.canCreateDirectories);
    if (!panel.directory.isEmpty())
        dialog.setDirectory(panel.directory);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);

    const int code = execDialog(&dialog);
    if (code != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return std::nullopt;
    QString path = files.first();
    // "/home/a/" becomes "/home/a", since fileName() is empty for a path ending in a slash. The
    // size check keeps the root "/" whole.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return QuickOpenPathSelection{path, QFileInfo(path).fileName()};
}

QScreen *screenContainingPoint(QPoint globalPoint)
{
    return ScreenLocator::screenContainingPoint(QPointF(globalPoint));
}

std::optional<quint32> displayIDOfScreen(QScreen *screen)
{
    return ScreenLocator::displayId(screen);
}

int runModalAlert(const std::function<void(ModalAlert &)> &configure)
{
    return ModalHost::shared().runModalAlert(configure);
}

std::optional<QuickOpenPathSelection> runModalOpenPanel(const ModalOpenPanel &panel)
{
    return ModalHost::shared().runModalOpenPanel(panel);
}
