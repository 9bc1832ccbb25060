// The window view, offscreen: its geometry follows the layout metrics, the wheel switch
// dims the editor, the hosts take the other parts' widgets, and the alerts show the
// own texts and buttons and clear their state however they are dismissed.
#include "SettingsTestRig.h"
#include "support/AlertChecks.h"

#include "ui/AppearanceSettingsStore.h"
#include "model/UserDefaults.h"
#include "settings/ActionCategoryButton.h"
#include "settings/ActionCategoryPicker.h"
#include "settings/ActionLibraryView.h"
#include "settings/ProfileContextBar.h"
#include "settings/SettingsDesign.h"
#include "settings/SettingsAlertPresenter.h"
#include "settings/SettingsContentHost.h"
#include "settings/SettingsDivider.h"
#include "settings/SettingsLibraryColumn.h"
#include "settings/SettingsSwitch.h"
#include "settings/SettingsTopBar.h"
#include "settings/SettingsWheelColumn.h"
#include "settings/SettingsWindowView.h"
#include "ui/OneLineLabel.h"
#include "wheel/WheelGeometry.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

using namespace settingstest;

namespace {

// Adds an offscreen settings window to the plain rig. The view is built on the rig's own model
// and, as a member of the derived struct, is destroyed before the base's model and store, so it
// never outlives what it refers to. Tests change the model or the store, let the event loop run,
// then read the widgets.
struct ViewRig : Rig
{
    std::unique_ptr<SettingsWindowView> view;
    ViewRig()
    {
        // The permission reads as granted, so what these tests see doesn't depend on the rights of
        // the machine they run on.
        PermissionMenuButton::Permission granted;
        granted.isGranted = [] { return true; };
        view = std::make_unique<SettingsWindowView>(*model, granted);
        view->resize(1260, 690);
        view->show();
        QApplication::processEvents();
    }
    // Gives the alert up to 20 rounds of the event loop to appear and returns null if none does,
    // which is why callers assert on the result. An alert that is already up is returned at once,
    // without running any events. A test that has just closed or changed a box must therefore call
    // processEvents itself first, or it may be handed the old box or the old text.
    QMessageBox *alertUp()
    {
        for (int i = 0; i < 20 && !view->alerts()->currentAlert(); ++i)
            QApplication::processEvents();
        return view->alerts()->currentAlert();
    }
    // Finds a button by its exact text; null when no button has it, or when the one that does is
    // not a QPushButton.
    static QPushButton *button(QMessageBox *box, const QString &text)
    {
        for (QAbstractButton *b : box->buttons()) {
            if (b->text() == text)
                return qobject_cast<QPushButton *>(b);
        }
        return nullptr;
    }
};

} // namespace

TEST(SettingsWindowView, GeometryFollowsTheMetricsOnResize)
{
    ViewRig rig;
    SettingsWindowView &view = *rig.view;
    EXPECT_EQ(view.topBar()->geometry(), QRect(0, 0, 1260, 50));
    EXPECT_EQ(view.layoutMetrics(), SettingsLayoutMetrics::make(QSizeF(1260, 640)));
    const QList<SettingsDivider *> dividers = view.dividers();
    // Dividers and columns are measured from the body under the 50 px top bar, so y starts again
    // at 0 and the full height is 690 - 50 = 640. Across, the library ends at 264 + 458 = 722,
    // where the wheel column begins, and 722 + 538 = 1260 reaches the window's edge. The second
    // divider starts under the 46 px context bar, leaving 640 - 46 = 594; the two columns start at
    // 58, leaving 582.
    EXPECT_EQ(dividers.at(0)->geometry(), QRect(264, 0, 1, 640));
    EXPECT_EQ(dividers.at(1)->geometry(), QRect(722, 46, 1, 594));
    EXPECT_EQ(dividers.at(2)->geometry(), QRect(264, 46, 996, 1));
    EXPECT_EQ(view.contextBar()->geometry(), QRect(264, 0, 996, 46));
    EXPECT_EQ(view.libraryColumn()->geometry(), QRect(264, 58, 458, 582));
    EXPECT_EQ(view.wheelColumn()->geometry(), QRect(722, 58, 538, 582));
    EXPECT_GE(view.wheelColumn()->editorHost()->height(), 458);

    // The spy starts after the first layout, so it counts the coming resize alone. Width and
    // height both change there, yet the new metrics must be announced once, not once per
    // dimension.
    QSignalSpy changed(&view, &SettingsWindowView::layoutMetricsChanged);
    view.resize(960, 950);
    QApplication::processEvents();
    EXPECT_EQ(changed.count(), 1);
    // The wheel column is 410.256 wide before rounding, which gives a scale of 378.256 / 424,
    // about 0.892. Its left edge is 960 - 410.256 = 549.744, placed on the whole pixel 550.
    EXPECT_NEAR(view.layoutMetrics().wheelPreviewScale, (410.256 - 32) / 424, 0.001);
    EXPECT_EQ(view.wheelColumn()->x(), 550);
    // Looking the metrics up from a widget deep inside the window must give the window's current
    // ones, not those from before the resize.
    EXPECT_EQ(SettingsLayoutMetrics::of(view.wheelColumn()->editorHost()), view.layoutMetrics());
    EXPECT_EQ(view.minimumSize(), QSize(960, 563));
}

// At the smallest window every category button shows its whole name, plain and in the
// heavier type of the chosen one, however the row shares its width.
TEST(SettingsWindowView, EveryCategoryNameIsWholeAtTheMinimumSize)
{
    ViewRig rig;
    SettingsWindowView &view = *rig.view;
    // The list of shortcuts is replaced by a launch failure, so the library needs no outside
    // program and the test gives the same result on every machine.
    auto *library = new ActionLibraryView([](std::stop_token) -> MacShortcutsListResult {
        return ProcessRunError{ProcessRunError::Kind::LaunchFailed, 2, "No such file or directory"};
    }, nullptr);
    view.setLibraryContent(library);
    view.resize(view.minimumSize());
    QApplication::processEvents();
    ActionCategoryPicker *picker = library->picker();
    // Guards the test itself: had the row not shrunk with the window, every name would fit easily
    // and the checks below would prove nothing.
    ASSERT_LT(picker->width(), 330) << "not the row of the smallest window";
    // Goes through every pair of chosen and shown category, because the heavier type of the chosen
    // button changes how much width the others are left with.
    for (ActionType chosen : ActionType::allCases()) {
        picker->selectCategory(chosen);
        for (ActionType category : ActionType::allCases()) {
            SCOPED_TRACE(category.rawValue().toStdString() + (category == chosen ? " chosen" : ""));
            const ActionCategoryButton *button = picker->button(category);
            ASSERT_TRUE(button);
            // The shown title equals the full text only when nothing was cut from it.
            EXPECT_EQ(button->shownTitle().toStdString(), button->text().toStdString())
                << "button " << button->width() << " px wide in a row of " << picker->width();
            EXPECT_TRUE(picker->rect().contains(button->geometry()));
        }
    }
}

TEST(SettingsWindowView, TheWheelSwitchDimsTheEditorAndFollowsTheDraft)
{
    ViewRig rig;
    SettingsWheelColumn *wheel = rig.view->wheelColumn();
    EXPECT_TRUE(wheel->enabledSwitch()->isChecked());
    EXPECT_DOUBLE_EQ(wheel->editorOpacity(), 1.0);
    // First direction: a click on the switch reaches the draft, and the editor dims to 0.55.
    QTest::mouseClick(wheel->enabledSwitch(), Qt::LeftButton);
    EXPECT_FALSE(rig.model->draft().wheelEnabled);
    EXPECT_DOUBLE_EQ(wheel->editorOpacity(), 0.55);
    // Other direction: a change made in the model, with no click, must move the switch and restore
    // the opacity.
    rig.model->setWheelEnabled(true);
    EXPECT_TRUE(wheel->enabledSwitch()->isChecked());
    EXPECT_DOUBLE_EQ(wheel->editorOpacity(), 1.0);
    EXPECT_EQ(wheel->enabledSwitch()->accessibleName(), QStringLiteral("启用轮盘"));
}

TEST(SettingsWindowView, HostsTakeTheOtherPartsAndTheContextBarFollowsTheProfile)
{
    ViewRig rig;
    auto *sidebar = new QWidget;
    auto *library = new QWidget;
    auto *editor = new QWidget;
    auto *presetBar = new QWidget;
    auto *bell = new QWidget;
    rig.view->setProfileColumnContent(sidebar);
    rig.view->setLibraryContent(library);
    rig.view->setWheelEditor(editor);
    rig.view->setPresetBar(presetBar);
    rig.view->setBellWidget(bell);
    QApplication::processEvents();
    EXPECT_EQ(rig.view->profileHost()->content(), sidebar);
    EXPECT_EQ(rig.view->topBar()->bellWidget(), bell);
    // A widget added to a window that is already on show stays hidden until something shows it, so
    // this proves that the host does so.
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(presetBar->height(), 28);

    EXPECT_EQ(rig.view->contextBar()->title(), QStringLiteral("全局"));
    const QUuid a = rig.addProfile(QStringLiteral("终端"));
    rig.model->selectProfile(ProfileSelection::app(a));
    EXPECT_EQ(rig.view->contextBar()->title(), QStringLiteral("终端"));
    EXPECT_EQ(rig.view->contextBar()->description(), QStringLiteral("仅适用于 终端"));
}

TEST(SettingsWindowView, AlertsShowTheirButtonsAndEscapeCancels)
{
    ViewRig rig;
    const QUuid a = rig.addProfile(QStringLiteral("甲"));
    // Asking for the removal only opens the question. The binding stays in the store until the
    // delete button is pressed, as the count after Escape shows.
    rig.model->requestRemoveProfile(AppProfileBinding{a, QString(), QStringLiteral("甲"), true});
    QMessageBox *box = rig.alertUp();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), QStringLiteral("删除应用配置？"));
    EXPECT_EQ(AlertLayout::informativeText(*box), QStringLiteral("将删除「甲」的独立轮盘配置，此操作不可恢复。"));
    QPushButton *remove = ViewRig::button(box, QStringLiteral("删除"));
    ASSERT_TRUE(remove);
    EXPECT_EQ(box->buttonRole(remove), QMessageBox::DestructiveRole);
    ASSERT_TRUE(ViewRig::button(box, QStringLiteral("取消")));
    QTest::keyClick(box, Qt::Key_Escape);
    QApplication::processEvents();
    // Escape must clear the pending request as well as close the box; the same profile is asked
    // about again right after this.
    EXPECT_FALSE(rig.model->profilePendingDeletion());
    EXPECT_EQ(rig.store->appProfileBindings().size(), 1);

    rig.model->requestRemoveProfile(AppProfileBinding{a, QString(), QStringLiteral("甲"), true});
    box = rig.alertUp();
    ASSERT_TRUE(box);
    ViewRig::button(box, QStringLiteral("删除"))->click();
    QApplication::processEvents();
    EXPECT_TRUE(rig.store->appProfileBindings().isEmpty());

    rig.model->showWheelIOAlert(QStringLiteral("「全局 · 默认」可分享预设已导出。"));
    box = rig.alertUp();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), QStringLiteral("轮盘配置"));
    // With a single button there is nothing to cancel, but Escape must still close the box and
    // clear the model's flag.
    EXPECT_EQ(box->buttons().size(), 1);
    QTest::keyClick(box, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(rig.model->showingWheelIOAlert());

    // The text goes to two places: the store keeps it as its message, and the model brings it up
    // as the alert. Answering the alert must clear the store's copy too, which the last check of
    // this test looks at.
    rig.store->setPersistenceMessage(QStringLiteral("无法写入配置文件"));
    rig.model->showStorageAlert(rig.store->persistenceMessage());
    box = rig.alertUp();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), QStringLiteral("配置存储"));
    EXPECT_EQ(AlertLayout::informativeText(*box), QStringLiteral("无法写入配置文件"));
    // A problem that comes while it is up shows in it, after the first.
    rig.model->showStorageAlert(QStringLiteral("无法读取 sticky-notes.json 及其备份，已保留原文件。"));
    QApplication::processEvents();
    // The same pointer means the open box took the second text, rather than a second box opening
    // or replacing it.
    ASSERT_EQ(rig.alertUp(), box);
    EXPECT_EQ(AlertLayout::informativeText(*box),
              QStringLiteral("无法写入配置文件\n\n无法读取 sticky-notes.json 及其备份，已保留原文件。"));
    ViewRig::button(box, QStringLiteral("好"))->click();
    QApplication::processEvents();
    EXPECT_TRUE(rig.store->persistenceMessage().isNull());
}

// The window's alerts never break a line inside a name or a word.
TEST(SettingsWindowView, AlertsWrapBetweenPhrases)
{
    ViewRig rig;
    // A short name, a longer one without spaces and one with spaces, since a line could break
    // wrongly in each in a different way. Each pass closes its box so that the next one gets a new
    // box.
    for (const QString &name : {QStringLiteral("默认"), QStringLiteral("终端模拟器"), QStringLiteral("Visual Studio Code")}) {
        SCOPED_TRACE(name.toStdString());
        const QUuid a = rig.addProfile(name);
        rig.model->requestRemoveProfile(AppProfileBinding{a, QString(), name, true});
        QMessageBox *box = rig.alertUp();
        ASSERT_TRUE(box);
        QApplication::processEvents();
        EXPECT_EQ(kvtest::alertBreaksInsidePhrases(*box), 0) << kvtest::alertShownText(*box);
        QTest::keyClick(box, Qt::Key_Escape);
        QApplication::processEvents();
    }
    // A name of any length: quoted recognisably (its beginning and "…"), in an alert no
    // taller than the screen, which comes up at once.
    {
        const QString name = QStringLiteral("超长名字") + QString(100'000, u'名');
        const QUuid a = rig.addProfile(name);
        rig.model->requestRemoveProfile(AppProfileBinding{a, QString(), name, true});
        QMessageBox *box = rig.alertUp();
        ASSERT_TRUE(box);
        QApplication::processEvents();
        // The expected text uses the same shortening function as the alert, so the test doesn't
        // fix where the cut falls. The check after it sets the lower limit: the first seven
        // characters of the name must survive.
        EXPECT_EQ(AlertLayout::informativeText(*box),
                  QStringLiteral("将删除「") + WheelGeometry::shownText(name) + QStringLiteral("」的独立轮盘配置，此操作不可恢复。"));
        EXPECT_TRUE(AlertLayout::informativeText(*box).contains(QStringLiteral("超长名字名名名")));
        // Lines as laid out (the name broken only where it has to be), none added by the box.
        const QLabel *label = kvtest::informativeLabel(*box);
        ASSERT_TRUE(label);
        // The lines are worked out again in the label's own font, because a different font would
        // break them elsewhere. A mismatch means the message box wrapped the text a second time.
        EXPECT_EQ(kvtest::alertShownText(*box),
                  AlertLayout::lines(AlertLayout::informativeText(*box), label->font()).join(QStringLiteral(" | ")).toStdString());
        EXPECT_LE(box->height(), box->screen()->availableGeometry().height());
        QTest::keyClick(box, Qt::Key_Escape);
        QApplication::processEvents();
    }
    rig.store->setPersistenceMessage(QStringLiteral(
        "无法保存配置：磁盘已满。请先清理磁盘空间，再重新打开设置窗口；在此之前所做的修改仍保留在窗口中，下次保存时会一并写入。"));
    rig.model->showStorageAlert(rig.store->persistenceMessage());
    QMessageBox *box = rig.alertUp();
    ASSERT_TRUE(box);
    QApplication::processEvents();
    EXPECT_EQ(kvtest::alertBreaksInsidePhrases(*box), 0) << kvtest::alertShownText(*box);
    // Unlike a long name, a long message is never shortened: all of it must be in the alert.
    EXPECT_EQ(AlertLayout::informativeText(*box), rig.store->persistenceMessage());
}

TEST(SettingsWindowView, TheFolderConfirmationRunsTheHeldEditOnDelete)
{
    ViewRig rig;
    // The folder is put in slot 2, the slot emptied next. Because that slot holds a folder, the
    // edit isn't applied at once but held by the guard until the alert is answered.
    rig.model->editDraft([](AppConfiguration &c) { c.createFolder(QStringLiteral("工具"), QStringLiteral("folder"), 2); });
    rig.model->unassignSlot(2);
    QMessageBox *box = rig.alertUp();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), QStringLiteral("删除分组？"));
    EXPECT_EQ(AlertLayout::informativeText(*box), QStringLiteral("「工具」及其中的内容将被删除。"));
    ViewRig::button(box, QStringLiteral("删除"))->click();
    QApplication::processEvents();
    // Both halves matter: the guard no longer holds the edit, and the edit has really been applied
    // to the draft.
    EXPECT_FALSE(rig.guard.hasPendingFolderApply());
    EXPECT_TRUE(rig.model->draft().activeWheelPreset().folders.isEmpty());
}

TEST(SettingsWindowView, LightAndDarkFollowTheAppearanceModeAtOnce)
{
    ViewRig rig;
    QTemporaryDir dir;
    // The settings live in a temporary folder, so the user's own appearance setting is neither
    // read nor changed. The folder, the settings and the store are declared in this order because
    // each needs the one before it and they are destroyed in reverse.
    std::unique_ptr<QSettings> defaults{UserDefaults::open(dir.path() + "/Kestavon.conf")};
    AppearanceSettingsStore appearance(*defaults, {});
    auto topBarPixel = [&rig] {
        QApplication::processEvents();
        // Left end of the top bar, clear of the title and the buttons: the gradient's start.
        return rig.view->grab(QRect(2, 10, 4, 4)).toImage().pixelColor(1, 1);
    };
    // Samples a point in the left column, whose background is one flat colour and can be compared
    // exactly; the top bar's gradient is only held to a lightness range. This one runs no events
    // itself and relies on the calls before it having done so.
    auto bodyPixel = [&rig] { return rig.view->grab(QRect(100, 600, 4, 4)).toImage().pixelColor(1, 1); };

    appearance.setMode(AppearanceMode::Dark);
    QApplication::processEvents();
    EXPECT_EQ(SettingsDesign::schemeOf(rig.view->topBar()), ColorScheme::Dark);
    EXPECT_LT(topBarPixel().lightness(), 80);
    EXPECT_EQ(bodyPixel().rgb(), SettingsDesign::panelBackground(ColorScheme::Dark).rgb());

    appearance.setMode(AppearanceMode::Light);
    QApplication::processEvents();
    EXPECT_EQ(SettingsDesign::schemeOf(rig.view->contextBar()), ColorScheme::Light);
    EXPECT_GT(topBarPixel().lightness(), 230);
    EXPECT_EQ(bodyPixel().rgb(), QColor(Qt::white).rgb());
}

// A screen reader walking the window meets the top bar and the three columns by name.
TEST(SettingsWindowView, TheTopBarAndTheColumnsHaveAccessibleNames)
{
    ViewRig rig;
    struct Case
    {
        QWidget *part;
        QString name;
    } cases[] = {
        {rig.view->topBar(), QStringLiteral("顶部栏")},
        {rig.view->findChild<QWidget *>(QStringLiteral("profileColumn")), QStringLiteral("应用配置")},
        {rig.view->libraryColumn(), QStringLiteral("动作库")},
        {rig.view->wheelColumn(), QStringLiteral("轮盘编排")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        ASSERT_TRUE(c.part);
        QAccessibleInterface *part = QAccessible::queryAccessibleInterface(c.part);
        ASSERT_TRUE(part);
        EXPECT_EQ(part->text(QAccessible::Name), c.name);
        // Reachable from the window's root, as a screen reader reaches it.
        QAccessibleInterface *up = part;
        // Climbs the accessible parents until it meets the window. If the chain ends first, the
        // pointer is null and the check below fails.
        while (up && up->object() != rig.view.get())
            up = up->parent();
        EXPECT_TRUE(up);
    }
}

// A profile's name shows on one line in the bar above the columns, cut with "…", however
// long it is and whatever line breaks it holds; the bar keeps its height.
TEST(ProfileContextBar, ALongNameWithLineBreaksTakesOneLine)
{
    ProfileContextBar bar;
    bar.resize(996, 46);
    // Holds two kinds of line break, a newline and the Unicode line separator, ahead of 100,000
    // more characters, so both breaks fall in the part that could be shown.
    const QString name = QStringLiteral("超长应用名\n第二行\u2028第三行") + QString(100000, u'名');
    bar.setContext(name, QStringLiteral("仅适用于 ") + name);
    bar.show();
    QApplication::processEvents();
    EXPECT_EQ(bar.title(), name); // the name itself is kept
    EXPECT_LE(bar.sizeHint().height(), 46);
    for (const char *label : {"contextTitle", "contextDescription"}) {
        SCOPED_TRACE(label);
        const auto *shown = bar.findChild<OneLineLabel *>(QString::fromLatin1(label));
        ASSERT_NE(shown, nullptr);
        // The width asked for must stay bounded: a label asking for room for the whole name would
        // push the layout far past the window.
        EXPECT_LE(shown->sizeHint().width(), 400);
        EXPECT_FALSE(shown->shownText().contains(u'\n'));
        EXPECT_FALSE(shown->shownText().contains(QChar::LineSeparator));
        EXPECT_TRUE(shown->shownText().endsWith(QChar(0x2026))) << shown->width() << " [" << shown->shownText().left(60).toStdString() << "]";
        // Measured in the label's own font, the shortened text must fit the width the label really
        // got; otherwise the "…" itself would be cut off.
        EXPECT_LE(shown->fontMetrics().horizontalAdvance(shown->shownText()), shown->width());
    }
}
