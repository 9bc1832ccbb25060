#pragma once
// The one failure of reading a shareable preset file: the bytes are neither a preset
// file nor a configuration. The decoders' own messages are never shown.
#include <QString>

class WheelConfigurationIOError
{
public:
    enum class Kind { invalidFormat };

    WheelConfigurationIOError() = default;
    static WheelConfigurationIOError invalidFormat() { return {}; }

    Kind kind() const { return m_kind; }
    QString description() const;

    bool operator==(const WheelConfigurationIOError &) const = default;

private:
    Kind m_kind = Kind::invalidFormat;
};
