#pragma once
// The failures of reading a shareable preset file: the bytes are neither a preset file nor
// a configuration, the file is larger than an import takes, or a text it brings is longer
// than an import takes (the bounds are WheelConfigurationExport's). The export refuses a
// file past either bound with the same words. The decoders' own messages are never shown.
#include <QString>

class WheelConfigurationIOError
{
public:
    enum class Kind { invalidFormat, fileTooLarge, textTooLong };

    WheelConfigurationIOError() = default;
    static WheelConfigurationIOError invalidFormat() { return {}; }
    static WheelConfigurationIOError fileTooLarge() { return WheelConfigurationIOError(Kind::fileTooLarge); }
    static WheelConfigurationIOError textTooLong() { return WheelConfigurationIOError(Kind::textTooLong); }

    Kind kind() const { return m_kind; }
    // The text after "导入失败：" (or "导出失败：" for a bound); the bounds' messages
    // name the bound.
    QString description() const;

    bool operator==(const WheelConfigurationIOError &) const = default;

private:
    explicit WheelConfigurationIOError(Kind kind) : m_kind(kind) {}
    Kind m_kind = Kind::invalidFormat;
};
