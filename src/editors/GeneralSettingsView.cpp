/*
 * Builds the general settings as one scrolled column of sections whose controls read and write the
 * services handed in; a missing service leaves its control out or without effect. Colours are
 * fixed when a row is made, so a change of the resolved scheme replaces the whole column. What
 * must survive that, such as the launch error and the restore progress, lives in the view, and the
 * update methods write it into the new labels. A restore only starts here: the store's signals
 * report its progress and its end, and each step refreshes the buttons and the status line.
 */
#include "editors/GeneralSettingsView.h"

#include "ui/AlertLayout.h"
#include "ui/AppearanceSettingsStore.h"
#include "editors/GeneralSettingsPalette.h"
#include "editors/LaunchAtLoginManager.h"
#include "editors/Setting.h"
#include "editors/SettingsLinkButton.h"
#include "editors/SettingsSegmentedControl.h"
#include "editors/SettingsSwitchRow.h"
#include "editors/WakeSettingsPanel.h"
#include "model/ConfigStore.h"
#include "model/WakeSettingsStore.h"
#include "online/UsageAnalytics.h"
#include "settings/FullBackupPanels.h"
#include "settings/SettingsDesign.h"
#include "settings/SettingsDivider.h"
#include "settings/SettingsSectionHeader.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

constexpr int SectionSpacing = int(SettingsDesign::sectionSpacing);
constexpr int ContentPadding = int(SettingsDesign::contentPadding);
constexpr int ContentBottomPadding = int(SettingsDesign::contentBottomPadding);

const QString ApprovalHint = QStringLiteral("请在「系统设置 → 通用 → 登录项」中允许 Kestavon 开机启动。");

// Sets the text colour on the widget's own palette. A role set this way no longer follows the
// parent, which is why a new scheme needs new labels or another call.
void tint(QWidget *widget, const QColor &colour)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, colour);
    widget->setPalette(p);
}

QWidget *sectionHeader(const QString &title)
{
    auto *header = new SettingsSectionHeader(title);
    header->setAccessibleName(title);
    return header;
}

QLabel *hint(const QString &text, const GeneralSettingsPalette &colours)
{
    auto *label = new QLabel(text);
    label->setFont(GeneralSettingsPalette::captionFont());
    label->setWordWrap(true);
    tint(label, colours.secondary);
    return label;
}

QWidget *divider()
{
    return new SettingsDivider(SettingsDivider::Axis::horizontal);
}

QPushButton *pushButton(const QString &text)
{
    auto *button = new QPushButton(text);
    button->setFont(GeneralSettingsPalette::bodyFont());
    button->setAccessibleName(text);
    // In a dialog an auto-default button can be pressed by Enter; backing up or restoring should
    // take a deliberate press.
    button->setAutoDefault(false);
    return button;
}

// Tells whether an address may be opened: http or https with a host. An empty URL or a file URL
// fails. QUrl keeps schemes in lower case, so the exact comparison is enough.
bool isWebAddress(const QUrl &url)
{
    return url.isValid() && !url.host().isEmpty()
           && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
}

} // namespace

GeneralSettingsView::GeneralSettingsView(Services services, QWidget *parent)
    : QWidget(parent)
    , m_s(std::move(services))
{
    setObjectName(QStringLiteral("general-settings-view"));
    setAccessibleName(QStringLiteral("高级设置"));
    setFixedWidth(Width);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The column takes the viewport's width, which lets the wrapped hints break their lines to
    // fit; there is no horizontal scrolling.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The column's controls are the stops, from the first in reading order; the area keeps
    // the one that has the focus in view.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_scroll);
    // The column is built before the signals are connected, so their handlers find the labels and
    // buttons in place.
    rebuild();
    // Compared with the scheme the column was built for, so a signal that brings no real change
    // does not cost a rebuild.
    if (m_s.appearance)
        connect(m_s.appearance, &AppearanceSettingsStore::resolvedSchemeChanged, this, [this] {
            if (m_s.appearance->resolvedScheme() != m_builtScheme)
                rebuild();
        });
    if (m_s.launchAtLogin)
        connect(m_s.launchAtLogin, &LaunchAtLoginManager::statusChanged, this,
                &GeneralSettingsView::updateLaunchStatusLine);
    if (m_s.configStore) {
        // The text is kept in a member as well as shown, so a column rebuilt during a restore can
        // show the latest progress.
        connect(m_s.configStore, &ConfigStore::fullBackupRestoreProgress, this, [this](qint64 done, qint64 total) {
            m_restoreProgress = FullBackupPanels::restoreProgressText(done, total);
            updateRestoreState();
        });
        // The progress is cleared first so that the next restore does not begin with this one's
        // last figures. The controls are refreshed before the alert, and no alert appears when the
        // outcome has no message.
        connect(m_s.configStore, &ConfigStore::fullBackupRestoreFinished, this, [this](const QString &failure) {
            m_restoreProgress.clear();
            updateRestoreState();
            if (const auto message = FullBackupPanels::restoreOutcome(failure, m_s.configStore->restoreNote()).message)
                showBackupAlert(*message);
        });
    }
}

QWidget *GeneralSettingsView::column() const
{
    return m_scroll->widget();
}

// Replaces the column for the current scheme. The order matters: m_builtScheme and the view's
// palette come first because buildColumn reads both. The scroll position is carried over by value
// and the focus by accessible name, since the new controls are different objects.
void GeneralSettingsView::rebuild()
{
    // Without an appearance store the page is drawn light.
    m_builtScheme = m_s.appearance ? m_s.appearance->resolvedScheme() : ColorScheme::Light;
    const GeneralSettingsPalette colours = GeneralSettingsPalette::forScheme(m_builtScheme);
    QPalette p = AppearanceSettingsStore::palette(m_builtScheme);
    p.setColor(QPalette::Window, colours.background);
    p.setColor(QPalette::WindowText, colours.primary);
    setPalette(p);
    setAutoFillBackground(true);

    // The old column may be the one whose control asked for the change: it goes once
    // the event that runs now is over.
    QString focusedName;
    // takeWidget hands the old column over without a parent, so the scroll area no longer deletes
    // it and this method has to.
    QWidget *old = m_scroll->takeWidget();
    if (old) {
        if (QWidget *focused = QApplication::focusWidget(); focused && old->isAncestorOf(focused))
            focusedName = focused->accessibleName();
        old->hide();
        old->deleteLater();
    }
    // Read before setWidget, which puts the scroll bars back to 0.
    const int scrolled = m_scroll->verticalScrollBar()->value();
    m_scroll->setWidget(buildColumn());
    m_scroll->viewport()->setAutoFillBackground(true);
    m_scroll->verticalScrollBar()->setValue(scrolled);
    if (!focusedName.isEmpty()) {
        // The first focusable control with the remembered name gets the focus, so names should
        // differ between the column's controls. An empty name restores nothing.
        for (QWidget *w : column()->findChildren<QWidget *>()) {
            if (w->focusPolicy() != Qt::NoFocus && w->accessibleName() == focusedName) {
                w->setFocus(Qt::OtherFocusReason);
                break;
            }
        }
    }
}

// Makes a new column from m_builtScheme and the view's palette. It has no parent yet; setWidget in
// rebuild takes ownership. On the way the members for the launch status, both backup buttons and
// the restore status are pointed at the new widgets, so the update methods no longer touch the old
// ones.
QWidget *GeneralSettingsView::buildColumn()
{
    const GeneralSettingsPalette colours = GeneralSettingsPalette::forScheme(m_builtScheme);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("general-settings-column"));
    // The rows pick their colours when they are made, and they are made before the column
    // joins the view: it carries the scheme's palette from the start.
    content->setPalette(palette());
    content->setAutoFillBackground(true);
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(ContentPadding, ContentPadding, ContentPadding, ContentBottomPadding);
    col->setSpacing(SectionSpacing);

    // Appearance.
    col->addWidget(sectionHeader(QStringLiteral("外观")));
    // The titles must stand in the order of AppearanceModes::allCases(), because a segment's index
    // is used directly as the index of its mode, in both directions.
    auto *modes = new SettingsSegmentedControl(
        QStringLiteral("外观模式"), {QStringLiteral("跟随系统"), QStringLiteral("浅色"), QStringLiteral("深色")}, content);
    if (m_s.appearance) {
        const auto mode = Setting<AppearanceMode>::of(m_s.appearance, &AppearanceSettingsStore::mode,
                                                      &AppearanceSettingsStore::setMode,
                                                      &AppearanceSettingsStore::modeChanged);
        const auto show = [modes](const AppearanceMode &m) {
            modes->setCurrentIndex(int(AppearanceModes::allCases().indexOf(m)));
        };
        mode.bind(modes, show);
        // The control itself is the context object, so the connection ends when a rebuild deletes
        // it.
        connect(modes, &SettingsSegmentedControl::segmentRequested, modes, [mode, show](int index) {
            mode.commit(AppearanceModes::allCases().value(index), show);
        });
    }
    col->addWidget(modes);
    col->addWidget(divider());

    // Start-up.
    col->addWidget(sectionHeader(QStringLiteral("启动")));
    if (m_s.launchAtLogin) {
        // Put together by hand because writing has to go through setLaunchAtLogin, which keeps the
        // error text for the status line.
        Setting<bool> launch;
        LaunchAtLoginManager *manager = m_s.launchAtLogin;
        launch.read = [manager] { return manager->isEnabled(); };
        launch.write = [this](const bool &on) { setLaunchAtLogin(on); };
        // The connection is tied to the context passed in, so it ends with that object and not
        // with the manager.
        launch.observe = [manager](QObject *context, std::function<void()> handler) {
            connect(manager, &LaunchAtLoginManager::isEnabledChanged, context, std::move(handler));
        };
        col->addWidget(new SettingsSwitchRow(QStringLiteral("登录时打开 Kestavon"), launch, content));
    }
    // Created empty and filled by updateLaunchStatusLine below, so an error from before a rebuild
    // shows again in the new label.
    m_launchStatus = hint(QString(), colours);
    // Lets the user select an error message and copy it.
    m_launchStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    col->addWidget(m_launchStatus);
    updateLaunchStatusLine();
    col->addWidget(divider());

    // Wake gestures.
    col->addWidget(sectionHeader(QStringLiteral("唤出方式")));
    if (m_s.wakeSettings)
        col->addWidget(new WakeSettingsPanel(*m_s.wakeSettings, content));
    col->addWidget(divider());

    // Wheel.
    col->addWidget(sectionHeader(QStringLiteral("轮盘")));
    if (m_s.wakeSettings) {
        WakeSettingsStore *wake = m_s.wakeSettings;
        Setting<bool> unbounded;
        // The store announces changes to its settings as a whole, so the handler may run when
        // another setting changed; this reads just the one field.
        unbounded.read = [wake] { return wake->settings().unboundedWheelTrigger; };
        unbounded.write = [wake](const bool &on) { wake->setUnboundedWheelTrigger(on); };
        unbounded.observe = [wake](QObject *context, std::function<void()> handler) {
            connect(wake, &WakeSettingsStore::settingsChanged, context, std::move(handler));
        };
        col->addWidget(new SettingsSwitchRow(QStringLiteral("无界触发"), unbounded, content));
    }
    col->addWidget(hint(QStringLiteral("拖动到轮盘外圈之外时，仍按光标方向选中扇区；关闭后需拖回轮盘环带内才能选中。"),
                        colours));
    col->addWidget(divider());

    // Backup and restore.
    col->addWidget(sectionHeader(QStringLiteral("备份与恢复")));
    auto *backupRow = new QHBoxLayout;
    backupRow->setSpacing(12);
    auto *backupButton = pushButton(QStringLiteral("备份本机配置"));
    auto *restoreButton = pushButton(QStringLiteral("恢复本机配置"));
    // Kept in members so that updateRestoreState can reach the buttons later, from the restore
    // signals.
    m_backupButton = backupButton;
    m_restoreButton = restoreButton;
    connect(backupButton, &QPushButton::clicked, this, &GeneralSettingsView::backUp);
    connect(restoreButton, &QPushButton::clicked, this, &GeneralSettingsView::restore);
    backupRow->addWidget(backupButton, 0, Qt::AlignVCenter);
    backupRow->addWidget(restoreButton, 0, Qt::AlignVCenter);
    backupRow->addStretch(1);
    col->addLayout(backupRow);
    // How far a running restore is; the window goes on answering meanwhile.
    m_restoreStatus = hint(QString(), colours);
    col->addWidget(m_restoreStatus);
    // Brings the new buttons and label into line with the store, so a rebuild in the middle of a
    // restore leaves the buttons disabled and the progress visible.
    updateRestoreState();
    col->addWidget(divider());

    // Privacy.
    col->addWidget(sectionHeader(QStringLiteral("隐私")));
    // The note below is added either way; only the switch depends on the service.
    if (m_s.analytics)
        col->addWidget(new SettingsSwitchRow(
            QStringLiteral("发送匿名使用统计"),
            Setting<bool>::of(m_s.analytics, &UsageAnalytics::isEnabled, &UsageAnalytics::setEnabled,
                              &UsageAnalytics::isEnabledChanged),
            content));
    col->addWidget(hint(QStringLiteral("仅发送按天汇总的功能次数和版本信息，不包含账号、文本、脚本内容、应用名称或跨天设备标识。"),
                        colours));
    auto *links = new QHBoxLayout;
    links->setSpacing(16);
    // Capturing by reference is fine for this helper, which is called only within this method. The
    // click handler inside it runs much later and therefore copies the URL.
    const auto addLink = [&](const QString &title, const QUrl &url) {
        auto *link = new SettingsLinkButton(title, GeneralSettingsPalette::captionFont(), false, content);
        link->setAccessibleDescription(url.toString());
        // An address that cannot be opened leaves the link visible but disabled.
        link->setEnabled(isWebAddress(url));
        connect(link, &QAbstractButton::clicked, this, [this, url] { openWebPage(url); });
        links->addWidget(link, 0, Qt::AlignVCenter);
    };
    addLink(QStringLiteral("隐私政策"), m_s.privacyPolicyURL);
    addLink(QStringLiteral("用户协议"), m_s.userAgreementURL);
    links->addStretch(1);
    col->addLayout(links);
    col->addWidget(divider());

    // Website.
    col->addWidget(sectionHeader(QStringLiteral("官网")));
    const QUrl site = m_s.websiteURL;
    // A valid address is shortened to its host. Anything else is shown in full, with the link
    // disabled.
    auto *website = new SettingsLinkButton(isWebAddress(site) ? site.host() : site.toString(),
                                           GeneralSettingsPalette::bodyFont(), true, content);
    website->setAccessibleDescription(site.toString());
    website->setEnabled(isWebAddress(site));
    connect(website, &QAbstractButton::clicked, this, [this, site] { openWebPage(site); });
    col->addWidget(website, 0, Qt::AlignLeft);
    col->addWidget(hint(QStringLiteral("官网预设库可下载轮盘预设，在轮盘编排栏右下角「导入预设」复用。"), colours));
    col->addWidget(divider());

    // User manual.
    col->addWidget(sectionHeader(QStringLiteral("使用说明")));
    auto *manual = pushButton(QStringLiteral("打开用户手册"));
    // The handler is looked up on the click; without one the button does nothing.
    connect(manual, &QPushButton::clicked, this, [this] {
        if (m_s.openUserManual)
            m_s.openUserManual();
    });
    col->addWidget(manual, 0, Qt::AlignLeft);
    // Takes up spare height so that the sections stay together at the top in a tall window.
    col->addStretch(1);
    return content;
}

void GeneralSettingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The login item can be changed outside the program while the page is hidden, so it is
    // refreshed on each show. A changed status arrives through statusChanged.
    if (m_s.launchAtLogin)
        m_s.launchAtLogin->refresh();
}

// Writes the launch switch through to the manager and keeps a failure as text. The optional
// returned by setEnabled holds a message on failure and is empty on success.
void GeneralSettingsView::setLaunchAtLogin(bool enabled)
{
    if (!m_s.launchAtLogin)
        return;
    // Dropped before the attempt, so a success also removes the message of an earlier failure.
    m_launchAtLoginError.reset();
    if (const auto error = m_s.launchAtLogin->setEnabled(enabled)) {
        m_launchAtLoginError = *error;
        // After a failure the switch may show a state that was not reached; the manager is
        // refreshed to bring back the real one.
        m_s.launchAtLogin->refresh();
    }
    // Called directly because the error text is this view's own state, and statusChanged need not
    // fire when it changes.
    updateLaunchStatusLine();
}

// Shows one of three states, in order of weight: the last error in red, the hint that approval is
// needed, or nothing. An error therefore hides the approval hint until the next attempt clears it.
void GeneralSettingsView::updateLaunchStatusLine()
{
    if (!m_launchStatus)
        return;
    // Taken from the built scheme, the one the rest of the column was coloured with.
    const GeneralSettingsPalette colours = GeneralSettingsPalette::forScheme(m_builtScheme);
    if (m_launchAtLoginError) {
        m_launchStatus->setText(*m_launchAtLoginError);
        tint(m_launchStatus, colours.red);
        m_launchStatus->setVisible(true);
    } else if (m_s.launchAtLogin && m_s.launchAtLogin->status() == LoginItemStatus::requiresApproval) {
        m_launchStatus->setText(ApprovalHint);
        tint(m_launchStatus, colours.secondary);
        m_launchStatus->setVisible(true);
    } else {
        m_launchStatus->clear();
        // Hidden rather than just emptied, so the layout keeps no gap for it.
        m_launchStatus->setVisible(false);
    }
    m_launchStatus->setAccessibleName(m_launchStatus->text());
}

void GeneralSettingsView::backUp()
{
    if (!m_s.configStore || !m_s.wakeSettings)
        return;
    // The outcome is there when the call returns, unlike a restore, so no button state has to
    // change afterwards.
    const PanelCommandOutcome outcome = FullBackupPanels::backUp(*m_s.configStore, *m_s.wakeSettings, window());
    if (outcome.message)
        showBackupAlert(*outcome.message);
}

// Starts a restore and reports at once what is already known. If the store is then restoring,
// progress and result arrive through the signals connected in the constructor.
void GeneralSettingsView::restore()
{
    if (!m_s.configStore || !m_s.wakeSettings)
        return;
    // No flush first: an edit still waiting for its save is older than the backup, and
    // the restored files must win over it.
    const PanelCommandOutcome outcome = FullBackupPanels::restore(*m_s.configStore, *m_s.wakeSettings, window());
    if (outcome.message)
        showBackupAlert(*outcome.message);
    // Started: it ends with the store's fullBackupRestoreFinished.
    if (m_s.configStore->isRestoringFullBackup() && m_restoreProgress.isEmpty())
        m_restoreProgress = FullBackupPanels::restoreProgressText(0, 0);
    // Also runs when nothing started, in which case the buttons simply stay enabled.
    updateRestoreState();
}

// Derives the buttons and the status line from the store's present state, so it can be called at
// any time, also before the widgets exist.
void GeneralSettingsView::updateRestoreState()
{
    const bool usable = m_s.configStore && m_s.wakeSettings;
    // The check of usable comes first and keeps a null store from being asked.
    const bool restoring = usable && m_s.configStore->isRestoringFullBackup();
    if (m_backupButton)
        m_backupButton->setEnabled(usable && !restoring);
    if (m_restoreButton)
        m_restoreButton->setEnabled(usable && !restoring);
    if (m_restoreStatus) {
        // Until the first progress signal arrives the text for 0 of 0 stands in, so the line is
        // not blank while the buttons are disabled.
        const QString text = restoring ? (m_restoreProgress.isEmpty() ? FullBackupPanels::restoreProgressText(0, 0)
                                                                      : m_restoreProgress)
                                       : QString();
        m_restoreStatus->setText(text);
        m_restoreStatus->setAccessibleName(text);
        m_restoreStatus->setVisible(restoring);
    }
}

bool GeneralSettingsView::showingBackupAlert() const
{
    // The box is made on first use, so before that there is nothing to ask.
    return m_alert && m_alert->isVisible();
}

void GeneralSettingsView::showBackupAlert(const QString &message)
{
    m_backupAlertMessage = message;
    // One box is made on first use and then reused, so a second message replaces the first instead
    // of stacking another alert on it.
    if (!m_alert) {
        m_alert = new QMessageBox(window());
        m_alert->setWindowTitle(QStringLiteral("备份与恢复"));
        m_alert->setText(QStringLiteral("备份与恢复"));
        m_alert->setIcon(QMessageBox::NoIcon);
        // Messages are shown literally; text that looks like markup, perhaps in a file name, is
        // not interpreted.
        m_alert->setTextFormat(Qt::PlainText);
        QPushButton *ok = m_alert->addButton(QStringLiteral("好"), QMessageBox::AcceptRole);
        ok->setAccessibleName(QStringLiteral("好"));
        // Names the button that Escape stands for, so the alert can be dismissed from the keyboard
        // either way.
        m_alert->setEscapeButton(ok);
        m_alert->setDefaultButton(ok);
        m_alert->setWindowModality(Qt::WindowModal);
    }
    // Shown at once, also when the alert is already up with an older message.
    AlertLayout::setInformativeText(*m_alert, message);
    // open() returns at once, unlike exec(), so a signal handler that shows the alert is not held
    // up until the user answers.
    m_alert->open();
}

void GeneralSettingsView::openWebPage(const QUrl &url)
{
    // The address is checked again here, so the rule holds for a caller other than the links,
    // which are already disabled for a bad one. Without a handler nothing happens.
    if (m_s.openWebPage && isWebAddress(url))
        m_s.openWebPage(url);
}
