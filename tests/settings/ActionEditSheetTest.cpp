/*
 * Checks the editor for one wheel action in two layers. The rule tests call static functions of
 * the sheet directly, with no widget built: whether a set of inputs may be saved, what the saved
 * action holds, and which icon is preselected. The widget tests then load an action into a real
 * sheet, type, paste or click, and read the result back through the save button, the signals and
 * the edited action. They need a running QApplication, and the paste test overwrites the
 * application's clipboard.
 */
#include "actions/ShortcutParser.h"
#include "settings/ActionEditSheet.h"
#include "settings/ActionIconPicker.h"
#include "settings/ActionNameFieldRow.h"
#include "support/QtTestPrinters.h"
#include "ui/WheelSymbolIcon.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QSet>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// The random id lets the tests tell a preserved id from a newly made one; fields not set here keep
// ActionItem's own defaults.
ActionItem make(ActionType type, const QString &label = QStringLiteral("名字"))
{
    ActionItem a;
    a.id = QUuid::createUuid();
    a.type = type;
    a.label = label;
    return a;
}

TEST(ActionEditSheetRules, CanSaveTable)
{
    // The dereference requires encodeMacro to yield a value. The encoded string then goes through
    // the table as a shortcut, so canSave has to accept it beside typed combinations.
    const QString macro = *ShortcutParser::encodeMacro({{8, true, 0x100000, 0}, {8, false, 0x100000, 90}});
    // The shortcut column is a QString because one row holds the macro built at run time; label
    // and content are UTF-8 literals converted at the call.
    const struct {
        ActionType type;
        const char *label;
        QString shortcut;
        const char *content;
        bool expected;
    } rows[] = {
        {ActionType::shortcut, "复制", "cmd+c", "", true},
        {ActionType::shortcut, "复制", "CMD+Shift+Z", "", true},
        {ActionType::shortcut, "复制", macro, "", true},
        {ActionType::shortcut, "复制", "+", "", false},
        {ActionType::shortcut, "复制", "cmd+shfit+z", "", false},
        {ActionType::shortcut, "  \t ", "cmd+c", "", false},
        {ActionType::shortcut, "\n", "cmd+c", "", true}, // line breaks are not trimmed
        {ActionType::text, "短语", "", "hello", true},
        {ActionType::text, "短语", "", " \n\t\n ", false},
        {ActionType::stickyNote, "便签", "", "", false},
        {ActionType::stickyNote, "便签", "", "\n note \n", true},
        {ActionType::monitor, "CPU", "cmd+c", "cpuUsage", false},
        {ActionType::macShortcut, "x", "cmd+c", "x", false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.label) + "|" + row.shortcut.toStdString() + "|" + row.content);
        // A shortcut needs a name that isn't blank and a shortcut that parses; text and notes need
        // content beyond whitespace. Newlines count as blank in content but not in a name, so "\n"
        // passes as a label while " \n\t\n " fails as content. The last two types are refused even
        // with every column filled.
        EXPECT_EQ(ActionEditSheet::canSave(row.type, QString::fromUtf8(row.label), row.shortcut,
                                           QString::fromUtf8(row.content)),
                  row.expected);
    }
}

TEST(ActionEditSheetRules, SavedActionKeepsIdAndStoresCanonicalForms)
{
    ActionItem shortcut = make(ActionType::shortcut);
    // Content has no place in a shortcut action, so this value must be gone after saving, whereas
    // the bundle identifier must pass through untouched.
    shortcut.content = "left over";
    shortcut.bundleIdentifier = "kept";
    const ActionItem s = ActionEditSheet::saved(shortcut, "  撤销 ", "star.fill", "CMD+Shift+Z", "");
    EXPECT_EQ(s.id, shortcut.id);
    EXPECT_EQ(s.label, "撤销");
    EXPECT_EQ(s.icon, "star.fill");
    EXPECT_EQ(s.shortcut, "cmd+shift+z");
    // Tests that the optional holds no value at all, which is stricter than holding an empty
    // string.
    EXPECT_FALSE(s.content);
    EXPECT_EQ(s.bundleIdentifier, "kept");

    // A recorded macro is stored exactly, letter case included.
    const QString macro = *ShortcutParser::encodeMacro({{0, true, 0, 0}, {0, false, 0, 50}});
    EXPECT_EQ(ActionEditSheet::saved(shortcut, "m", "command", macro, "").shortcut, macro);

    ActionItem text = make(ActionType::text);
    text.shortcut = "cmd+v";
    const ActionItem t = ActionEditSheet::saved(text, "t", "link", "", "\n  body  \n");
    // Surrounding whitespace matters only when deciding whether content is blank; the stored body
    // keeps it, unlike the label, which is trimmed.
    EXPECT_EQ(t.content, "\n  body  \n");
    EXPECT_FALSE(t.shortcut);
}

TEST(ActionEditSheetRules, InitialIcon)
{
    ActionItem a = make(ActionType::shortcut);
    a.icon = "star.fill";
    EXPECT_EQ(ActionEditSheet::initialIcon(a), "star.fill");
    a.icon = "not.a.choice";
    a.shortcut = "cmd+c";
    // Only membership in the offered choices is required, so the fallback for an unknown icon may
    // change without breaking this test.
    EXPECT_TRUE(ActionItem::iconChoices().contains(ActionEditSheet::initialIcon(a)));
    ActionItem m = make(ActionType::monitor);
    m.icon = "nothing";
    m.content = "diskIO"; // its default icon is no choice: the kind's symbol
    const QString icon = ActionEditSheet::initialIcon(m);
    EXPECT_TRUE(ActionItem::iconChoices().contains(icon) || icon == "gauge.with.dots.needle.67percent");
}

// The sheet as a user drives it: "保存" follows what is typed, and the saved action is
// what the user typed in the stored form.
TEST(ActionEditSheet, SaveButtonFollowsTheInput)
{
    ActionEditSheet sheet;
    ActionItem a = make(ActionType::shortcut, QString());
    sheet.load(a, true);
    sheet.show();
    // A shortcut action without a shortcut starts with "cmd+c", which parses.
    EXPECT_FALSE(sheet.saveButton()->isEnabled()); // the name is empty
    // Attached after load, so it counts only the changes caused by the typing below and not those
    // of the initial fill.
    QSignalSpy canSaveSpy(&sheet, &ActionEditorSheet::canSaveChanged);
    sheet.nameField()->field()->setText("  撤销  ");
    EXPECT_TRUE(sheet.saveButton()->isEnabled());
    EXPECT_GE(canSaveSpy.count(), 1);
    sheet.setShortcutText("+");
    EXPECT_FALSE(sheet.saveButton()->isEnabled());
    EXPECT_FALSE(sheet.cannotSaveReason().isEmpty());
    sheet.setShortcutText("CMD+Shift+Z");
    // Stops the test here on failure, because click() on a disabled button does nothing and the
    // signal count below would then mislead.
    ASSERT_TRUE(sheet.saveButton()->isEnabled());

    QSignalSpy saveSpy(&sheet, &ActionEditorSheet::saveRequested);
    sheet.saveButton()->click();
    EXPECT_EQ(saveSpy.count(), 1);
    // The click only announces the request; the result is fetched from the sheet, which applies
    // the trimming and the canonical shortcut form.
    const ActionItem saved = sheet.editedAction();
    EXPECT_EQ(saved.label, "撤销");
    EXPECT_EQ(saved.shortcut, "cmd+shift+z");
    EXPECT_EQ(saved.id, a.id);

    QSignalSpy cancelSpy(&sheet, &ActionEditorSheet::cancelRequested);
    sheet.cancelButton()->click();
    EXPECT_EQ(cancelSpy.count(), 1);
}

// Each icon of the grid is called what it shows, in words a person knows ("仪表盘"), never
// by the symbol name stored for it ("gauge.with.dots.needle.67percent"), and no two alike;
// its tooltip says the same. The stored name is what choosing it gives.
TEST(ActionEditSheet, EachIconIsCalledWhatItShows)
{
    ActionIconPicker picker;
    QSet<QString> heard;
    for (const QString &symbol : ActionItem::iconChoices()) {
        SCOPED_TRACE(symbol.toStdString());
        QAbstractButton *cell = picker.cell(symbol);
        ASSERT_TRUE(cell);
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(cell);
        ASSERT_TRUE(read);
        const QString name = read->text(QAccessible::Name);
        EXPECT_EQ(name, WheelSymbolIcon::spokenName(symbol));
        EXPECT_FALSE(name.isEmpty());
        // One ASCII letter or dot is enough to fail, so a stored name such as "heart.fill" leaking
        // through is caught.
        EXPECT_FALSE(name.contains(QRegularExpression(QStringLiteral("[A-Za-z.]")))) << name.toStdString();
        EXPECT_FALSE(heard.contains(name)) << name.toStdString() << " twice";
        heard.insert(name);
        EXPECT_EQ(cell->toolTip(), name);
    }
    QSignalSpy chosen(&picker, &ActionIconPicker::selectionChanged);
    picker.cell(QStringLiteral("gauge.with.dots.needle.67percent"))->click();
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.first().first().toString(), QStringLiteral("gauge.with.dots.needle.67percent"));
    // The click above left the gauge cell checked, so a count of exactly one below also proves
    // that selecting from code unchecks the previous cell.
    picker.setSelection(QStringLiteral("heart.fill"));
    int checked = 0;
    for (const QString &symbol : ActionItem::iconChoices())
        checked += picker.cell(symbol)->isChecked() ? 1 : 0;
    EXPECT_EQ(checked, 1);
    EXPECT_TRUE(picker.cell(QStringLiteral("heart.fill"))->isChecked());
}

TEST(ActionEditSheet, TextSheetAndIconGrid)
{
    ActionEditSheet sheet;
    ActionItem note = make(ActionType::stickyNote, "新便签");
    note.content = "";
    note.icon = "note.text";
    sheet.load(note, true);
    EXPECT_EQ(sheet.width(), 480);
    ASSERT_TRUE(sheet.contentEditor());
    EXPECT_FALSE(sheet.saveButton()->isEnabled());
    sheet.contentEditor()->setPlainText("买牛奶\n");
    EXPECT_TRUE(sheet.saveButton()->isEnabled());
    EXPECT_EQ(sheet.iconPicker()->selection(), "note.text");
    sheet.iconPicker()->cell("heart.fill")->click();
    EXPECT_EQ(sheet.editedAction().icon, "heart.fill");
    EXPECT_EQ(sheet.editedAction().content, "买牛奶\n");
    EXPECT_EQ(ActionIconPicker::gridAreaHeight(), 152);
    EXPECT_EQ(sheet.iconPicker()->scrollArea()->height(), 152);

    // A monitor opened here has no kind input and never saves.
    ActionEditSheet monitorSheet;
    ActionItem monitor = make(ActionType::monitor, "CPU");
    monitorSheet.load(monitor, false);
    // The accessors return null when the action's type has no such input, so callers must test the
    // pointer before using it.
    EXPECT_EQ(monitorSheet.contentEditor(), nullptr);
    EXPECT_EQ(monitorSheet.shortcutWidget(), nullptr);
    EXPECT_FALSE(monitorSheet.saveButton()->isEnabled());
    EXPECT_EQ(monitorSheet.width(), 460);
}

// A paste of 1,000,001 characters without a break into a text action's content: the
// field keeps 1,000,000 (what a preset file carries), says so under itself and wraps
// anywhere, so it lays out in one pass; the name field keeps 32,767 characters, counting
// an emoji once.
TEST(ActionEditSheet, FieldsTakeTheirBoundAndSaySoUnderThemselves)
{
    ActionEditSheet sheet;
    ActionItem text = make(ActionType::text, "长文本");
    text.content = "x";
    sheet.load(text, false);
    sheet.show();
    QLabel *contentNotice = nullptr;
    // The notice is found by its exact wording, so changing that text in the sheet makes the
    // assertion below fail.
    for (QLabel *label : sheet.findChildren<QLabel *>()) {
        if (label->text() == QStringLiteral("已达 100 万个字符的上限，超出的部分没有加入。"))
            contentNotice = label;
    }
    ASSERT_NE(contentNotice, nullptr);
    // isVisibleTo asks whether the label would show whenever the sheet does, so the answer doesn't
    // depend on the window really being on screen.
    EXPECT_FALSE(contentNotice->isVisibleTo(&sheet));

    // Selecting first makes the paste replace the "x", so the 1,000,000 characters kept all come
    // from the clipboard.
    sheet.contentEditor()->selectAll();
    QApplication::clipboard()->setText(QString(1'000'001, QLatin1Char('a')));
    sheet.contentEditor()->paste();
    EXPECT_EQ(sheet.editedAction().content->size(), 1'000'000);
    EXPECT_TRUE(contentNotice->isVisibleTo(&sheet));
    EXPECT_EQ(sheet.contentEditor()->wordWrapMode(), QTextOption::WrapAnywhere);
    EXPECT_TRUE(sheet.saveButton()->isEnabled());

    // This emoji lies outside the basic plane and takes two UTF-16 units in a QString, which
    // separates counting characters from counting units.
    const QString emoji = QStringLiteral("\U0001F600");
    const struct
    {
        const char *what;
        QString pasted;
        // Measured as QString::size() does. 20,000 emoji are 40,000 units, above 32,767, yet only
        // 20,000 characters, so all are kept without a notice; 40,000 letters are cut to 32,767
        // and the notice shows.
        qsizetype keptUnits;
        bool noticed;
    } names[] = {
        {"20,000 emoji (40,000 UTF-16 units)", emoji.repeated(20'000), 40'000, false},
        {"40,000 letters", QString(40'000, QLatin1Char('n')), 32'767, true},
    };
    for (const auto &row : names) {
        SCOPED_TRACE(row.what);
        QLineEdit *name = sheet.nameField()->field();
        // Without clearing, the 20,000 emoji of the first row would leave room for only 12,767
        // letters in the second.
        name->clear();
        QApplication::clipboard()->setText(row.pasted);
        name->paste();
        EXPECT_EQ(name->text().size(), row.keptUnits);
        EXPECT_EQ(sheet.nameField()->notice()->isVisibleTo(&sheet), row.noticed);
        // The wording is checked in both rows, so the label must carry its text even while hidden.
        EXPECT_EQ(sheet.nameField()->notice()->text(), QStringLiteral("已达 32,767 个字符的上限，超出的部分没有加入。"));
        // Lets the shown sheet handle its pending events while the long name is still in the
        // field, before the next row replaces it.
        QCoreApplication::processEvents();
    }
}

} // namespace
