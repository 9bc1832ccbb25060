// The wake settings panel shows what the store holds after normalisation, never the click.
#include "EditorsTestSupport.h"
#include "editors/SettingsSwitchRow.h"
#include "editors/SettingsToggleSwitch.h"
#include "editors/WakeModifierKeyButton.h"
#include "editors/WakeModifierPicker.h"
#include "editors/WakeSettingsPanel.h"
#include "model/AtomicFileStore.h"
#include "model/WakeSettingsStore.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Each test gets its own temporary directory, so it starts from default settings. The member order
// matters: paths needs base, the store keeps to files and paths, and the panel, which works on the
// store, is declared last so that it is destroyed first.
class WakePanel : public ::testing::Test
{
protected:
    QTemporaryDir base;
    KestavonPaths paths{base.path()};
    AtomicFileStore files;
    std::unique_ptr<WakeSettingsStore> store = std::make_unique<WakeSettingsStore>(paths, nullptr, &files);
    std::unique_ptr<WakeSettingsPanel> panel;

    void SetUp() override { panel = std::make_unique<WakeSettingsPanel>(*store); }

    // Which modifier buttons are on, by their label.
    QStringList modifiersOn() const
    {
        // The labels come in the order of the picker's buttons, so comparisons with a list check
        // the order too.
        QStringList on;
        for (auto *b : panel->modifierPicker()->buttons())
            if (b->isChecked())
                on << b->text();
        return on;
    }
    WakeModifierKeyButton *modifier(const QString &label) const
    {
        return kvtest::byName<WakeModifierKeyButton>(panel.get(), label);
    }
    QByteArray savedFile() const
    {
        QFile f(store->settingsURL());
        // A file that cannot be opened, for instance because nothing was saved yet, reads as
        // empty.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void setMask(quint64 mask)
    {
        // Starts from the current settings so that only the mask changes, and hands over the whole
        // set, so a test can store masks that no click would produce.
        WheelWakeSettings s = store->settings();
        s.modifierMask = mask;
        store->applyRestoredSettings(s);
    }
};

} // namespace

TEST_F(WakePanel, DefaultsShowBothCardsWithTheMiddleButtonAndSuperShift)
{
    EXPECT_TRUE(panel->mouseSwitch()->isOn());
    EXPECT_TRUE(panel->trackpadSwitch()->isOn());
    // The panel is never shown in these tests, so isVisible() would be false for every child.
    // isHidden() tells whether the part itself was hidden.
    EXPECT_FALSE(panel->mouseDetails()->isHidden());
    EXPECT_FALSE(panel->trackpadDetails()->isHidden());
    EXPECT_TRUE(panel->bothOffWarning()->isHidden());
    EXPECT_EQ(panel->buttonPicker()->currentText(), QStringLiteral("滚轮键"));
    EXPECT_EQ(panel->buttonPicker()->width(), 120);
    // The stored Control, Option, Shift and Command bits under their Linux names.
    QStringList labels;
    for (auto *b : panel->modifierPicker()->buttons())
        labels << b->text();
    EXPECT_EQ(labels, (QStringList{"Super", "Alt", "Shift", "Ctrl"}));
    EXPECT_EQ(modifiersOn(), (QStringList{"Super", "Shift"}));
    QStringList buttons;
    for (int i = 0; i < panel->buttonPicker()->count(); ++i)
        buttons << panel->buttonPicker()->itemText(i);
    EXPECT_EQ(buttons, (QStringList{"滚轮键", "侧键 1", "侧键 2"}));
}

TEST_F(WakePanel, TheLastWakeMethodCannotBeSwitchedOff)
{
    // Modifier wake off: mouse wake springs back on and nothing is saved or announced.
    panel->trackpadSwitch()->toggle()->click();
    // The rest needs modifier wake to be off, so the test stops here if the click did not work.
    ASSERT_FALSE(store->settings().trackpadWakeEnabled);
    EXPECT_TRUE(panel->trackpadDetails()->isHidden());
    // The file and the signal spy are taken after the first click, so they cover only the refused
    // one.
    const QByteArray saved = savedFile();
    QSignalSpy changed(store.get(), &WakeSettingsStore::wakeSettingsDidChange);
    QTest::mouseClick(panel->mouseSwitch()->toggle(), Qt::LeftButton);
    EXPECT_TRUE(store->settings().mouseWakeEnabled);
    EXPECT_TRUE(panel->mouseSwitch()->isOn());
    EXPECT_FALSE(panel->mouseDetails()->isHidden());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(savedFile(), saved);

    // Mouse wake off: switching modifier wake off turns mouse wake back on with its rows.
    panel->trackpadSwitch()->toggle()->click();
    // Modifier wake has to be on again before this click, or switching mouse wake off would be
    // refused as above.
    panel->mouseSwitch()->toggle()->click();
    ASSERT_FALSE(store->settings().mouseWakeEnabled);
    EXPECT_TRUE(panel->mouseDetails()->isHidden());
    panel->trackpadSwitch()->toggle()->setFocus();
    // Uses the keyboard, so the rule is checked for the space key as well as for mouse clicks.
    QTest::keyClick(panel->trackpadSwitch()->toggle(), Qt::Key_Space);
    EXPECT_FALSE(panel->trackpadSwitch()->isOn());
    EXPECT_TRUE(panel->mouseSwitch()->isOn());
    EXPECT_FALSE(panel->mouseDetails()->isHidden());
    EXPECT_TRUE(panel->bothOffWarning()->isHidden());
}

TEST_F(WakePanel, ModifierClicksFollowTheStoredMask)
{
    // In these masks Shift is 0x20000, Super 0x40000, Alt 0x80000 and Ctrl 0x100000. Adding Alt to
    // 0x60000 gives 0xE0000; taking Ctrl from 0x100000 leaves 0, which the store replaces with
    // 0x60000.
    const struct
    {
        quint64 stored;
        const char *click;
        quint64 expected;
    } rows[] = {
        {0x60000, "Alt", 0xE0000},                   // Super+Shift, add Alt
        {0x100000, "Ctrl", 0x60000},                 // the last one off: Super+Shift again
        {0x60000, "Super", 0x20000},                 // Shift alone
        {0x160000 | 0x1FF, "Ctrl", 0x60000},         // device bits below 16 go at the first click
        {0x1'0000'0000ull | 0x20000, "Alt", 0xA0000}, // and bits above 31
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.click);
        setMask(row.stored);
        QTest::mouseClick(modifier(QString::fromLatin1(row.click)), Qt::LeftButton);
        EXPECT_EQ(store->settings().modifierMask, row.expected);
        // The buttons are compared with the expected mask, not with the click. In the second row
        // Ctrl goes off while Super and Shift come on, although neither was touched.
        for (auto *b : panel->modifierPicker()->buttons())
            EXPECT_EQ(b->isChecked(), (row.expected & b->flag()) == b->flag()) << b->text().toStdString();
    }
}

TEST_F(WakePanel, ChoosingAButtonStoresItsNumberAndOutsideChangesShowAtOnce)
{
    QSignalSpy changed(store.get(), &WakeSettingsStore::wakeSettingsDidChange);
    QComboBox *picker = panel->buttonPicker();
    picker->setCurrentIndex(2);
    // setCurrentIndex() does not emit activated(), which QComboBox keeps for choices by the user,
    // so the test emits it. The single change counted below covers both calls.
    Q_EMIT picker->activated(2); // the user's choice
    EXPECT_EQ(store->settings().mouseButton, WheelMouseButton::sideForward);
    // Compares the text of the file, so the key, the number and the space after the colon all
    // matter.
    EXPECT_TRUE(savedFile().contains("\"mouseButton\": 4"));
    EXPECT_EQ(changed.count(), 1);

    store->setMouseButton(WheelMouseButton::sideBack);
    // No event loop runs between the store call and this check, so the panel has to follow the
    // store's change directly.
    EXPECT_EQ(picker->currentText(), QStringLiteral("侧键 1"));
    store->setTrackpadWakeEnabled(false);
    EXPECT_FALSE(panel->trackpadSwitch()->isOn());
    EXPECT_TRUE(panel->trackpadDetails()->isHidden());

    // Settings that hold both methods off (never made by the setters) show the warning.
    WheelWakeSettings none = store->settings();
    none.mouseWakeEnabled = false;
    none.trackpadWakeEnabled = false;
    store->applyRestoredSettings(none);
    EXPECT_FALSE(panel->bothOffWarning()->isHidden());
    EXPECT_EQ(panel->bothOffWarning()->text(), QStringLiteral("请至少启用一种唤出方式。"));
}
