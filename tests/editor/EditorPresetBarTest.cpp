// The preset bar: its menus and what each command does to the configuration.
#include "editor/WheelPresetBar.h"
#include "editor/WheelPresetChip.h"
#include "EditorTestSupport.h"
#include "support/AlertChecks.h"
#include "support/KeyboardStops.h"
#include "support/ManualDebounceTimer.h"
#include "ui/AppearanceSettingsStore.h"
#include "ui/MenuItemTitle.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace editortest;

namespace {

// A separator becomes "—" in the result, so one list comparison checks the grouping of a menu as
// well as the wording and order of its entries.
QStringList menuTexts(QMenu *menu)
{
    QStringList t;
    for (QAction *a : menu->actions())
        t << (a->isSeparator() ? QStringLiteral("—") : a->text());
    return t;
}

// A preset bar over a draft configuration. The bar reads and writes the draft through its binding,
// and what it asks of its owner comes back as entries in activated and copied. The callbacks
// capture this and the timer keeps the address of flashEnds, so a rig must stay where it was
// built.
struct BarRig
{
    EditorDraft draft;
    // The ids the bar asked to activate, oldest first. The callback also writes them to the draft,
    // so a switch takes effect as it would for a real owner.
    QList<QUuid> activated;
    QList<ProfileSelection> copied;
    // The wait that ends the chip's flash, fired by hand.
    std::function<void()> flashEnds;
    // Borrowed: the bar owns the timer. Null until the bar calls the timer factory, so read it
    // after something that starts a flash.
    kvtest::ManualTimer *flashTimer = nullptr;
    // Declared last so that it is destroyed first, while the draft, the lists and flashEnds that
    // its callbacks refer to are still alive.
    std::unique_ptr<WheelPresetBar> bar;

    explicit BarRig(const AppConfiguration &c, QList<ProfileMoveTarget> targets = {})
    {
        // Filled in before the bar is built, so the bar finds the presets in place from its
        // construction on.
        draft.value = c;
        bar = std::make_unique<WheelPresetBar>(
            draft.binding(), targets, [this](const ProfileSelection &s) { copied.append(s); },
            [this](const QUuid &id) {
                activated.append(id);
                // The change is made on a copy and handed over whole through set, not written into
                // draft.value behind the draft's back.
                AppConfiguration v = draft.value;
                v.activeWheelPresetID = id;
                draft.set(v);
            },
            [this] {
                auto timer = std::make_unique<kvtest::ManualTimer>(&flashEnds);
                // The raw pointer is taken before the return moves ownership out of the lambda;
                // afterwards timer is empty.
                flashTimer = timer.get();
                return timer;
            });
    }
};

// Optional entries come and go with the data: one preset leaves out the delete entry, and no
// targets leave out the copy submenu. With two presets and one target both are there, each behind
// its own separator.
TEST(PresetBar, MenusFollowThePresetsAndTargets)
{
    AppConfiguration one = sampleConfiguration();
    one.wheelPresets.removeLast();
    BarRig single(one);
    single.bar->rebuildManageMenu();
    EXPECT_EQ(menuTexts(single.bar->manageMenu()),
              (QStringList{QStringLiteral("重命名预设"), QStringLiteral("—"), QStringLiteral("新建预设"),
                           QStringLiteral("复制当前预设")}));

    ProfileMoveTarget global{ProfileSelection::defaultProfile(), QStringLiteral("全局")};
    BarRig two(sampleConfiguration(), {global});
    two.bar->rebuildManageMenu();
    EXPECT_EQ(menuTexts(two.bar->manageMenu()),
              (QStringList{QStringLiteral("重命名预设"), QStringLiteral("—"), QStringLiteral("新建预设"),
                           QStringLiteral("复制当前预设"), QStringLiteral("—"), QStringLiteral("复制到其他应用配置"),
                           QStringLiteral("—"), QStringLiteral("删除当前预设")}));
    // Positions count separators: rename 0, separator 1, new 2, duplicate 3, separator 4, copy to
    // other profiles 5. An entry added above the submenu shifts this index, here and in
    // MenuItemsCutLongNames.
    QMenu *copy = two.bar->manageMenu()->actions()[5]->menu();
    ASSERT_TRUE(copy);
    EXPECT_EQ(menuTexts(copy), QStringList{QStringLiteral("全局")});
    copy->actions()[0]->trigger();
    EXPECT_EQ(two.copied, QList<ProfileSelection>{ProfileSelection::defaultProfile()});

    two.bar->rebuildPresetMenu();
    EXPECT_EQ(menuTexts(two.bar->presetMenu()), (QStringList{QStringLiteral("默认"), QStringLiteral("预设 2")}));
    EXPECT_TRUE(two.bar->presetMenu()->actions()[0]->isChecked());
    // The first preset is the active one, so choosing it must not reach the activation callback.
    // The second choice below is then the first id recorded, hence the size of 1.
    two.bar->presetMenu()->actions()[0]->trigger();
    EXPECT_TRUE(two.activated.isEmpty()) << "the active preset is not activated again";
    two.bar->presetMenu()->actions()[1]->trigger();
    EXPECT_EQ(two.activated.size(), 1);
    EXPECT_EQ(two.bar->chip()->accessibleName(), QStringLiteral("切换轮盘预设"));
}

TEST(PresetBar, NewPresetsAreNumberedFromTheCountOnwards)
{
    AppConfiguration c = sampleConfiguration();
    // With two presets the next number would be 2 + 1 = 3. Giving that name to the second preset
    // makes the new one move on to 4.
    c.wheelPresets[1].name = QStringLiteral("预设 3");
    BarRig rig(c);
    rig.bar->addPreset(false);
    ASSERT_EQ(rig.draft.value.wheelPresets.size(), 3);
    EXPECT_EQ(rig.draft.value.wheelPresets[2].name, QStringLiteral("预设 4"));
    EXPECT_EQ(rig.draft.value.activeWheelPresetID, rig.draft.value.wheelPresets[2].id);
    EXPECT_TRUE(rig.draft.value.wheelPresets[2].folders.isEmpty());
    // The preset added above is active by now, so it is the one whose layout the copy must carry:
    // index 3 is compared with index 2, not with the sample's first preset.
    rig.bar->addPreset(true);
    EXPECT_EQ(rig.draft.value.wheelPresets[3].layout, rig.draft.value.wheelPresets[2].layout);
}

// The preset's name field takes 32,767 characters; a longer paste is cut and the dialog
// says so under the field.
TEST(PresetBar, TheRenameFieldTakesItsBoundAndSaysSo)
{
    BarRig rig(sampleConfiguration());
    rig.bar->beginRename();
    ASSERT_TRUE(rig.bar->renameDialog());
    auto *field = rig.bar->renameDialog()->findChild<QLineEdit *>();
    ASSERT_TRUE(field);
    QLabel *notice = nullptr;
    // The notice is looked up by its exact text before anything is pasted: the label exists from
    // the start and is merely hidden, so a change of wording fails at the assertion below.
    for (QLabel *label : rig.bar->renameDialog()->findChildren<QLabel *>()) {
        if (label->text() == QStringLiteral("已达 32,767 个字符的上限，超出的部分没有加入。"))
            notice = label;
    }
    ASSERT_TRUE(notice);
    // isVisibleTo asks whether the label would show if the dialog did, so the answer does not
    // depend on the dialog being on screen.
    EXPECT_FALSE(notice->isVisibleTo(rig.bar->renameDialog()));
    // The paste has to replace the present name. Of the 40,000 characters 32,767 then stay and
    // 7,233 are dropped; with the old name kept, part of the room would be taken already.
    field->selectAll();
    // This replaces whatever the clipboard held, so a test that pastes must set its own text
    // first.
    QApplication::clipboard()->setText(QString(40'000, QLatin1Char('n')));
    field->paste();
    EXPECT_EQ(field->text().size(), 32'767);
    EXPECT_TRUE(notice->isVisibleTo(rig.bar->renameDialog()));
    rig.bar->renameDialog()->reject();
}

TEST(PresetBar, RenameTrimsAndIgnoresBlankNames)
{
    BarRig rig(sampleConfiguration());
    rig.bar->beginRename();
    ASSERT_TRUE(rig.bar->renameDialog());
    // The prompt starts from the current name of the active preset, not from an empty field.
    EXPECT_EQ(rig.bar->renameDraft(), QStringLiteral("默认"));
    auto *field = rig.bar->renameDialog()->findChild<QLineEdit *>();
    ASSERT_TRUE(field);
    EXPECT_EQ(field->placeholderText(), QStringLiteral("名称"));
    // This first round goes through the dialog's own field and accept; the later ones use
    // setRenameDraft and commitRename, so both ways in are covered.
    field->setText(QStringLiteral("  工作  "));
    rig.bar->renameDialog()->accept();
    EXPECT_EQ(rig.draft.value.wheelPresets[0].name, QStringLiteral("工作"));
    EXPECT_FALSE(rig.bar->renamingPreset());

    rig.bar->beginRename();
    // Trimming leaves nothing of a space, a line break and a space. The commit must then keep the
    // old name rather than store an empty one.
    rig.bar->setRenameDraft(QStringLiteral(" \n "));
    rig.bar->commitRename();
    EXPECT_EQ(rig.draft.value.wheelPresets[0].name, QStringLiteral("工作"));

    // The prompt renames the preset it opened for, even after a switch.
    rig.bar->beginRename();
    // The draft's active preset is now the second, while the open prompt still belongs to the
    // first. A commit that looked up the active id at this point would rename the wrong one.
    rig.bar->activatePreset(rig.draft.value.wheelPresets[1].id);
    rig.bar->setRenameDraft(QStringLiteral("改名"));
    rig.bar->commitRename();
    EXPECT_EQ(rig.draft.value.wheelPresets[0].name, QStringLiteral("改名"));
    EXPECT_EQ(rig.draft.value.wheelPresets[1].name, QStringLiteral("预设 2"));
}

TEST(PresetBar, DeleteAsksAndFlashesTheNewActiveName)
{
    BarRig rig(sampleConfiguration());
    rig.bar->requestDelete();
    QMessageBox *alert = rig.bar->deleteAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), QStringLiteral("删除预设？"));
    EXPECT_EQ(AlertLayout::informativeText(*alert), QStringLiteral("将删除「默认」，轮盘扇区布局不可恢复。"));
    // "取消" keeps it.
    for (QAbstractButton *b : alert->buttons())
        if (b->text() == QStringLiteral("取消"))
            b->click();
    EXPECT_EQ(rig.draft.value.wheelPresets.size(), 2);
    // Cancelling must also clear the pending deletion, not just close the question, or the bar
    // would still hold a preset marked for removal.
    EXPECT_FALSE(rig.bar->presetPendingDeletion());

    rig.bar->requestDelete();
    // The alert is fetched again because the pointer above belongs to the question that was
    // already answered.
    for (QAbstractButton *b : rig.bar->deleteAlert()->buttons())
        if (b->text() == QStringLiteral("删除"))
            b->click();
    // An assertion, not an expectation: the next line reads index 0. The deleted preset was the
    // active one, so the remaining one takes over and the chip flashes its name.
    ASSERT_EQ(rig.draft.value.wheelPresets.size(), 1);
    EXPECT_EQ(rig.draft.value.wheelPresets[0].name, QStringLiteral("预设 2"));
    EXPECT_TRUE(rig.bar->isFlashing());
    // chip() hands out the base button type; the cast reaches name() and is not checked at run
    // time, so it relies on the bar creating a WheelPresetChip.
    EXPECT_EQ(static_cast<WheelPresetChip *>(rig.bar->chip())->name(), QStringLiteral("预设 2"));
    EXPECT_EQ(rig.flashTimer->lastDelay, std::chrono::milliseconds(WheelPresetBar::flashHoldMs));
    ASSERT_TRUE(rig.flashEnds);
    // The exchange empties flashEnds before the callback runs. A callback that starts another wait
    // can therefore fill the slot without destroying the function being executed.
    std::exchange(rig.flashEnds, nullptr)(); // 0.34 s later
    EXPECT_FALSE(rig.bar->isFlashing());
}

// The delete question never breaks a line inside the preset's name or a word.
TEST(PresetBar, TheDeleteQuestionWrapsBetweenPhrases)
{
    // A short name, a long one without spaces, and one that mixes a Latin word with Chinese, so
    // that the line breaks fall in different places.
    for (const QString &name : {QStringLiteral("默认"), QStringLiteral("日常办公与文字处理"),
                                QStringLiteral("Photoshop 快捷键")}) {
        SCOPED_TRACE(name.toStdString());
        AppConfiguration c = sampleConfiguration();
        c.wheelPresets[0].name = name;
        BarRig rig(c);
        rig.bar->show();
        rig.bar->requestDelete();
        QMessageBox *alert = rig.bar->deleteAlert();
        ASSERT_TRUE(alert);
        // The alert needs its events handled before its text is measured, since the breaks depend
        // on the width it was laid out with.
        QApplication::processEvents();
        ASSERT_TRUE(alert->isVisible());
        EXPECT_EQ(kvtest::alertBreaksInsidePhrases(*alert), 0) << kvtest::alertShownText(*alert);
        // Dismissed before the rig of this round goes out of scope, so the next name starts with
        // no question open.
        alert->reject();
    }
}

TEST(PresetBar, TwoQuickSwitchesKeepTheFlashUntilAfterTheSecond)
{
    AppConfiguration c = sampleConfiguration();
    c.addPreset(false);
    // Starting from the first of three presets makes the moves to the second and then the third
    // two real switches.
    c.activeWheelPresetID = c.wheelPresets[0].id;
    BarRig rig(c);
    rig.bar->activatePreset(c.wheelPresets[1].id);
    EXPECT_TRUE(rig.bar->isFlashing());
    ASSERT_TRUE(rig.flashEnds);
    // The second switch comes before the first flash ends: its wait starts afresh, and the
    // first one's end never comes.
    rig.bar->activatePreset(c.wheelPresets[2].id);
    EXPECT_TRUE(rig.bar->isFlashing());
    EXPECT_EQ(rig.flashTimer->lastDelay, std::chrono::milliseconds(WheelPresetBar::flashHoldMs));
    ASSERT_TRUE(rig.flashEnds);
    // The slot is empty before the call, so anything found in it afterwards was put there by the
    // callback itself, as another wait.
    std::exchange(rig.flashEnds, nullptr)();
    EXPECT_FALSE(rig.bar->isFlashing());
    EXPECT_FALSE(rig.flashEnds) << "no other wait is left to end a flash";
}

// A name of a thousand characters never stretches a menu across the screen: its item is
// cut with an ellipsis, as the chip cuts it; a short name shows whole, "&" included.
TEST(PresetBar, MenuItemsCutLongNames)
{
    const QString longName(1000, u'名');
    AppConfiguration c = sampleConfiguration();
    c.wheelPresets[0].name = longName;
    c.wheelPresets[1].name = QStringLiteral("Tom & Jerry");
    // The long name comes first and the short one second, the same order as the presets, so one
    // loop can check both menus by position.
    BarRig rig(c, {ProfileMoveTarget{ProfileSelection::app(QUuid::createUuid()), longName},
                   ProfileMoveTarget{ProfileSelection::defaultProfile(), QStringLiteral("R&D")}});
    rig.bar->rebuildPresetMenu();
    rig.bar->rebuildManageMenu();
    QMenu *copy = rig.bar->manageMenu()->actions()[5]->menu();
    ASSERT_TRUE(copy);
    const struct
    {
        const char *what;
        QMenu *menu;
        QString shortName;
    } menus[] = {{"presets", rig.bar->presetMenu(), QStringLiteral("Tom & Jerry")},
                 {"copy to", copy, QStringLiteral("R&D")}};
    for (const auto &m : menus) {
        SCOPED_TRACE(m.what);
        ASSERT_EQ(m.menu->actions().size(), 2);
        // The limit applies to the title's text; the 200 pixels on top leave room for what the
        // menu adds around it.
        EXPECT_LT(m.menu->sizeHint().width(), MenuItemTitle::maximumWidth + 200);
        // Where no icon text is set, Qt derives it from the text with the mnemonic marks removed,
        // so an escaped "&&" reads back as "&". That makes it comparable with the name as typed.
        const QString shown = m.menu->actions()[0]->iconText();
        EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.left(20).toStdString();
        // Dropping the ellipsis must leave a plain prefix of the name: the cut is at the end and
        // nothing else is altered.
        EXPECT_TRUE(longName.startsWith(shown.chopped(1)));
        EXPECT_EQ(m.menu->actions()[1]->iconText(), m.shortName);
    }
    // Choosing the cut item still picks its preset.
    rig.bar->presetMenu()->actions()[1]->trigger();
    // The first preset was active, and choosing the active one activates nothing. The test
    // therefore moves to the second and rebuilds the menu, so that the cut item is a real choice
    // again.
    rig.bar->rebuildPresetMenu();
    rig.bar->presetMenu()->actions()[0]->trigger();
    EXPECT_EQ(rig.activated.last(), c.wheelPresets[0].id);
}

TEST(PresetBar, ALongNameIsCutAtItsEnd)
{
    WheelPresetChip chip;
    chip.setName(QStringLiteral("一个非常非常非常非常长的预设名称"));
    // The chip stands alone without a layout, so it has to be given its preferred width by hand
    // before its shown name is compared.
    chip.resize(chip.sizeHint());
    EXPECT_EQ(chip.width(), WheelPresetChip::maxWidth);
    EXPECT_TRUE(chip.shownName().endsWith(QChar(0x2026)));
    chip.setName(QStringLiteral("默认"));
    // The width hint is held between two bounds: the long name above stops at maxWidth, and a
    // two-character name does not go below minWidth.
    EXPECT_EQ(chip.sizeHint().width(), WheelPresetChip::minWidth);
}

// The chip is drawn in the scheme the bar is told, whatever palette the window around it
// still has (the window's palette follows a switch of the colour scheme on its own turn).
TEST(PresetBar, TheChipFollowsTheSchemeItIsGiven)
{
    // The window's palette and the scheme given to the bar vary independently. The two mixed rows
    // show which one the chip obeys; the matching rows guard the ordinary case.
    struct Case
    {
        const char *name;
        ColorScheme windowPalette;
        bool dark;
    } cases[] = {
        {"light window, dark scheme", ColorScheme::Light, true},
        {"dark window, light scheme", ColorScheme::Dark, false},
        {"dark window, dark scheme", ColorScheme::Dark, true},
        {"light window, light scheme", ColorScheme::Light, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BarRig rig(sampleConfiguration());
        rig.bar->setPalette(AppearanceSettingsStore::palette(c.windowPalette));
        // Without this the bar would not paint the palette's background itself, and the chip would
        // not be drawn over the contrasting colour.
        rig.bar->setAutoFillBackground(true);
        rig.bar->resize(300, WheelPresetBar::barHeight);
        // The opposite scheme goes first so that the second call is a real change, whichever
        // scheme the bar started with.
        rig.bar->setDarkScheme(!c.dark);
        rig.bar->setDarkScheme(c.dark);
        QWidget *chip = rig.bar->chip();
        const QImage face = chip->grab().toImage();
        // Inside the rounded face, left of the name.
        const QColor at = face.pixelColor(QPoint(4, face.height() / 2) * face.devicePixelRatio());
        // Lightness runs from 0 to 255. The wide gap between the two limits means a mid-grey face,
        // say 150, fails in both schemes.
        if (c.dark)
            EXPECT_LT(at.lightness(), 90) << at.name().toStdString();
        else
            EXPECT_GT(at.lightness(), 200) << at.name().toStdString();
    }
}

// The chip's menu is a choice of one: the active preset carries a mark and the others none
// (no empty boxes beside them), and a screen reader hears which one is checked.
TEST(PresetBar, OnlyTheActivePresetCarriesAMark)
{
    AppConfiguration c = sampleConfiguration();
    c.addPreset(false);
    // The middle of three is active, so there is an unmarked entry on either side and a mark on
    // the first or last row would be noticed.
    c.activeWheelPresetID = c.wheelPresets[1].id;
    BarRig rig(c);
    QMenu *menu = rig.bar->presetMenu();
    rig.bar->rebuildPresetMenu();
    // The menu is really opened, since the entry rectangles and the picture have to come from the
    // same finished layout.
    menu->popup(QPoint(0, 0));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    const QImage image = menu->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Rectangles are in logical pixels but the image is in device pixels, so points are multiplied
    // by the ratio: at 2, logical (10, 8) reads pixel (20, 16).
    const qreal dpr = image.devicePixelRatio();
    const QList<QAction *> actions = menu->actions();
    ASSERT_EQ(actions.size(), 3);
    QAccessibleInterface *menuAccessible = QAccessible::queryAccessibleInterface(menu);
    ASSERT_TRUE(menuAccessible);
    for (int i = 0; i < actions.size(); ++i) {
        SCOPED_TRACE(actions[i]->text().toStdString());
        const bool active = i == 1;
        // The check column: inside the menu's frame, left of the entry's text.
        const QRect entry = menu->actionGeometry(actions[i]);
        // The background is sampled near the right edge of the same entry, so a row painted in
        // another colour, such as a highlighted one, is compared with itself.
        const QColor background = image.pixelColor(QPoint(entry.right() - 3, entry.center().y()) * dpr);
        int ink = 0;
        // Two rows are left out at the top and bottom, and 17 columns are read. An entry 24 high
        // with its top at 0 has its bottom at 23, so y runs from 2 to 21: 20 × 17 = 340 samples.
        for (int y = entry.top() + 2; y < entry.bottom() - 1; ++y)
            for (int x = entry.left() + 3; x < entry.left() + 20; ++x) {
                const QColor p = image.pixelColor(QPoint(x, y) * dpr);
                // The comparison adds 1 or 0. On a background of 250 a pixel of 200 counts as ink
                // and one of 215 does not, which lets faint shading pass.
                ink += std::abs(p.lightness() - background.lightness()) > 40;
            }
        if (active)
            EXPECT_GT(ink, 6) << "the active preset has no mark";
        else
            EXPECT_EQ(ink, 0) << "a preset that is not active has a mark";
        // Child i is taken to be action i; this holds here because the preset menu has one entry
        // per preset and no separators.
        QAccessibleInterface *item = menuAccessible->child(i);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->state().checked, active);
    }
    menu->close();
}

// While open, the chip's menu and the "编辑预设" menu (with its "复制到其他应用配置"
// submenu) are in the accessibility tree under their buttons, their entries by name.
TEST(PresetBar, OpenMenusAreInTheAccessibilityTreeUnderTheirButtons)
{
    BarRig rig(sampleConfiguration(), {ProfileMoveTarget{ProfileSelection::defaultProfile(), QStringLiteral("全局")}});
    rig.bar->show();
    struct Case
    {
        const char *what;
        QToolButton *button;
        QMenu *menu;
        // The expected names without separators, because the walk below skips those.
        QStringList entries;
    };
    const Case cases[] = {
        {"chip", rig.bar->chip(), rig.bar->presetMenu(), {QStringLiteral("默认"), QStringLiteral("预设 2")}},
        {"编辑预设", rig.bar->manageButton(), rig.bar->manageMenu(),
         {QStringLiteral("重命名预设"), QStringLiteral("新建预设"), QStringLiteral("复制当前预设"),
          QStringLiteral("复制到其他应用配置"), QStringLiteral("删除当前预设")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QAccessibleInterface *button = QAccessible::queryAccessibleInterface(c.button);
        ASSERT_TRUE(button);
        EXPECT_EQ(button->role(), QAccessible::ButtonMenu);
        EXPECT_TRUE(button->state().hasPopup);
        // Read while the menu is still closed; the same interface must report expanded once it
        // opens, so the state has to be live.
        EXPECT_FALSE(button->state().expanded);
        c.menu->popup(c.button->mapToGlobal(QPoint(0, c.button->height())));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(c.menu));
        // The child is matched by the widget behind it, because its position is not known
        // beforehand; the check after the assertion then requires it to be the last child.
        QAccessibleInterface *menu = nullptr;
        for (int i = 0; i < button->childCount(); ++i)
            if (QAccessibleInterface *child = button->child(i); child && child->object() == c.menu)
                menu = child;
        ASSERT_TRUE(menu) << "the open menu is not under its button";
        EXPECT_EQ(button->indexOfChild(menu), button->childCount() - 1);
        EXPECT_TRUE(button->state().expanded);
        EXPECT_FALSE(menu->text(QAccessible::Name).isEmpty()) << "the open menu has no name";
        QStringList entries;
        QAccessibleInterface *copy = nullptr;
        for (int i = 0; i < menu->childCount(); ++i) {
            QAccessibleInterface *entry = menu->child(i);
            if (entry->role() == QAccessible::Separator)
                continue;
            entries << entry->text(QAccessible::Name);
            if (entry->text(QAccessible::Name) == QStringLiteral("复制到其他应用配置"))
                copy = entry;
        }
        EXPECT_EQ(entries, c.entries);
        if (copy) {
            // The submenu hangs under its entry, with the profiles by name.
            ASSERT_EQ(copy->childCount(), 1);
            QAccessibleInterface *submenu = copy->child(0);
            ASSERT_TRUE(submenu);
            EXPECT_EQ(submenu->text(QAccessible::Name), QStringLiteral("复制到其他应用配置"));
            ASSERT_EQ(submenu->childCount(), 1);
            EXPECT_EQ(submenu->child(0)->text(QAccessible::Name), QStringLiteral("全局"));
        }
        c.menu->close();
        // Closing may leave work for the event loop, so that is handled before the tree is
        // searched again.
        QCoreApplication::processEvents();
        for (int i = 0; i < button->childCount(); ++i)
            EXPECT_NE(button->child(i)->object(), c.menu) << "the closed menu stays in the tree";
    }
}

} // namespace

// A screen reader finds one focused object in the rename sheet and in an alert, at each
// stop: the control that has the focus (not the row of buttons around it as well, while
// its default button has the focus).
TEST(PresetBar, TheRenameSheetAndAnAlertSayOnlyTheirFocusedControlIsFocused)
{
    // Each row gives a way to open a dialog and the expected reading of four stops. The sheet has
    // three stops, so the fourth is the first again; the alert has two and is walked round twice.
    const struct
    {
        const char *name;
        std::function<QDialog *(BarRig &, QWidget &)> open;
        const char *walk;
    } rows[] = {
        {"重命名预设",
         [](BarRig &rig, QWidget &) {
             rig.bar->beginRename();
             return rig.bar->renameDialog();
         },
         "QLineEdit \"名称\" | QPushButton \"保存\" | QPushButton \"取消\" | QLineEdit \"名称\""},
        {"an alert",
         [](BarRig &, QWidget &window) {
             auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("删除预设？"),
                                         QStringLiteral("将删除「默认」。"), QMessageBox::NoButton, &window);
             // The box deletes itself once closed, so sheet must not be used after the reject at
             // the end of the loop.
             box->setAttribute(Qt::WA_DeleteOnClose);
             box->setDefaultButton(box->addButton(QStringLiteral("删除"), QMessageBox::AcceptRole));
             box->addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
             // open returns at once, unlike exec, so the test can go on to walk through the box
             // while it is up.
             box->open();
             return box;
         },
         "QPushButton \"删除\" | QPushButton \"取消\" | QPushButton \"删除\" | QPushButton \"取消\""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The window is declared before the rig because the bar becomes its child. The rig goes
        // first and deletes the bar, which takes itself off the window; in the other order both
        // would delete it.
        QWidget window;
        BarRig rig(sampleConfiguration());
        rig.bar->setParent(&window);
        window.resize(600, 400);
        window.show();
        // Qt reports a focus widget only in the active window, so the window, and later the sheet,
        // must become active before the walk begins.
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        QDialog *sheet = row.open(rig, window);
        ASSERT_TRUE(sheet && QTest::qWaitForWindowExposed(sheet));
        QApplication::setActiveWindow(sheet);
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
        QCoreApplication::processEvents();
        QStringList walk;
        for (int i = 0; i < 4; ++i) {
            QWidget *at = QApplication::focusWidget();
            ASSERT_TRUE(at && sheet->isAncestorOf(at));
            QStringList focused;
            // Both the window and the sheet are searched, and whatever is found at one stop is
            // joined with " + ". A second focused object anywhere therefore shows up in the walk
            // and breaks the comparison.
            for (QWidget *top : {&window, static_cast<QWidget *>(sheet)})
                for (QAccessibleInterface *f : kvtest::focusedUnder(QAccessible::queryAccessibleInterface(top)))
                    focused << QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(f->object()->metaObject()->className()),
                                                                 f->text(QAccessible::Name));
            walk << focused.join(QStringLiteral(" + "));
            // The step comes after the recording, so the first entry is the focus the dialog
            // opened with, and the stop reached by the last step is not recorded.
            kvtest::tabStep(true);
        }
        EXPECT_EQ(walk.join(QStringLiteral(" | ")).toStdString(), row.walk);
        sheet->reject();
    }
}
