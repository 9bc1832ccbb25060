/*
 * Drives the edit sheet of an openApp action through its widgets and checks what a choice puts on
 * screen, when saving is allowed and which fields the edited action carries. No real picker opens:
 * Rig answers the sheet's requests from values the test sets and records how it was asked. A test
 * builds an action, has Rig load and show a sheet for it, sets an answer, then clicks or calls the
 * sheet and reads the result back. An unset answer stands for a cancelled picker.
 */
#include "editors/MiddleElidedLabel.h"
#include "editors/QuickOpenEditSheet.h"
#include "editors/SegmentedPicker.h"
#include "fakes/FakeApplicationCatalogue.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The sheet is given a pointer to apps and callbacks that capture this Rig, so a Rig has to
// outlive the sheets it makes. The tests get that by declaring rig first, since locals are
// destroyed in reverse order.
struct Rig
{
    Rig()
    {
        apps.add(QStringLiteral("org.gnome.TextEditor"), QStringLiteral("文本编辑器"));
    }
    std::unique_ptr<QuickOpenEditSheet> sheet(const ActionItem &action, bool isNew = false)
    {
        QuickOpenEditSheet::Collaborators c;
        c.applications = &apps;
        // Reads appAnswer at the moment of the call, so a test can change the answer after the
        // sheet exists. The count goes up for a cancelled pick too.
        c.chooseApplication = [this] { ++appPicks; return appAnswer; };
        c.choosePath = [this](bool folders, const QString &title) {
            // Records the kind and the title as one string, for example "file:选择文件", so one
            // comparison checks both.
            pathRequests << QStringLiteral("%1:%2").arg(folders ? "folder" : "file", title);
            return pathAnswer;
        };
        auto s = std::make_unique<QuickOpenEditSheet>(c);
        s->load(action, isNew);
        s->show();
        return s;
    }
    FakeApplicationCatalogue apps;
    std::optional<QuickOpenEditSheet::ChosenApplication> appAnswer;
    std::optional<QuickOpenPathSelection> pathAnswer;
    QStringList pathRequests;
    int appPicks = 0;
};

ActionItem newOpenAction()
{
    ActionItem a;
    a.id = QUuid::createUuid();
    a.type = ActionType::openApp;
    a.label = QStringLiteral("新应用");
    return a;
}

} // namespace

TEST(QuickOpenSheet, ChoosingAnApplicationSetsItsIdAndName)
{
    Rig rig;
    auto s = rig.sheet(newOpenAction(), true);
    EXPECT_EQ(s->openTarget(), QuickOpenTarget::app);
    // isVisibleTo asks whether the label would show if the sheet did, so the check doesn't depend
    // on the state of the window itself.
    EXPECT_TRUE(s->placeholderLabel()->isVisibleTo(s.get()));
    EXPECT_EQ(s->placeholderLabel()->text(), QStringLiteral("尚未选择应用"));
    EXPECT_EQ(s->chooseButton()->text(), QStringLiteral("选择应用…"));
    EXPECT_FALSE(s->saveButton()->isEnabled());
    EXPECT_EQ(s->focusWidget(), s->nameField());

    // Cancelled picker: nothing changes.
    QTest::mouseClick(s->chooseButton(), Qt::LeftButton);
    EXPECT_EQ(rig.appPicks, 1);
    EXPECT_FALSE(s->hasTargetValue());

    rig.appAnswer = QuickOpenEditSheet::ChosenApplication{QStringLiteral("org.gnome.TextEditor"), QStringLiteral("文本编辑器")};
    QTest::mouseClick(s->chooseButton(), Qt::LeftButton);
    EXPECT_EQ(s->nameField()->text(), QStringLiteral("文本编辑器"));
    EXPECT_EQ(s->targetNameLabel()->text(), QStringLiteral("文本编辑器"));
    EXPECT_EQ(s->targetValueLabel()->text(), QStringLiteral("org.gnome.TextEditor"));
    EXPECT_TRUE(rig.apps.iconRequests.contains(QStringLiteral("org.gnome.TextEditor")));
    EXPECT_TRUE(s->saveButton()->isEnabled());

    QSignalSpy saveRequests(s.get(), &QuickOpenEditSheet::saveRequested);
    // Return in the name field asks to save. The sheet only signals; the receiver then fetches the
    // result through editedAction.
    QTest::keyClick(s->nameField(), Qt::Key_Return);
    ASSERT_EQ(saveRequests.count(), 1);
    const ActionItem saved = s->editedAction();
    EXPECT_EQ(saved.type, ActionType::openApp);
    EXPECT_EQ(saved.openTarget, QuickOpenTarget::app);
    EXPECT_EQ(saved.bundleIdentifier, QStringLiteral("org.gnome.TextEditor"));
    EXPECT_FALSE(saved.content.has_value());
    EXPECT_EQ(saved.icon, QStringLiteral("arrow.up.forward.app"));
}

TEST(QuickOpenSheet, FoldersAndFilesKeepATypedLabelAndClearOnKindChange)
{
    Rig rig;
    QTemporaryDir folder;
    auto s = rig.sheet(newOpenAction(), true);
    s->nameField()->setText(QStringLiteral("项目"));
    QTest::mouseClick(s->kindPicker()->segment(1), Qt::LeftButton);
    EXPECT_EQ(s->openTarget(), QuickOpenTarget::folder);
    EXPECT_EQ(s->placeholderLabel()->text(), QStringLiteral("尚未选择文件夹"));
    rig.pathAnswer = QuickOpenPathSelection{folder.path(), QStringLiteral("tmpname")};
    QTest::mouseClick(s->chooseButton(), Qt::LeftButton);
    // The whole list is compared, so this also shows that switching the kind opened no picker by
    // itself.
    EXPECT_EQ(rig.pathRequests, QStringList{QStringLiteral("folder:选择工作目录")});
    EXPECT_EQ(s->nameField()->text(), QStringLiteral("项目")); // typed: kept
    EXPECT_EQ(s->targetValueLabel()->text(), folder.path());
    EXPECT_FALSE(s->iconLabel()->pixmap().isNull());

    QTest::mouseClick(s->kindPicker()->segment(2), Qt::LeftButton);
    // The folder's path isn't carried over to the file kind, so saving stays blocked until a file
    // is chosen.
    EXPECT_FALSE(s->hasTargetValue());
    EXPECT_EQ(s->placeholderLabel()->text(), QStringLiteral("尚未选择文件"));
    EXPECT_FALSE(s->saveButton()->isEnabled());
    EXPECT_EQ(s->nameField()->text(), QStringLiteral("项目"));

    // A default name is replaced by the chosen item's name; blanks-only counts as none.
    s->nameField()->setText(QStringLiteral("  新文件 "));
    // The name now in the field still counts as a default despite the blanks around it, so "hosts"
    // takes its place, unlike the typed "项目" above.
    rig.pathAnswer = QuickOpenPathSelection{QStringLiteral("  /etc/hosts \n"), QStringLiteral("hosts")};
    s->chooseTarget();
    EXPECT_EQ(s->nameField()->text(), QStringLiteral("hosts"));
    EXPECT_EQ(rig.pathRequests.last(), QStringLiteral("file:选择文件"));
    s->nameField()->setText(QStringLiteral("   "));
    EXPECT_FALSE(s->canSave());
    EXPECT_EQ(s->targetNameLabel()->text(), QStringLiteral("   ")); // "未命名" only when empty
    s->nameField()->clear();
    EXPECT_EQ(s->targetNameLabel()->text(), QStringLiteral("未命名"));
}

TEST(QuickOpenSheet, SavingAnExistingFolderActionKeepsItsIdAndDropsStaleFields)
{
    Rig rig;
    QTemporaryDir folder;
    ActionItem a = newOpenAction();
    a.label = QStringLiteral("旧文件夹");
    a.content = QStringLiteral("  ") + folder.path() + QStringLiteral("\n"); // no openTarget stored
    a.securityScopedBookmark = QByteArray("bm");
    a.securityScopedPath = QStringLiteral("/old");
    a.shortcut = QStringLiteral("cmd+c");
    a.icon = QStringLiteral("folder");
    auto s = rig.sheet(a);
    // With no stored target the kind is worked out from the other fields; here content holds the
    // path of a real directory between blanks.
    EXPECT_EQ(s->openTarget(), QuickOpenTarget::folder);
    const ActionItem saved = s->editedAction();
    EXPECT_EQ(saved.id, a.id);
    EXPECT_EQ(saved.content, folder.path());
    EXPECT_EQ(saved.openTarget, QuickOpenTarget::folder);
    // Each operand is an optional, so the expression turns true as soon as one of them still holds
    // a value.
    EXPECT_FALSE(saved.securityScopedBookmark || saved.securityScopedPath || saved.shortcut || saved.bundleIdentifier);
    EXPECT_EQ(saved.icon, QStringLiteral("arrow.up.forward.app"));

    ActionItem legacyApp = newOpenAction();
    legacyApp.bundleIdentifier = QStringLiteral("firefox");
    EXPECT_EQ(rig.sheet(legacyApp)->openTarget(), QuickOpenTarget::app);
}
