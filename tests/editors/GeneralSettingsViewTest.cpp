// The general settings view: every row shows the stored value of its service, the
// launch-at-login flow with its error line, the backup and restore flows with their
// alert, a restore that wins over a pending draft save, and links opened only on click.
#include "support/ManualDebounceTimer.h"
#include "EditorsTestSupport.h"
#include "support/KeyboardStops.h"
#include "settings/PanelDriver.h"
#include "support/AlertChecks.h"
#include "ui/AlertLayout.h"
#include "ui/AppearanceSettingsStore.h"
#include "ui/CtrlTabFocus.h"
#include "ui/FocusInView.h"
#include "model/UserDefaults.h"
#include "editors/GeneralSettingsView.h"
#include "editors/LaunchAtLoginManager.h"
#include "editors/SettingsLinkButton.h"
#include "editors/SettingsSegmentedControl.h"
#include "editors/SettingsSwitchRow.h"
#include "editors/SettingsToggleSwitch.h"
#include "fakes/FakeDesktopLauncher.h"
#include "fakes/FakeLoginItemService.h"
#include "model/ConfigStore.h"
#include "model/KestavonFullBackup.h"
#include "model/SettingsDraftSaveRequest.h"
#include "model/WakeSettingsStore.h"
#include "online/NetworkClient.h"
#include "online/UsageAnalytics.h"
#include "settings/SettingsDesign.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <atomic>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

using kvtest::ManualTimer;

// One installation with every service the view talks to, and the view on them.
class GeneralSettings : public ::testing::Test
{
protected:
    QTemporaryDir base;
    KestavonPaths paths{base.path()};
    AtomicFileStore files;
    std::unique_ptr<ConfigStore> store = std::make_unique<ConfigStore>(paths, &files);
    std::unique_ptr<WakeSettingsStore> wake = std::make_unique<WakeSettingsStore>(paths, store.get(), &files);
    std::unique_ptr<QSettings> defaults{UserDefaults::open(base.path() + "/Kestavon.conf")};
    bool desktopDark = false;
    std::unique_ptr<AppearanceSettingsStore> appearance;
    NetworkClient network;
    std::unique_ptr<UsageAnalytics> analytics;
    FakeLoginItemService login;
    std::unique_ptr<LaunchAtLoginManager> launch = std::make_unique<LaunchAtLoginManager>(login);
    FakeDesktopLauncher launcher;
    int manualShown = 0;
    std::unique_ptr<GeneralSettingsView> view;
    QTemporaryDir userFiles; // where the user keeps backups

    void SetUp() override
    {
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
        AppearanceSettingsStore::SystemScheme scheme;
        scheme.isDark = [this] { return desktopDark; };
        scheme.observe = [](QObject *, std::function<void()>) {};
        appearance = std::make_unique<AppearanceSettingsStore>(*defaults, scheme);
        UsageAnalytics::Environment env;
        env.now = [] { return QDateTime(QDate(2026, 1, 2), QTime(3, 4), Qt::UTC); };
        env.hasAppProfile = [] { return false; };
        env.baseURL = [] { return std::optional<QUrl>(); };
        env.flushDelayMs = 60 * 60 * 1000;
        analytics = std::make_unique<UsageAnalytics>(*defaults, network, env);
        launch->refresh();
        GeneralSettingsView::Services s;
        s.launchAtLogin = launch.get();
        s.wakeSettings = wake.get();
        s.appearance = appearance.get();
        s.analytics = analytics.get();
        s.configStore = store.get();
        s.openWebPage = [this](const QUrl &url) { launcher.openUrl(url.toString(QUrl::FullyEncoded)); };
        s.openUserManual = [this] { ++manualShown; };
        s.websiteURL = QUrl(QStringLiteral("https://kestavon.example"));
        s.privacyPolicyURL = QUrl(QStringLiteral("https://kestavon.example/privacy"));
        s.userAgreementURL = QUrl(QStringLiteral("https://kestavon.example/terms"));
        view = std::make_unique<GeneralSettingsView>(std::move(s));
        view->resize(GeneralSettingsView::Width, 720);
    }
    void TearDown() override
    {
        if (view && view->backupAlert())
            view->backupAlert()->close();
    }

    template <typename T>
    T *control(const QString &name) const
    {
        return kvtest::byName<T>(view->column(), name);
    }
    SettingsToggleSwitch *toggle(const QString &title) const { return control<SettingsToggleSwitch>(title); }
    QLabel *launchStatusLine() const
    {
        for (QLabel *l : view->column()->findChildren<QLabel *>())
            if (l->text() == view->launchAtLoginError().value_or(QStringLiteral("\x01"))
                || l->text().startsWith(QStringLiteral("请在「系统设置")))
                return l;
        return nullptr;
    }
    QByteArray backupBytes()
    {
        const auto backup = store->makeFullBackup(*wake);
        EXPECT_TRUE(backup.ok());
        return KestavonFullBackup::encodeJSON(backup.value());
    }
    // The restore runs on the store's own thread: this waits for its end.
    void restoreFrom(const QString &path)
    {
        kvtest::whenFileDialogShows([path](QFileDialog *d) { kvtest::chooseFile(d, path); });
        QTest::mouseClick(control<QPushButton>(QStringLiteral("恢复本机配置")), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !store->isRestoringFullBackup(); }, 60000));
    }
};

} // namespace

TEST_F(GeneralSettings, EveryRowShowsTheStoredValueWhoeverChangesIt)
{
    // Appearance: segments in the order system, light, dark.
    auto *modes = control<SettingsSegmentedControl>(QStringLiteral("外观模式"));
    ASSERT_NE(modes, nullptr);
    EXPECT_EQ(modes->currentIndex(), 0);
    QTest::mouseClick(modes->segment(1), Qt::LeftButton);
    EXPECT_EQ(appearance->mode(), AppearanceMode::Light);
    appearance->setMode(AppearanceMode::System);
    modes = control<SettingsSegmentedControl>(QStringLiteral("外观模式"));
    EXPECT_EQ(modes->currentIndex(), 0);

    // Unbounded trigger and usage statistics.
    SettingsToggleSwitch *unbounded = toggle(QStringLiteral("无界触发"));
    ASSERT_NE(unbounded, nullptr);
    EXPECT_TRUE(unbounded->isChecked());
    QSignalSpy wakeChanged(wake.get(), &WakeSettingsStore::wakeSettingsDidChange);
    QTest::mouseClick(unbounded, Qt::LeftButton);
    EXPECT_FALSE(wake->settings().unboundedWheelTrigger);
    EXPECT_FALSE(unbounded->isChecked());
    EXPECT_EQ(wakeChanged.count(), 1);
    wake->setUnboundedWheelTrigger(true);
    EXPECT_TRUE(unbounded->isChecked());

    SettingsToggleSwitch *statistics = toggle(QStringLiteral("发送匿名使用统计"));
    ASSERT_NE(statistics, nullptr);
    EXPECT_TRUE(statistics->isChecked());
    QTest::mouseClick(statistics, Qt::LeftButton);
    EXPECT_FALSE(analytics->isEnabled());
    EXPECT_FALSE(defaults->value(UsageAnalytics::EnabledKey, true).toBool());
    analytics->setEnabled(true);
    EXPECT_TRUE(statistics->isChecked());

    // Launch at login: the switch shows the registration, also one made outside.
    SettingsToggleSwitch *atLogin = toggle(QStringLiteral("登录时打开 Kestavon"));
    ASSERT_NE(atLogin, nullptr);
    EXPECT_FALSE(atLogin->isChecked());
    login.current = LoginItemStatus::enabled;
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    EXPECT_TRUE(atLogin->isChecked()); // each show re-reads the registration
    view->hide();
}

// The window opens with the focus on its first control, "跟随系统", not on the area that
// scrolls the column (a stop no screen reader could name); every stop has a name.
TEST_F(GeneralSettings, TheFirstStopIsTheFirstControlAndEveryStopHasAName)
{
    view->show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    QWidget *first = QApplication::focusWidget();
    ASSERT_TRUE(first);
    EXPECT_EQ(kvtest::spokenName(first).toStdString(), "跟随系统") << first->metaObject()->className();
    EXPECT_EQ(kvtest::namelessStops(view.get()).join(QStringLiteral(", ")).toStdString(), "");
}

// On a screen with room for a few rows only, the column shows the control that takes the
// focus: each stop as Tab, Shift+Tab, Ctrl+Tab and Ctrl+Shift+Tab reach it, and a switch
// half out of sight once clicked (and the click turns it).
TEST_F(GeneralSettings, TheControlThatTakesTheFocusShows)
{
    CtrlTabFocus::installForApplication();
    FocusInView::installForApplication();
    view->resize(GeneralSettingsView::Width, 240);
    view->show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    QStringList hidden;
    const QList<kvtest::FocusStep> steps = kvtest::walkEveryWay(view.get());
    EXPECT_GT(steps.size(), 40);
    for (const kvtest::FocusStep &step : steps)
        if (!step.shown)
            hidden << step.how + QLatin1Char(' ') + kvtest::spokenName(step.control);
    EXPECT_TRUE(hidden.isEmpty()) << qPrintable(hidden.join(QStringLiteral("; ")));
    const kvtest::FocusStep click = kvtest::clickHalfShown(view.get());
    ASSERT_TRUE(click.control);
    EXPECT_TRUE(click.shown) << qPrintable(kvtest::spokenName(click.control));
}

TEST_F(GeneralSettings, LaunchAtLoginShowsTheDesktopsErrorInRedAndTheRealState)
{
    SettingsToggleSwitch *atLogin = toggle(QStringLiteral("登录时打开 Kestavon"));
    ASSERT_NE(atLogin, nullptr);
    EXPECT_EQ(launchStatusLine(), nullptr);
    login.registerResult = PlatformResult::failure(PlatformError::Code::LaunchFailed,
                                                   QStringLiteral("无法写入“/a”：Permission denied"));
    QTest::mouseClick(atLogin, Qt::LeftButton);
    EXPECT_FALSE(atLogin->isChecked());
    EXPECT_EQ(view->launchAtLoginError(), QStringLiteral("无法写入“/a”：Permission denied"));
    QLabel *line = launchStatusLine();
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->isHidden());
    EXPECT_EQ(line->palette().color(QPalette::WindowText), QColor(0xFF, 0x3B, 0x30));

    // The next attempt clears the text first; it succeeds this time.
    login.registerResult = PlatformResult::success();
    QTest::mouseClick(atLogin, Qt::LeftButton);
    EXPECT_TRUE(atLogin->isChecked());
    EXPECT_EQ(view->launchAtLoginError(), std::nullopt);
    EXPECT_EQ(launchStatusLine(), nullptr);
    EXPECT_EQ(login.calls, (QStringList{"register", "register"}));

    // Pending approval (which an XDG desktop never asks for) would show the hint.
    login.current = LoginItemStatus::requiresApproval;
    launch->refresh();
    EXPECT_FALSE(atLogin->isChecked());
    line = launchStatusLine();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->palette().color(QPalette::WindowText), SettingsDesign::secondary(ColorScheme::Light));
}

TEST_F(GeneralSettings, DarkRebuildsTheColumnOnTheDarkBackground)
{
    QWidget *before = view->column();
    QTest::mouseClick(control<SettingsSegmentedControl>(QStringLiteral("外观模式"))->segment(2), Qt::LeftButton);
    EXPECT_EQ(appearance->mode(), AppearanceMode::Dark);
    EXPECT_EQ(view->builtScheme(), ColorScheme::Dark);
    EXPECT_NE(view->column(), before);
    EXPECT_EQ(view->palette().color(QPalette::Window), QColor::fromRgbF(0.18f, 0.19f, 0.22f));
    EXPECT_EQ(control<SettingsSegmentedControl>(QStringLiteral("外观模式"))->currentIndex(), 2);
    // Every secondary text of the rebuilt column, the wake panel's included, is the dark one.
    int secondaries = 0;
    for (QLabel *label : view->column()->findChildren<QLabel *>()) {
        if (label->text() == QStringLiteral("按键") || label->text().startsWith(QStringLiteral("侧键对应"))
            || label->text().startsWith(QStringLiteral("按住所选按键"))) {
            EXPECT_EQ(label->palette().color(QPalette::WindowText), SettingsDesign::secondary(ColorScheme::Dark))
                << label->text().toStdString();
            ++secondaries;
        }
    }
    EXPECT_EQ(secondaries, 4);
    // The rebuilt rows still write through and follow their stores.
    QTest::mouseClick(toggle(QStringLiteral("无界触发")), Qt::LeftButton);
    EXPECT_FALSE(wake->settings().unboundedWheelTrigger);

    // Following the desktop: the resolved scheme decides.
    desktopDark = false;
    QTest::mouseClick(control<SettingsSegmentedControl>(QStringLiteral("外观模式"))->segment(0), Qt::LeftButton);
    EXPECT_EQ(view->builtScheme(), ColorScheme::Light);
    EXPECT_EQ(view->palette().color(QPalette::Window), QColor(Qt::white));
}

TEST_F(GeneralSettings, BackupAndRestoreWithTheirPanelsAndAlert)
{
    // Cancelling the save panel shows nothing.
    kvtest::whenFileDialogShows([](QFileDialog *d) { d->reject(); });
    QTest::mouseClick(control<QPushButton>(QStringLiteral("备份本机配置")), Qt::LeftButton);
    EXPECT_FALSE(view->showingBackupAlert());
    EXPECT_EQ(view->backupAlertMessage(), std::nullopt);

    // A completed backup, after the settings window was asked to save its draft.
    wake->setMouseButton(WheelMouseButton::sideBack);
    QSignalSpy flush(store.get(), &ConfigStore::kestavonFlushSettingsDraft);
    const QString file = userFiles.filePath(QStringLiteral("mine.json"));
    QString title;
    kvtest::whenFileDialogShows([&](QFileDialog *d) {
        title = d->windowTitle();
        kvtest::chooseFile(d, file);
    });
    QTest::mouseClick(control<QPushButton>(QStringLiteral("备份本机配置")), Qt::LeftButton);
    EXPECT_EQ(flush.count(), 1);
    EXPECT_EQ(title, QStringLiteral("备份本机配置（包含全部设置）"));
    EXPECT_EQ(view->backupAlertMessage(), QStringLiteral("本机完整配置已备份。"));
    ASSERT_TRUE(view->showingBackupAlert());
    EXPECT_EQ(view->backupAlert()->windowTitle(), QStringLiteral("备份与恢复"));
    EXPECT_EQ(AlertLayout::informativeText(*view->backupAlert()), QStringLiteral("本机完整配置已备份。"));
    ASSERT_EQ(view->backupAlert()->buttons().size(), 1);
    EXPECT_EQ(view->backupAlert()->buttons().first()->text(), QStringLiteral("好"));
    view->backupAlert()->buttons().first()->click();
    EXPECT_FALSE(view->showingBackupAlert());

    // Restoring it after a change brings the backed-up wake button back to the panel.
    wake->setMouseButton(WheelMouseButton::middle);
    restoreFrom(file);
    EXPECT_EQ(flush.count(), 1); // no flush before a restore
    EXPECT_EQ(view->backupAlertMessage(),
              QStringLiteral("本机完整配置已恢复。失效的文件访问权限需要在对应动作中重新选择。"));
    EXPECT_TRUE(view->showingBackupAlert());
    EXPECT_EQ(wake->settings().mouseButton, WheelMouseButton::sideBack);
    EXPECT_EQ(control<QComboBox>(QStringLiteral("唤出按键"))->currentText(), QStringLiteral("侧键 1"));
    view->backupAlert()->buttons().first()->click();

    // A backup copy that no save of this run made (another program's) is kept, and the
    // restore's words say so.
    writeFile(store->configURL() + QStringLiteral(".backup"), "theirs");
    restoreFrom(file);
    const QString told = view->backupAlertMessage().value_or(QString());
    EXPECT_TRUE(told.startsWith(QStringLiteral("本机完整配置已恢复。失效的文件访问权限需要在对应动作中重新选择。恢复前的 ")))
        << told.toStdString();
    for (const QString &part : {QStringLiteral("config.json.backup-2"), QFileInfo(store->configURL()).path(),
                                QStringLiteral("这样的副本每个文件只保留最近的 10 份")})
        EXPECT_TRUE(told.contains(part)) << told.toStdString();
    EXPECT_EQ(readFile(store->configURL() + QStringLiteral(".backup-2")), QByteArray("theirs"));
    view->backupAlert()->buttons().first()->click();

    // A file that is not a backup.
    const QString notBackup = userFiles.filePath(QStringLiteral("other.json"));
    writeFile(notBackup, "{\"hello\": 1}");
    const QByteArray configBefore = readFile(store->configURL());
    restoreFrom(notBackup);
    ASSERT_TRUE(view->backupAlertMessage().has_value());
    EXPECT_TRUE(view->backupAlertMessage()->startsWith(QStringLiteral("恢复失败：")));
    EXPECT_EQ(*view->backupAlertMessage(),
              QStringLiteral("恢复失败：") + KestavonFullBackup::decodeJSON("{\"hello\": 1}").error().description());
    EXPECT_EQ(readFile(store->configURL()), configBefore);
}

TEST_F(GeneralSettings, ARestoreWinsOverADraftSaveStillPending)
{
    // What the backup holds.
    AppConfiguration kept = store->configuration(ProfileSelection::defaultProfile());
    kept.renamePreset(kept.activeWheelPresetID, QStringLiteral("备份里的"));
    ASSERT_TRUE(store->saveConfiguration(kept, ProfileSelection::defaultProfile()).isNull());
    const QString file = userFiles.filePath(QStringLiteral("backup.json"));
    writeFile(file, backupBytes());
    AppConfiguration later = store->configuration(ProfileSelection::defaultProfile());
    later.renamePreset(later.activeWheelPresetID, QStringLiteral("之后改的"));
    ASSERT_TRUE(store->saveConfiguration(later, ProfileSelection::defaultProfile()).isNull());

    // The settings window's draft save, with an edit waiting for it.
    std::function<void()> due;
    auto drafts = makeSettingsDraftPersistence(*store, [&due] { return std::make_unique<ManualTimer>(&due); });
    AppConfiguration editing = store->configuration(ProfileSelection::defaultProfile());
    editing.renamePreset(editing.activeWheelPresetID, QStringLiteral("编辑中"));
    const auto request = SettingsDraftSaveRequest::make(*store, editing, ProfileSelection::defaultProfile());
    drafts->schedule(request);

    restoreFrom(file);
    ASSERT_EQ(view->backupAlertMessage(),
              QStringLiteral("本机完整配置已恢复。失效的文件访问权限需要在对应动作中重新选择。"));
    view->backupAlert()->buttons().first()->click();
    const QByteArray restored = readFile(store->configURL());
    EXPECT_TRUE(restored.contains("备份里的"));

    // The wait ends, the window closes and flushes, and the same request comes again
    // late: none of them writes over the restored files.
    if (due)
        due();
    drafts->flushNow();
    drafts->schedule(request);
    ASSERT_TRUE(due);
    due();
    EXPECT_EQ(readFile(store->configURL()), restored);
    EXPECT_EQ(store->defaultConfiguration().activeWheelPreset().name, QStringLiteral("备份里的"));
}

// While a restore writes, the window answers and shows how far it is; the backup and
// restore buttons wait for its end, also across a switch of the scheme.
TEST_F(GeneralSettings, WhileARestoreRunsTheWindowShowsHowFarItIs)
{
    for (int i = 0; i < 30; ++i)
        store->addAppProfile(QStringLiteral("org.example.app%1").arg(i), QStringLiteral("应用 %1").arg(i));
    const QString file = userFiles.filePath(QStringLiteral("backup.json"));
    writeFile(file, backupBytes());
    // The writing thread waits when it first puts a profile file in place (every file is
    // written by then) until the test lets it go.
    QSemaphore reached, release;
    std::atomic<bool> armed{true};
    const auto letGo = qScopeGuard([&] {
        release.release();
        EXPECT_TRUE(QTest::qWaitFor([this] { return !store->isRestoringFullBackup(); }, 60000))
            << "the restore did not end";
        files.setFaultInjector({});
    });
    files.setFaultInjector([&](AtomicFileStore::Step step, const QString &path) -> std::optional<FileError> {
        if (step == AtomicFileStore::Step::rename && path.contains(QStringLiteral("/profiles/"))
            && armed.exchange(false)) {
            reached.release();
            release.acquire();
        }
        return std::nullopt;
    });
    const auto statusLine = [this]() -> QLabel * {
        for (QLabel *l : view->column()->findChildren<QLabel *>())
            if (l->text().startsWith(QStringLiteral("正在恢复本机配置")))
                return l;
        return nullptr;
    };

    kvtest::whenFileDialogShows([file](QFileDialog *d) { kvtest::chooseFile(d, file); });
    QTest::mouseClick(control<QPushButton>(QStringLiteral("恢复本机配置")), Qt::LeftButton);
    ASSERT_TRUE(store->isRestoringFullBackup());
    ASSERT_TRUE(QTest::qWaitFor([&] { return reached.tryAcquire(); }, 60000));
    // Every file was written before the first rename: the progress has come this far.
    ASSERT_TRUE(QTest::qWaitFor([&] { return statusLine() && statusLine()->text().endsWith(QStringLiteral("%")); }, 60000));
    EXPECT_FALSE(statusLine()->isHidden());
    EXPECT_EQ(statusLine()->accessibleName(), statusLine()->text());
    EXPECT_FALSE(control<QPushButton>(QStringLiteral("恢复本机配置"))->isEnabled());
    EXPECT_FALSE(control<QPushButton>(QStringLiteral("备份本机配置"))->isEnabled());
    appearance->setMode(AppearanceMode::Dark);
    ASSERT_NE(statusLine(), nullptr) << "the rebuilt column shows it too";
    EXPECT_FALSE(control<QPushButton>(QStringLiteral("恢复本机配置"))->isEnabled());
    EXPECT_FALSE(view->showingBackupAlert());

    release.release();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !store->isRestoringFullBackup(); }, 60000));
    EXPECT_EQ(statusLine(), nullptr);
    EXPECT_TRUE(control<QPushButton>(QStringLiteral("恢复本机配置"))->isEnabled());
    EXPECT_TRUE(control<QPushButton>(QStringLiteral("备份本机配置"))->isEnabled());
    EXPECT_EQ(view->backupAlertMessage(),
              QStringLiteral("本机完整配置已恢复。失效的文件访问权限需要在对应动作中重新选择。"));
}

TEST_F(GeneralSettings, PagesOpenOnlyWhenClickedAndTheManualButtonShowsTheManual)
{
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    EXPECT_TRUE(launcher.openedUrls.isEmpty());
    auto *website = control<SettingsLinkButton>(QStringLiteral("kestavon.example"));
    ASSERT_NE(website, nullptr);
    QTest::mouseClick(website, Qt::LeftButton);
    QTest::mouseClick(control<SettingsLinkButton>(QStringLiteral("隐私政策")), Qt::LeftButton);
    QTest::mouseClick(control<SettingsLinkButton>(QStringLiteral("用户协议")), Qt::LeftButton);
    EXPECT_EQ(launcher.openedUrls,
              (QStringList{"https://kestavon.example", "https://kestavon.example/privacy",
                           "https://kestavon.example/terms"}));
    QTest::mouseClick(control<QPushButton>(QStringLiteral("打开用户手册")), Qt::LeftButton);
    EXPECT_EQ(manualShown, 1);
    view->hide();
}

// The backup alert is made once and shown again for each backup and restore: shown again
// after a switch of the colour scheme, it is drawn in the scheme now in use.
TEST_F(GeneralSettings, TheBackupAlertFollowsASwitchOfTheScheme)
{
    struct Case
    {
        AppearanceMode mode;
        bool dark;
    } cases[] = {{AppearanceMode::Light, false}, {AppearanceMode::Dark, true}, {AppearanceMode::Light, false}};
    int backups = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dark ? "dark" : "light");
        const QString file = userFiles.filePath(QStringLiteral("scheme-%1.json").arg(++backups));
        appearance->setMode(c.mode);
        QApplication::processEvents();
        kvtest::whenFileDialogShows([&](QFileDialog *d) { kvtest::chooseFile(d, file); });
        QTest::mouseClick(control<QPushButton>(QStringLiteral("备份本机配置")), Qt::LeftButton);
        ASSERT_TRUE(view->showingBackupAlert());
        QMessageBox *box = view->backupAlert();
        QApplication::processEvents();
        const QImage shot = box->grab().toImage();
        const QColor background = shot.pixelColor(3, 3);
        EXPECT_EQ(AlertLayout::informativeText(*box), QStringLiteral("本机完整配置已备份。"));
        const QLabel *text = kvtest::informativeLabel(*box);
        ASSERT_TRUE(text);
        const QColor ink = text->palette().color(text->foregroundRole());
        if (c.dark) {
            EXPECT_LT(background.lightness(), 90) << background.name().toStdString();
            EXPECT_GT(ink.lightness(), 160) << ink.name().toStdString();
        } else {
            EXPECT_GT(background.lightness(), 200) << background.name().toStdString();
            EXPECT_LT(ink.lightness(), 90) << ink.name().toStdString();
        }
        box->buttons().first()->click();
        ASSERT_FALSE(view->showingBackupAlert());
    }
}
