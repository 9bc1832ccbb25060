/*
 * Pins how the wheel wake settings are written to JSON and read back, what normalized() repairs,
 * and the text shown for them. The tests build settings from the defaults or from a JSON literal
 * and compare the outcome with fixed values; no state passes from one test to another. Decoding
 * and normalizing are separate steps: decode() refuses malformed input, and normalized() then
 * corrects combinations that decode well but make no usable setting.
 */
#include "model/WheelWakeSettings.h"

#include <gtest/gtest.h>

TEST(WheelWakeSettings, DefaultsEncodeAsTheDefaultFile)
{
    const QByteArray bytes = WheelWakeSettings().encoded();
    // The comparison is byte for byte, so key order, the four-blank indent and the last line feed
    // all count. The mask 393216 is 0x60000, two bits, which summaryText() words as Super+Shift.
    const QByteArray expected = "{\n"
                                "    \"modifierMask\": 393216,\n"
                                "    \"mouseButton\": 2,\n"
                                "    \"mouseWakeEnabled\": true,\n"
                                "    \"trackpadWakeEnabled\": true,\n"
                                "    \"unboundedWheelTrigger\": true\n"
                                "}\n";
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(WheelWakeSettings::decode(bytes).value(), WheelWakeSettings());
}

TEST(WheelWakeSettings, Decoding)
{
    // A wrong type, a fraction, a negative mask, a missing required key or an array at the top
    // fails the whole decode. Button 7 does not: it falls back to 2. A missing or null
    // unboundedWheelTrigger reads as true.
    const struct {
        const char *json;
        bool ok;
        int button;
        bool unbounded;
    } cases[] = {
        {R"({"mouseWakeEnabled":false,"mouseButton":7,"trackpadWakeEnabled":false,"modifierMask":0})", true, 2, true},
        {R"({"mouseWakeEnabled":true,"mouseButton":3,"trackpadWakeEnabled":true,"modifierMask":1,"unboundedWheelTrigger":false})", true, 3, false},
        {R"({"mouseWakeEnabled":true,"mouseButton":4,"trackpadWakeEnabled":true,"modifierMask":1,"unboundedWheelTrigger":null})", true, 4, true},
        {R"({"mouseWakeEnabled":true,"mouseButton":"4","trackpadWakeEnabled":true,"modifierMask":1})", false, 0, false},
        {R"({"mouseWakeEnabled":true,"mouseButton":2.5,"trackpadWakeEnabled":true,"modifierMask":1})", false, 0, false},
        {R"({"mouseWakeEnabled":true,"mouseButton":2,"trackpadWakeEnabled":true,"modifierMask":-1})", false, 0, false},
        {R"({"mouseWakeEnabled":true,"mouseButton":2,"trackpadWakeEnabled":true})", false, 0, false},
        {R"({"mouseButton":2,"trackpadWakeEnabled":true,"modifierMask":1})", false, 0, false},
        {R"([1,2])", false, 0, false},
    };
    for (const auto &c : cases) {
        const auto r = WheelWakeSettings::decode(QByteArray(c.json));
        ASSERT_EQ(r.ok(), c.ok) << c.json;
        if (r.ok()) {
            EXPECT_EQ(r.value().mouseButton.rawValue(), c.button) << c.json;
            EXPECT_EQ(r.value().unboundedWheelTrigger, c.unbounded) << c.json;
        }
    }
    // Both ways of waking are off in this case. normalized() switches the mouse back on so that
    // one way is left, and keeps the mask 0 because trackpad wake is off.
    const auto first = WheelWakeSettings::decode(QByteArray(cases[0].json)).value().normalized();
    EXPECT_TRUE(first.mouseWakeEnabled);
    EXPECT_FALSE(first.trackpadWakeEnabled);
    EXPECT_EQ(first.modifierMask, 0u);
}

TEST(WheelWakeSettings, NormalizationAndSummary)
{
    WheelWakeSettings s;
    s.modifierMask = 0x1; // no modifier bit while trackpad wake is on
    EXPECT_EQ(s.normalized().modifierMask, WheelWakeSettings::kDefaultModifierMask);
    s.modifierMask = 0x100001; // Command plus a foreign bit stays as given
    EXPECT_EQ(s.normalized().modifierMask, 0x100001u);

    EXPECT_EQ(WheelWakeSettings().summaryText(), QStringLiteral("滚轮键拖动 / Super+Shift 拖动"));
    WheelWakeSettings cmdOnly;
    cmdOnly.mouseWakeEnabled = false;
    cmdOnly.modifierMask = WheelWakeSettings::kCommand;
    EXPECT_EQ(cmdOnly.summaryText(), QStringLiteral("Ctrl 拖动"));
    WheelWakeSettings none;
    none.mouseWakeEnabled = false;
    none.trackpadWakeEnabled = false;
    EXPECT_EQ(none.summaryText(), QStringLiteral("未设置唤出方式"));
    // With both ways off the summary says that nothing is set; normalizing first brings the wheel
    // button back, so the two texts differ.
    EXPECT_EQ(none.normalized().summaryText(), QStringLiteral("滚轮键拖动"));
    WheelWakeSettings side;
    side.mouseButton = WheelMouseButton::sideForward;
    side.trackpadWakeEnabled = false;
    EXPECT_EQ(side.summaryText(), QStringLiteral("侧键 2拖动"));
    // 0x1E0000 has four bits set and gives four names, in this fixed order.
    EXPECT_EQ(WheelWakeSettings::modifierSymbols(0x1E0000), QStringLiteral("Super+Alt+Shift+Ctrl"));
    EXPECT_EQ(WheelWakeSettings::modifierSymbols(0), QString());
    EXPECT_FALSE(WheelMouseButton::fromRawValue(5));
    EXPECT_EQ(WheelMouseButton::fromRawValue(3), WheelMouseButton::sideBack);
}
