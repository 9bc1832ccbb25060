/*
 * Builds the shortcut editor widget and keeps it in step with its model. Clicks on the picker,
 * buttons and menus go into the ShortcutInputModel; its stateChanged signal then runs refresh,
 * which reads the whole state back and sets the widgets from it. The recorder and the model are
 * children of the view, and the model holds a reference to the recorder, so their creation and
 * deletion order matters. Colours are turned into style sheet text by restyle and refresh, which
 * both run again when the palette changes.
 */
#include "editors/ShortcutInputView.h"

#include "actions/ShortcutParser.h"
#include "editors/EditorColors.h"
#include "editors/MenuChipButton.h"
#include "editors/ModifierKeyButton.h"
#include "editors/RecorderSymbols.h"
#include "editors/SegmentedPicker.h"
#include "editors/ShortcutDisplayBox.h"
#include "editors/SteadyHeightLabel.h"
#include "model/ModifierFlags.h"
#include "ui/PhraseBreaks.h"
#include "ui/ThemeIcon.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

// Delegates to the other constructor, so the recorder, model and widgets are set up in one place.
ShortcutInputView::ShortcutInputView(const QString &title, bool showsPresets, QWidget *parent)
    : ShortcutInputView(title, showsPresets, ShortcutRecorder::desktopEnvironment(), parent)
{
}

ShortcutInputView::ShortcutInputView(const QString &title, bool showsPresets,
                                     ShortcutRecorder::Environment recorderEnvironment,
                                     QWidget *parent)
    : QWidget(parent)
{
    // Copied out first because the next line moves the whole environment into the recorder, and
    // the model needs this check as well.
    auto isTrusted = recorderEnvironment.isTrusted;
    m_recorder = new ShortcutRecorder(std::move(recorderEnvironment), this);
    m_model = new ShortcutInputModel(*m_recorder, std::move(isTrusted), showsPresets, this);
    // The widgets are built before the signals are connected and before the first refresh, because
    // refresh uses the display, picker, pages and buttons without null checks. build itself
    // already needs the model for its list of modes.
    build(title);
    connect(m_model, &ShortcutInputModel::stateChanged, this, &ShortcutInputView::refresh);
    connect(m_model, &ShortcutInputModel::shortcutChanged, this, &ShortcutInputView::shortcutChanged);
    refresh();
}

ShortcutInputView::~ShortcutInputView()
{
    // The model goes first (it stops the recorder), while the recorder still exists.
    delete m_model;
    // refresh tests this pointer, so a late call returns at once instead of reading the deleted
    // model.
    m_model = nullptr;
}

void ShortcutInputView::build(const QString &title)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    m_title = new QLabel(title, this);
    m_title->setFont(EditorColors::subheadlineFont());
    column->addWidget(m_title);

    m_display = new ShortcutDisplayBox(this);
    column->addWidget(m_display);

    // The titles follow the order of availableModes, so a picker index is also an index into that
    // list. The click handler below and refresh both rely on this.
    QStringList titles;
    for (auto mode : m_model->availableModes())
        titles << ShortcutInputModel::title(mode);
    m_picker = new SegmentedPicker(QStringLiteral("录入方式"), titles, this);
    connect(m_picker, &SegmentedPicker::activated, this, [this](int index) {
        m_model->setInputMode(m_model->availableModes().value(index));
    });
    column->addWidget(m_picker);

    // The pages are added in the order record, manual, preset, and refresh uses one index for both
    // picker and stack. availableModes must therefore list its modes in the same order, and a new
    // mode needs its page at the matching position.
    m_sections = new QStackedWidget(this);
    m_sections->addWidget(buildRecordSection());
    m_sections->addWidget(buildManualSection());
    // Without the preset mode this page is never built, and the preset button, menu and caption
    // stay null. Code that uses them has to allow for that, as restyle does.
    if (m_model->availableModes().contains(ShortcutInputModel::InputMode::preset))
        m_sections->addWidget(buildPresetSection());
    column->addWidget(m_sections);
    // Runs last because the labels it colours are created by the section builders above.
    restyle();
}

QWidget *ShortcutInputView::buildRecordSection()
{
    // Created without a parent: adding the page to the stacked widget gives it one, and with it an
    // owner.
    auto *section = new QWidget;
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_recordButton = new QPushButton(section);
    m_recordButton->setMinimumHeight(28);
    connect(m_recordButton, &QPushButton::clicked, this, [this] { m_model->toggleRecording(); });
    column->addWidget(m_recordButton);
    // As tall as its longest text as shown (kept together, see refresh): starting or
    // ending a recording moves nothing below.
    auto *hint = new SteadyHeightLabel(section);
    // Measured with the same phrase grouping that refresh applies to the shown hint. With the
    // plain texts the lines could break elsewhere and the reserved height would not match.
    QStringList shownHints;
    for (const QString &text : ShortcutInputModel::recordingHints())
        shownHints << PhraseBreaks::keptTogether(text);
    hint->setPossibleTexts(shownHints);
    m_hint = hint;
    // Setting the font after the texts is fine, since the label drops its measured height on a
    // font change.
    m_hint->setFont(EditorColors::captionFont());
    column->addWidget(m_hint);
    column->addStretch(1);
    return section;
}

QWidget *ShortcutInputView::buildManualSection()
{
    auto *section = new QWidget;
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    // This order is shared by three places: the list here, the switch on the index below, and the
    // list of states in refresh. Change them together, or a button will set one modifier and show
    // another.
    const QList<quint64> flags = {ModifierFlags::Command, ModifierFlags::Control,
                                  ModifierFlags::Option, ModifierFlags::Shift};
    for (int i = 0; i < flags.size(); ++i) {
        auto *button = new ModifierKeyButton(ModifierFlags::linuxName(flags[i]), section);
        // Uses clicked, which reports the state after the click and is not emitted by setChecked.
        // refresh can therefore set the buttons without writing back into the model.
        connect(button, &QAbstractButton::clicked, this, [this, i](bool on) {
            switch (i) {
            case 0: m_model->setUseCmd(on); break;
            case 1: m_model->setUseCtrl(on); break;
            case 2: m_model->setUseOpt(on); break;
            default: m_model->setUseShift(on); break;
            }
        });
        row->addWidget(button);
        m_modifiers << button;
    }

    m_keyButton = new MenuChipButton(MenuChipButton::Style::key, QStringLiteral("按键"), section);
    // The button is the menu's parent because QPushButton and QToolButton style setMenu calls do
    // not take ownership in Qt; the parent link is what deletes the menu.
    m_keyMenu = new QMenu(m_keyButton);
    m_keyMenu->setAccessibleName(QStringLiteral("按键"));
    for (const auto &group : ShortcutParser::keyGroups()) {
        m_keyMenu->addSection(group.title);
        for (const auto &option : group.keys) {
            QAction *action = m_keyMenu->addAction(option.label);
            // Copied for the handler, which runs long after the loop's reference to the option has
            // ended.
            const QString value = option.value;
            connect(action, &QAction::triggered, this, [this, value] { m_model->setSelectedKey(value); });
        }
    }
    m_keyButton->setMenu(m_keyMenu);
    row->addWidget(m_keyButton);
    row->addStretch(1);
    column->addLayout(row);

    m_manualCaption = new QLabel(QStringLiteral("点选修饰键与主键组合"), section);
    m_manualCaption->setFont(EditorColors::captionFont());
    column->addWidget(m_manualCaption);
    // Several combinations: say which one the buttons change, so none is lost unseen.
    m_furtherNote = new QLabel(QStringLiteral("这里修改第一个组合，其后以“;”分隔的组合保持不变。"), section);
    m_furtherNote->setFont(EditorColors::captionFont());
    m_furtherNote->setWordWrap(true);
    column->addWidget(m_furtherNote);
    column->addStretch(1);
    return section;
}

QWidget *ShortcutInputView::buildPresetSection()
{
    auto *section = new QWidget;
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_presetButton = new MenuChipButton(MenuChipButton::Style::preset, QStringLiteral("选择常用快捷键"), section);
    m_presetMenu = new QMenu(m_presetButton);
    m_presetMenu->setAccessibleName(QStringLiteral("选择常用快捷键"));
    for (const auto &preset : ShortcutParser::presets()) {
        QAction *action = m_presetMenu->addAction(
            preset.label + QStringLiteral("  ") + ShortcutParser::displayText(preset.shortcut));
        // The handler applies the stored text of the preset, not the display text that the menu
        // entry shows.
        const QString text = preset.shortcut;
        connect(action, &QAction::triggered, this, [this, text] { m_model->applyShortcutText(text); });
    }
    m_presetButton->setMenu(m_presetMenu);
    column->addWidget(m_presetButton);
    m_presetCaption = new QLabel(QStringLiteral("复制、粘贴、撤销等系统常用组合"), section);
    m_presetCaption->setFont(EditorColors::captionFont());
    column->addWidget(m_presetCaption);
    column->addStretch(1);
    return section;
}

// Sets every changing part of the view from the model. It is written to be run at any time and any
// number of times: it holds no state of its own and works out nothing from what the widgets showed
// before.
void ShortcutInputView::refresh()
{
    if (!m_model)
        return;
    const bool recording = m_model->isRecording();
    m_display->setState(m_model->displayedText(), m_model->displayFontSize(), recording,
                        m_model->recordingSecondsRemaining());

    // One index drives both the picker and the page, so the highlighted mode and the visible
    // section cannot drift apart.
    const int modeIndex = int(m_model->availableModes().indexOf(m_model->inputMode()));
    m_picker->setCurrentIndex(modeIndex);
    m_sections->setCurrentIndex(modeIndex);

    m_recordButton->setText(recording ? QStringLiteral("停止宏录制") : QStringLiteral("开始宏录制"));
    m_recordButton->setAccessibleName(m_recordButton->text());
    m_recordButton->setIcon(recording ? RecorderSymbols::stop(EditorColors::red(palette()),
                                                              m_recordButton->iconSize().height())
                                      : ThemeIcon::named(QStringLiteral("media-record")));
    // An empty style sheet returns the button to its normal look when the recording ends.
    m_recordButton->setStyleSheet(recording ? QStringLiteral("QPushButton { color: %1; }")
                                                  .arg(EditorColors::css(EditorColors::red(palette())))
                                            : QString());
    // Wrapped between phrases ("10 秒" stays on one line); read out as it is.
    const QString hint = m_model->recordingHint();
    m_hint->setText(PhraseBreaks::keptTogether(hint));
    m_hint->setAccessibleName(hint);

    // In the order in which buildManualSection created the buttons: Command, Control, Option,
    // Shift.
    const QList<bool> on = {m_model->useCmd(), m_model->useCtrl(), m_model->useOpt(), m_model->useShift()};
    for (int i = 0; i < m_modifiers.size(); ++i)
        m_modifiers[i]->setChecked(on[i]);
    m_keyButton->setValue(ShortcutParser::keyDisplayName(m_model->selectedKey()));
    m_furtherNote->setVisible(m_model->hasFurtherCombinations());
}

// Gives the secondary text colour to all captions. It skips labels that are null, which is the
// case for the preset caption when the view has no presets.
void ShortcutInputView::restyle()
{
    const QString secondary = QStringLiteral("QLabel { color: %1; }")
                                  .arg(EditorColors::css(EditorColors::secondary(palette())));
    for (QLabel *label : {m_title, m_hint, m_manualCaption, m_furtherNote, m_presetCaption})
        if (label)
            label->setStyleSheet(secondary);
}

void ShortcutInputView::changeEvent(QEvent *event)
{
    // The style sheets and the stop icon hold colours worked out from the old palette, so they do
    // not follow a change by themselves. restyle renews the captions, refresh the record button.
    if (event->type() == QEvent::PaletteChange) {
        restyle();
        refresh();
    }
    QWidget::changeEvent(event);
}

void ShortcutInputView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_model->viewShown();
    // Reads the state again after viewShown, whether or not that call made the model signal a
    // change.
    refresh();
}

// Reacts to the whole view being hidden, not to a switch between its sections. Qt also sends a
// hide event when the window is minimised, so that ends a recording too.
void ShortcutInputView::hideEvent(QHideEvent *event)
{
    // A view that leaves the screen drops a recording in progress.
    m_recorder->stop();
    QWidget::hideEvent(event);
}
