/*
 * Checks what the action library shows and reports: row subtitles, tooltips and drag pictures, the
 * widths and selection of the category buttons, the empty-category hint, the sheet for adding an
 * action, and the symbol icons. Much of it calls static helpers or the list model with tables of
 * input and expected output. The rest builds widgets without showing them, clicks their buttons
 * and records the signals, so a QApplication must exist before these tests run. Many expected
 * texts and widths are literal, so a change to a title or to a layout number has to be made here
 * too.
 */
#include "settings/ActionCategoryButton.h"
#include "settings/ActionCategoryPicker.h"
#include "settings/ActionLibraryDragPicture.h"
#include "settings/ActionLibraryListModel.h"
#include "settings/ActionLibraryListView.h"
#include "settings/ActionLibraryRow.h"
#include "settings/ActionLibraryView.h"
#include "settings/AddActionTypeSheet.h"
#include "settings/EmptyActionCategoryView.h"
#include "settings/LibraryItemRow.h"
#include "ui/TooltipText.h"
#include "ui/WheelSymbolIcon.h"

#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// The fixed id lets a test compare the drag text literally, and the tooltip test expects "label"
// as its first line. Content, shortcut and workflow name are left unset for the caller to fill in.
ActionItem make(ActionType type)
{
    ActionItem a;
    a.id = QUuid::fromString(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
    a.type = type;
    a.label = QStringLiteral("label");
    return a;
}

// The summary is the first line that, once trimmed, is neither empty nor starts with "#"; when no
// line qualifies, the type's title stands in.
TEST(ActionLibraryRow, ScriptSummaryTable)
{
    // In the second row the shebang, an indented comment and a blank line are passed over, and "
    // say hi  " comes back trimmed. The row with U+2028 and U+2029 shows that these separate lines
    // as a newline does: without that, its whole text would be one comment.
    const QPair<QString, QString> rows[] = {
        {"#!/bin/zsh\n\n  \n", "Shell 脚本"},
        {"#!/bin/zsh\n   # a comment\n\n   say hi  \nnext", "say hi"},
        {"# only\n\t# comments\n", "Shell 脚本"},
        {"", "Shell 脚本"},
        {"\r\n\r\necho a\r\n", "echo a"},
        {QStringLiteral("#x\u2028 run \u2029"), "run"},
        {"\t\techo\t", "echo"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.first.toStdString());
        EXPECT_EQ(ActionLibraryRow::scriptSummary(row.first), row.second);
    }
}

TEST(ActionLibraryRow, SubtitlesByKind)
{
    ActionItem shortcut = make(ActionType::shortcut);
    shortcut.shortcut = "cmd+shift+z";
    // Users read the Linux names of the keys; the stored text stays as it is.
    EXPECT_EQ(ActionLibraryRow::subtitle(shortcut), "Ctrl+Shift+Z");
    // Translating the key names must work on a copy: this is the text that is stored, and it has
    // to keep its "cmd" form.
    EXPECT_EQ(*shortcut.shortcut, "cmd+shift+z");

    ActionItem text = make(ActionType::text);
    text.content = "first line\nsecond";
    EXPECT_EQ(ActionLibraryRow::subtitleLine(text), "first line");

    // No content is set, so the subtitle is empty and not a placeholder.
    ActionItem open = make(ActionType::openApp);
    EXPECT_EQ(ActionLibraryRow::subtitle(open), "");

    ActionItem monitor = make(ActionType::monitor);
    // "networkUpload" as stored content still resolves to the network traffic metric, although the
    // drag text "monitor:networkUpload" is refused by DragPayload::parse(). Content that names no
    // metric falls back to the CPU usage title, as the next pair shows.
    monitor.content = "networkUpload";
    EXPECT_EQ(ActionLibraryRow::subtitle(monitor), MonitorMetric(MonitorMetric::networkTraffic).title());
    monitor.content = "nothing";
    EXPECT_EQ(ActionLibraryRow::subtitle(monitor), "CPU 使用率");

    ActionItem mac = make(ActionType::macShortcut);
    mac.workflowName = "翻译";
    EXPECT_EQ(ActionLibraryRow::subtitle(mac), "翻译");

    // An action is dragged as its bare id, upper case and without braces, the form that
    // DragPayload::parse() reads as an action.
    EXPECT_EQ(ActionLibraryRow::dragPayload(shortcut), "6F9619FF-8B86-D011-B42D-00C04FC964FF");
    EXPECT_TRUE(ActionLibraryRow::hasContextMenu(shortcut));
    EXPECT_FALSE(ActionLibraryRow::hasContextMenu(make(ActionType::stickyNote)));
    EXPECT_FALSE(ActionLibraryRow::hasContextMenu(make(ActionType::monitor)));
}

// A row's tooltip shows the label and the start of the content, a few short lines at most,
// whatever the content's size: tens of lines, a line of a megabyte or a text of 1.26 MB.
TEST(ActionLibraryRow, TooltipsShowAFewShortLinesOfAnyText)
{
    // 37 characters long. Two rows expect it back whole, so it must not be longer than
    // TooltipText::maximumLineLength.
    const QString line = QStringLiteral("第一行的内容 ") + QString(30, u'x');
    struct Case
    {
        const char *what;
        QString content;
        QString firstLine; // the content's first line as the tooltip shows it
        bool cut;          // the tooltip says that more follows
    } cases[] = {
        {"two lines", QStringLiteral("甲\n乙"), QStringLiteral("甲"), false},
        {"tens of lines", (line + u'\n').repeated(40), line, true},
        {"one line of a megabyte", QString(1 << 20, u'y'), QString(TooltipText::maximumLineLength, u'y') + QChar(0x2026), true},
        {"1.26 MB of lines", (line + QStringLiteral("\r\n")).repeated(1260000 / 40), line, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ActionItem text = make(ActionType::text);
        text.content = c.content;
        ActionLibraryListModel model(nullptr);
        model.setActions({text});
        const QString tip = model.data(model.index(0), Qt::ToolTipRole).toString();
        const QStringList lines = tip.split(u'\n');
        // One line above the maximum is allowed for the ellipsis that closes a cut tooltip.
        EXPECT_LE(lines.size(), TooltipText::maximumLines + 1);
        for (const QString &l : lines)
            EXPECT_LE(l.size(), TooltipText::maximumLineLength + 1);
        // Guards at(1) below, which needs a label line and at least one content line.
        ASSERT_GE(lines.size(), 2);
        EXPECT_EQ(lines.at(0), QStringLiteral("label"));
        EXPECT_EQ(lines.at(1), c.firstLine);
        // A cut tooltip ends with a line that holds nothing but the ellipsis. That is so for the
        // one-line megabyte too, whose shortened line already ends in an ellipsis of its own.
        EXPECT_EQ(lines.last() == QString(QChar(0x2026)), c.cut) << tip.toStdString();
        // The row's own line under the label is no longer than a row can show.
        EXPECT_LE(model.data(model.index(0), ActionLibraryListModel::SubtitleRole).toString().size(),
                  ActionLibraryRow::maximumSubtitleLineLength);
    }
}

TEST(ActionCategoryPicker, FittedWidthsTable)
{
    const auto current = ActionCategoryPicker::currentAppCategories();
    const auto global = ActionCategoryPicker::globalCategories();
    // The natural widths in the order of allCases(), before any fitting to a row.
    EXPECT_EQ(ActionCategoryPicker::preferredSegmentWidths(ActionType::allCases()),
              QList<double>({70, 82, 82, 82, 130, 70, 58}));
    // The widths and the gaps of 6 between buttons add up to the row. At 400, 382 is left after
    // three gaps: the widest button keeps its 130 and the other three are levelled at 84. At 308,
    // 290 is left: three buttons go down to 58 and the last keeps 116. At 250 all four are at 58.
    // A width of 10 is less than the gaps, so the buttons get 0 and not a negative width.
    const struct {
        QList<ActionType> group;
        double width;
        QList<double> expected;
    } rows[] = {
        {current, 308, {58, 58, 58, 116}},
        {current, 400, {84, 84, 84, 130}},
        {current, 250, {58, 58, 58, 58}},
        {global, 250, {78, 82, 78}},
        {global, 308, {296.0 / 3, 296.0 / 3, 296.0 / 3}},
        {current, 10, {0, 0, 0, 0}},
        {{}, 300, {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.width);
        const QList<double> got = ActionCategoryPicker::fittedWidths(row.group, row.width);
        // Must hold before the loop indexes both lists; for the empty group both are empty.
        ASSERT_EQ(got.size(), row.expected.size());
        for (qsizetype i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], row.expected[i], 0.01) << i;
    }
}

// With a floor per button (the width its whole title needs) the row fills its width and,
// whenever the floors fit, no button ends below its own floor, whatever the row's width.
TEST(ActionCategoryPicker, NoButtonGoesBelowItsFloorWhenTheFloorsFit)
{
    // The check after the loop sets these beside currentAppCategories(), so both must lead to the
    // same widths at 308.
    const QList<double> preferred = {70, 82, 82, 130};
    const QList<double> floors = {62, 74, 74, 90};
    const double spacing = 3 * ActionCategoryPicker::buttonSpacing;
    // The range crosses both limits: the floors add up to 300 and fit from a width of 318, and the
    // preferred widths add up to 364 and are reached at 382. Steps of 0.5 are exact in a double,
    // so no error builds up.
    for (double width = 250; width <= 520; width += 0.5) {
        SCOPED_TRACE(width);
        const QList<double> got = ActionCategoryPicker::fittedWidths(preferred, floors, width);
        ASSERT_EQ(got.size(), 4);
        double sum = 0;
        for (double w : got)
            sum += w;
        EXPECT_NEAR(sum, width - spacing, 0.001);
        // The floors cannot all be kept in so narrow a row; the sum above is still checked for it.
        if (width - spacing < 62 + 74 + 74 + 90)
            continue;
        for (qsizetype i = 0; i < got.size(); ++i)
            EXPECT_GE(got[i], floors[i] - 1e-9) << i;
    }
    // Every floor at the minimum width is the plain pass.
    EXPECT_EQ(ActionCategoryPicker::fittedWidths(preferred, QList<double>(4, 58), 308),
              ActionCategoryPicker::fittedWidths(ActionCategoryPicker::currentAppCategories(), 308));
}

TEST(ActionCategoryPicker, OneSelectionAcrossBothGroups)
{
    ActionCategoryPicker picker;
    picker.resize(308, picker.sizeHint().height());
    QList<ActionType> reported;
    QObject::connect(&picker, &ActionCategoryPicker::selectionChanged,
                     [&](ActionType t) { reported << t; });
    picker.button(ActionType::monitor)->click();
    picker.button(ActionType::monitor)->click(); // again: nothing changes
    EXPECT_EQ(reported, QList<ActionType>({ActionType::monitor}));
    int checked = 0;
    // Goes through the types of both groups, so a button left checked in the other group would
    // raise the count above one.
    for (ActionType t : ActionType::allCases())
        checked += picker.button(t)->isChecked() ? 1 : 0;
    EXPECT_EQ(checked, 1);
    EXPECT_TRUE(picker.button(ActionType::monitor)->isChecked());
    EXPECT_EQ(picker.button(ActionType::shellScript)->accessibleName(), "Shell 脚本");
}

// The picture under the pointer while a library row is dragged is the same, the action
// library's rows and the monitor and shortcut lists' rows alike: one line on a plate, a
// long text cut at its end so the picture stays a card.
TEST(LibraryDragPicture, BothKindsOfRowDragTheSameCutPicture)
{
    const struct
    {
        const char *name;
        QString text;
        bool cut;
    } cases[] = {
        {"a short name", QStringLiteral("翻译所选文本"), false},
        {"a name of ten thousand characters", QString(10000, u'长'), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The second ratio stands for a high-density screen: the picture has more pixels there but
        // must keep its logical size.
        for (const qreal ratio : {1.0, 2.0}) {
            ActionItem action = make(ActionType::text);
            action.label = c.text;
            ActionLibraryListModel model(nullptr);
            model.setActions({action});
            ActionLibraryListView list(&model);
            // The same text that the model gets as a label, so any difference between the pictures
            // comes from the drawing.
            LibraryItemRow row(QStringLiteral("command"), [](bool) { return QColor(Qt::blue); }, c.text, QString(), 1,
                               DragPayload::macShortcut(c.text), c.text);
            // QImage compares size and pixels, which QPixmap does not offer.
            const QImage fromList = list.dragPicture(0, ratio).toImage();
            const QImage fromRow = row.dragPicture(ratio).toImage();
            EXPECT_TRUE(fromList == fromRow) << fromList.width() << " and " << fromRow.width() << " px wide";
            const QSizeF logical = QSizeF(fromRow.size()) / ratio;
            // The limit applies to the text; the 16 leaves room for the plate around it. A cut
            // text nearly fills the limit, so with its plate it passes maximumTextWidth, while a
            // short name stays below it.
            EXPECT_LE(logical.width(), ActionLibraryDragPicture::maximumTextWidth + 16);
            EXPECT_EQ(logical.width() > ActionLibraryDragPicture::maximumTextWidth, c.cut);
        }
    }
}

// The category title is put into the sentence as it is, with no spaces around it.
TEST(EmptyActionCategoryView, HintNamesTheCategory)
{
    EXPECT_EQ(EmptyActionCategoryView::hintText(ActionType::shellScript),
              "当前Shell 脚本分类动作为空，请点击右上角 + 号添加。");
}

TEST(AddActionTypeSheet, OffersFiveKindsAndCancelCallsNothing)
{
    AddActionTypeSheet sheet;
    QList<ActionType> offered;
    for (const auto &k : AddActionTypeSheet::kinds())
        offered << k.type;
    // The order counts as well as the set: QList equality compares item by item.
    EXPECT_EQ(offered, QList<ActionType>({ActionType::shortcut, ActionType::text, ActionType::stickyNote,
                                          ActionType::openApp, ActionType::shellScript}));
    // Kinds that the sheet does not offer have no button, so the lookup gives null and callers
    // must not click it unchecked.
    EXPECT_EQ(sheet.kindButton(ActionType::monitor), nullptr);
    EXPECT_EQ(sheet.kindButton(ActionType::macShortcut), nullptr);

    // Both signals write to one list, so their order is tested too: the chosen type has to be
    // reported before the request to close. The connections are direct, so the list is complete
    // when click() returns.
    QStringList events;
    QObject::connect(&sheet, &AddActionTypeSheet::typeSelected,
                     [&](ActionType t) { events << "select:" + t.rawValue(); });
    QObject::connect(&sheet, &AddActionTypeSheet::dismissRequested, [&] { events << "dismiss"; });
    sheet.kindButton(ActionType::stickyNote)->click();
    EXPECT_EQ(events, QStringList({"select:stickyNote", "dismiss"}));
    events.clear();
    // Cancelling asks to close and must not report a type.
    sheet.cancelButton()->click();
    EXPECT_EQ(events, QStringList({"dismiss"}));
}

// Every symbol the library and its sheets draw has an icon of its own.
TEST(LibrarySymbols, EveryNameHasAnIcon)
{
    QStringList names = ActionItem::iconChoices();
    for (ActionType t : ActionType::allCases())
        for (const auto &item : ActionLibraryView::guidanceItems(t))
            names << item.systemImage;
    for (const auto &k : AddActionTypeSheet::kinds())
        names << k.symbol;
    for (MonitorMetric m : MonitorMetric::allCases())
        names << m.symbolName();
    // Added by hand: a symbol that the lists above do not supply is checked only if it is named
    // here.
    names << "square.and.pencil" << "trash" << "wand.and.stars" << "terminal.fill" << "text.bubble.fill"
          << "gauge.with.dots.needle.67percent";
    // EXPECT and not ASSERT, so one run names all the symbols without an icon.
    for (const QString &name : names)
        EXPECT_TRUE(WheelSymbolIcon::hasIcon(name)) << name.toStdString();
}

} // namespace
