/*
 * Runs the form for one action: load keeps a copy of it, rebuilds the input that its kind needs
 * and fills the fields. Changes to the name or that input lead to updateSaveButton, which asks the
 * static rules whether the current texts can be saved. editedAction merges the fields into the
 * kept copy through saved, so the loaded action itself stays untouched. load must come before the
 * sheet is shown, since the constructor leaves the layout empty.
 */
#include "settings/ActionEditSheet.h"

#include "actions/ShortcutParser.h"
#include "settings/ActionEditSheetHeader.h"
#include "settings/ActionIconPicker.h"
#include "settings/ActionNameFieldRow.h"
#include "settings/ActionTypePresentation.h"
#include "settings/SettingsDesign.h"
#include "ui/BoundedTextInput.h"
#include "ui/TabChain.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

ActionEditSheet::ShortcutInputFactory &shortcutFactory()
{
    static ActionEditSheet::ShortcutInputFactory factory;
    return factory;
}

// Line ends here include vertical tab, form feed, U+0085 and the two Unicode separators. Other
// Unicode spaces are left out, so content made of U+3000 alone counts as filled in.
bool isBlankTabOrBreak(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == QChar(0x0B) || c == QChar(0x0C)
           || c == QChar(0x85) || c == QChar(0x2028) || c == QChar(0x2029);
}

// Nothing is trimmed here: the scan stops at the first other character, and an empty string counts
// as blank.
bool isBlankAfterTrim(const QString &s)
{
    for (QChar c : s) {
        if (!isBlankTabOrBreak(c))
            return false;
    }
    return true;
}

// The stand-in shortcut input: a text field that shows the Linux names of what was typed.
ActionEditSheet::ShortcutInput plainShortcutInput(QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto *title = new QLabel(QStringLiteral("快捷键"), box);
    title->setFont(SettingsDesign::subheadlineFont());
    title->setForegroundRole(QPalette::PlaceholderText);
    auto *field = new QLineEdit(box);
    field->setPlaceholderText(QStringLiteral("cmd+shift+z"));
    field->setAccessibleName(QStringLiteral("快捷键"));
    auto *shown = new QLabel(box);
    shown->setForegroundRole(QPalette::PlaceholderText);
    shown->setTextFormat(Qt::PlainText);
    shown->setAccessibleName(QStringLiteral("按键"));
    QObject::connect(field, &QLineEdit::textChanged, shown, [shown](const QString &text) {
        shown->setText(ShortcutParser::displayText(text));
    });
    layout->addWidget(title);
    layout->addWidget(field);
    layout->addWidget(shown);
    // The functions hold the bare field pointer, so they may be called only while box exists;
    // rebuildKindInput drops them together with the widget.
    ActionEditSheet::ShortcutInput input;
    input.widget = box;
    input.text = [field] { return field->text(); };
    input.setText = [field](const QString &t) { field->setText(t); };
    input.onChanged = [field](std::function<void()> f) {
        QObject::connect(field, &QLineEdit::textChanged, field, [f](const QString &) { f(); });
    };
    return input;
}

} // namespace

void ActionEditSheet::setShortcutInputFactory(ShortcutInputFactory factory)
{
    shortcutFactory() = std::move(factory);
}

// Makes the parts that all kinds share and connects them once. They are children of the sheet, not
// of the layout, so load can empty the layout and place the same widgets again.
ActionEditSheet::ActionEditSheet(QWidget *parent)
    : ActionEditorSheet(parent)
    , m_layout(new QVBoxLayout(this))
    , m_iconPicker(new ActionIconPicker(this))
    , m_name(new ActionNameFieldRow(QStringLiteral("动作名称"), QStringLiteral("显示名"), this))
    , m_cancelButton(new QPushButton(QStringLiteral("取消"), this))
    , m_saveButton(new QPushButton(QStringLiteral("保存"), this))
{
    m_layout->setContentsMargins(24, 24, 24, 24);
    m_layout->setSpacing(16);
    m_name->field()->setAccessibleName(QStringLiteral("动作名称"));
    m_cancelButton->setAccessibleName(QStringLiteral("取消"));
    m_saveButton->setAccessibleName(QStringLiteral("保存"));
    m_saveButton->setDefault(true);
    m_saveButton->setAutoDefault(true);
    connect(m_cancelButton, &QPushButton::clicked, this, &ActionEditorSheet::cancelRequested);
    connect(m_saveButton, &QPushButton::clicked, this, [this] {
        if (canSave())
            Q_EMIT saveRequested();
    });
    connect(m_name, &ActionNameFieldRow::textChanged, this, &ActionEditSheet::updateSaveButton);
    // Return in the name field presses "保存", as the default button does.
    connect(m_name->field(), &QLineEdit::returnPressed, m_saveButton, &QPushButton::click);
}

// The order matters: the kept action decides which input rebuildKindInput makes, and the fields
// can be filled only once that input exists.
void ActionEditSheet::load(const ActionItem &action, bool isNew)
{
    m_original = action;
    m_isNew = isNew;
    // Rebuild the parts that depend on the kind, top to bottom.
    while (QLayoutItem *item = m_layout->takeAt(0)) {
        if (item->layout())
            delete item->layout();
        delete item;
    }
    // The header takes its title and kind only when constructed, so each load needs a new one.
    delete m_header;
    m_header = new ActionEditSheetHeader(isNew ? QStringLiteral("添加动作") : QStringLiteral("编辑动作"),
                                         action.type, this);
    m_layout->addWidget(m_header);
    m_layout->addWidget(m_iconPicker);
    m_layout->addWidget(m_name);
    rebuildKindInput();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_saveButton);
    m_layout->addLayout(buttons);
    // The kind's input is made anew for each action, after the buttons: Tab still goes
    // from the name to it and only then to "取消" and "保存".
    TabChain::setOrder({m_iconPicker, m_name, m_kindInput, m_cancelButton, m_saveButton});

    m_iconPicker->setSelection(initialIcon(action));
    m_name->setText(action.label);
    if (m_shortcut.setText)
        m_shortcut.setText(action.shortcut.value_or(QStringLiteral("cmd+c")));
    if (m_content)
        m_content->setPlainText(action.content.value_or(QString()));
    setFixedWidth(sheetWidth(action.type));
    setWindowTitle(isNew ? QStringLiteral("添加动作") : QStringLiteral("编辑动作"));
    // Needed although the fields report changes: setting a text equal to the old one may give no
    // signal, while the kind may differ.
    updateSaveButton();
}

void ActionEditSheet::rebuildKindInput()
{
    // Deleting the old container also destroys the content editor inside it, so the pointers and
    // functions that refer to them are cleared at once.
    delete m_kindInput;
    m_kindInput = nullptr;
    m_content = nullptr;
    m_shortcut = {};
    switch (m_original.type) {
    case ActionType::shortcut: {
        m_shortcut = shortcutFactory() ? shortcutFactory()(this) : plainShortcutInput(this);
        m_kindInput = m_shortcut.widget;
        if (m_shortcut.onChanged)
            m_shortcut.onChanged([this] { updateSaveButton(); });
        break;
    }
    case ActionType::text:
    case ActionType::stickyNote: {
        m_kindInput = new QWidget(this);
        auto *box = new QVBoxLayout(m_kindInput);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(6);
        const QString captionText = m_original.type == ActionType::text ? QStringLiteral("内容")
                                                                        : QStringLiteral("便签内容");
        auto *caption = new QLabel(captionText, m_kindInput);
        caption->setFont(SettingsDesign::subheadlineFont());
        caption->setForegroundRole(QPalette::PlaceholderText);
        m_content = new BoundedPlainTextEdit(m_kindInput);
        m_content->setAccessibleName(captionText);
        m_content->setMinimumHeight(180);
        m_content->setMaximumHeight(280);
        // Tab types a tab; Ctrl+Tab and Ctrl+Shift+Tab leave the field (BoundedPlainTextEdit).
        connect(m_content, &QPlainTextEdit::textChanged, this, &ActionEditSheet::updateSaveButton);
        box->addWidget(caption);
        box->addWidget(m_content);
        box->addWidget(BoundedTextInput::makeNotice(m_content, m_kindInput));
        break;
    }
    default:
        break;
    }
    if (m_kindInput)
        m_layout->addWidget(m_kindInput);
}

void ActionEditSheet::setShortcutText(const QString &text)
{
    if (m_shortcut.setText)
        m_shortcut.setText(text);
}

// Without a shortcut input this gives the stored value back, so the static rules can be called the
// same way for every kind; contentText does the same for content.
QString ActionEditSheet::shortcutText() const
{
    return m_shortcut.text ? m_shortcut.text() : m_original.shortcut.value_or(QStringLiteral("cmd+c"));
}

QString ActionEditSheet::contentText() const
{
    return m_content ? m_content->toPlainText() : m_original.content.value_or(QString());
}

void ActionEditSheet::showEvent(QShowEvent *event)
{
    ActionEditorSheet::showEvent(event);
    // The name field takes the focus when the sheet appears, its text selected as a GTK
    // entry's is: a name typed at once replaces "新快捷输入" instead of joining it.
    QTimer::singleShot(0, m_name->field(), [field = m_name->field()] {
        // A field that already has the focus is left alone, so text typed before this runs is not
        // selected and replaced.
        if (field->hasFocus())
            return;
        field->setFocus(Qt::OtherFocusReason);
        field->selectAll();
    });
}

// Signals only when the answer flips. m_lastCanSave starts false, so the first signal of a new
// sheet means that its input has become savable.
void ActionEditSheet::updateSaveButton()
{
    const bool can = canSave();
    m_saveButton->setEnabled(can);
    m_saveButton->setToolTip(can ? QString() : cannotSaveReason());
    if (can != m_lastCanSave) {
        m_lastCanSave = can;
        Q_EMIT canSaveChanged();
    }
}

bool ActionEditSheet::canSave() const
{
    return canSave(m_original.type, m_name->text(), shortcutText(), contentText());
}

QString ActionEditSheet::cannotSaveReason() const
{
    return cannotSaveReason(m_original.type, m_name->text(), shortcutText(), contentText());
}

ActionItem ActionEditSheet::editedAction() const
{
    return saved(m_original, m_name->text(), m_iconPicker->selection(), shortcutText(), contentText());
}

// Tries the stored icon, then the action's default, each only if the grid offers it. The last
// resort is the kind's default, which is returned without that test.
QString ActionEditSheet::initialIcon(const ActionItem &action)
{
    const QList<QString> &choices = ActionItem::iconChoices();
    if (action.icon && choices.contains(*action.icon))
        return *action.icon;
    const QString fallback = action.defaultIcon();
    if (choices.contains(fallback))
        return fallback;
    return ActionTypePresentation::defaultIconName(action.type);
}

QString ActionEditSheet::trimmedLabel(const QString &label)
{
    // b ends on the first kept character and e one past the last. For two blanks, Copy and one
    // blank (size 7), b becomes 2 and e 6, and mid(2, 4) gives Copy. Blanks alone end with b equal
    // to e, an empty result.
    qsizetype b = 0, e = label.size();
    while (b < e && (label.at(b) == u' ' || label.at(b) == u'\t'))
        ++b;
    while (e > b && (label.at(e - 1) == u' ' || label.at(e - 1) == u'\t'))
        --e;
    return label.mid(b, e - b);
}

QString ActionEditSheet::cannotSaveReason(ActionType type, const QString &label, const QString &shortcut,
                                          const QString &content)
{
    if (trimmedLabel(label).isEmpty())
        return QStringLiteral("请填写动作名称");
    switch (type) {
    case ActionType::shortcut:
        // Either reading is enough: text that decodes as a macro, or text that parses to a
        // non-empty sequence.
        if (ShortcutParser::decodeMacro(shortcut) || !ShortcutParser::parseSequence(shortcut).isEmpty())
            return {};
        return QStringLiteral("快捷键无法识别");
    case ActionType::text:
    case ActionType::stickyNote:
        return isBlankAfterTrim(content) ? QStringLiteral("请填写内容") : QString();
    default:
        return QStringLiteral("此类动作不在这里编辑");
    }
}

// Derived from the reason, so the two answers cannot disagree; every refusal must therefore return
// a non-empty text.
bool ActionEditSheet::canSave(ActionType type, const QString &label, const QString &shortcut,
                              const QString &content)
{
    return cannotSaveReason(type, label, shortcut, content).isEmpty();
}

ActionItem ActionEditSheet::saved(const ActionItem &original, const QString &label, const QString &icon,
                                  const QString &shortcut, const QString &content)
{
    // Starting from the full copy keeps the fields that this sheet does not edit.
    ActionItem item = original;
    item.label = trimmedLabel(label);
    item.icon = icon;
    switch (original.type) {
    case ActionType::shortcut:
        // Macro text keeps its letter case; a plain shortcut is stored in lower case, so
        // Cmd+Shift+Z becomes cmd+shift+z.
        item.shortcut = ShortcutParser::decodeMacro(shortcut) ? shortcut : shortcut.toLower();
        item.content.reset();
        break;
    case ActionType::text:
    case ActionType::stickyNote:
        // Stored as typed, with blanks and line breaks at its ends; only the test in
        // cannotSaveReason looks past them.
        item.content = content;
        item.shortcut.reset();
        break;
    default:
        break;
    }
    return item;
}

int ActionEditSheet::sheetWidth(ActionType type)
{
    return (type == ActionType::text || type == ActionType::stickyNote) ? 480 : 460;
}
