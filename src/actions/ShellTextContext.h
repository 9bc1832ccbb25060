#pragma once
// The two texts a shell-script action may receive through its environment: "KV_SELECTED"
// (the text selected in the front application) and "KV_COPIED" (the copied text). They are
// validated first: environment values cannot carry NUL and are capped at 64 KiB of UTF-8.
// The texts only ever reach a script as environment values, never inside its source.
#include <QProcessEnvironment>
#include <QString>

#include <optional>
#include <utility>

struct ShellTextContextError
{
    enum class Kind { ContainsNUL, ExceedsByteLimit };
    Kind kind = Kind::ContainsNUL;
    QString variable;
    qint64 byteCount = 0; // UTF-8 length, for ExceedsByteLimit

    QString description() const;
    friend bool operator==(const ShellTextContextError &, const ShellTextContextError &) = default;
};

// The (selected, copied) pair of texts handed to a script.
using ShellTextPair = std::pair<QString, QString>;

inline constexpr qint64 shellTextByteLimit = 65536;
inline const char shellSelectedTextVariable[] = "KV_SELECTED";
inline const char shellCopiedTextVariable[] = "KV_COPIED";

// Checks the selected text, then the copied text; the first fault found is returned.
std::optional<ShellTextContextError> validateShellTextContext(const QString &selected,
                                                              const QString &copied);

// Takes "KV_SELECTED" and "KV_COPIED" out of the environment and, when texts are given,
// validates and sets them (empty texts as empty values). On a fault the environment is
// left unchanged and the error is returned.
std::optional<ShellTextContextError> applyShellTextContext(QProcessEnvironment &environment,
                                                           const std::optional<ShellTextPair> &texts);
