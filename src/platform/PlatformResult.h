#pragma once
// Outcome of a platform call: success, or a typed error with a message the caller can show.

#include <QString>

#include <optional>

struct PlatformError
{
    enum class Code {
        NotAvailable,     // no display, or the server lacks a needed extension
        ConnectionLost,   // the display server went away
        GrabFailed,       // another client holds the button or keyboard
        InvalidArgument,  // a button, key or path the platform cannot use
        KeyNotOnKeyboard, // the key has no key code in the current keyboard map
        NotFound,         // application or path does not exist
        LaunchFailed,     // the program could not be started, or its handler failed
        Timeout,          // a deadline passed
    };
    Code code = Code::NotAvailable;
    QString message;
};

class PlatformResult
{
public:
    PlatformResult() = default; // success
    static PlatformResult success() { return {}; }
    static PlatformResult failure(PlatformError::Code code, const QString &message)
    {
        PlatformResult r;
        r.m_error = PlatformError{code, message};
        return r;
    }
    bool ok() const { return !m_error.has_value(); }
    explicit operator bool() const { return ok(); }
    const std::optional<PlatformError> &error() const { return m_error; }
    QString message() const { return m_error ? m_error->message : QString(); }
    PlatformError::Code code() const { return m_error ? m_error->code : PlatformError::Code::NotAvailable; }

private:
    std::optional<PlatformError> m_error;
};
