#pragma once
// What one run of a child process gives back: either the child's status and its kept
// output, or the reason it never ran (launch failure, cancelled before the launch).
#include <QString>
#include <QtGlobal>

#include <variant>

struct ProcessCommandResult
{
    // The child's exit status; for a child ended by a signal, the number of that signal.
    qint32 exitCode = 0;
    // The kept output decoded as UTF-8 (bad sequences become U+FFFD).
    QString output;
    // True when older output had to be dropped to stay within the bound.
    bool wasTruncated = false;

    friend bool operator==(const ProcessCommandResult &, const ProcessCommandResult &) = default;
};

struct ProcessRunError
{
    enum class Kind { LaunchFailed, Cancelled };
    Kind kind = Kind::LaunchFailed;
    // errno of a failed launch, 0 for a cancellation.
    int errorNumber = 0;
    QString description;

    bool isCancellation() const { return kind == Kind::Cancelled; }
    friend bool operator==(const ProcessRunError &, const ProcessRunError &) = default;
};

class ProcessRunOutcome
{
public:
    ProcessRunOutcome() = default;
    ProcessRunOutcome(ProcessCommandResult result) : m_value(std::move(result)) {}
    ProcessRunOutcome(ProcessRunError error) : m_value(std::move(error)) {}

    bool isResult() const { return std::holds_alternative<ProcessCommandResult>(m_value); }
    const ProcessCommandResult &result() const { return std::get<ProcessCommandResult>(m_value); }
    const ProcessRunError &error() const { return std::get<ProcessRunError>(m_value); }

private:
    std::variant<ProcessCommandResult, ProcessRunError> m_value = ProcessRunError{
        ProcessRunError::Kind::Cancelled, 0, QString()};
};
