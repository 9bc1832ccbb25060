#pragma once
// What script and shortcut runs show to the user: modal alerts and the folder chooser,
// hosted outside the settings windows, and hiding the wheel before any of them appears.
// The program's implementation goes through the modal host; tests give a fake.
#include <QString>
#include <QStringList>

#include <optional>

struct ScriptAlertSpec
{
    enum class Style { Informational, Warning };
    Style style = Style::Informational;
    QString message;          // the alert's title line
    QString informativeText;  // its body
    QStringList buttons;      // first button first

    friend bool operator==(const ScriptAlertSpec &, const ScriptAlertSpec &) = default;
};

// Responses of a hosted alert: the first button is 1000, the second 1001, ...; 0 when the
// alert ended without an answer.
inline constexpr int alertFirstButtonResponse = 1000;
inline constexpr int alertSecondButtonResponse = 1001;

// The one-button result alert: message = title ("执行结果" when empty), informational style
// for success, warning otherwise, button "好".
ScriptAlertSpec runResultAlertSpec(const QString &title, const QString &body, bool success);

class ScriptRunUi
{
public:
    virtual ~ScriptRunUi() = default;
    // Shows the alert modally and returns the response.
    virtual int runAlert(const ScriptAlertSpec &alert) = 0;
    // A chooser for one folder (no files, no new folders); the chosen path or nothing.
    virtual std::optional<QString> chooseFolder(const QString &title, const QString &message,
                                                const QString &startFolder) = 0;
    // Opens a settings link with the desktop's handler.
    virtual void openLink(const QString &address) = 0;
    // Takes the wheel off the screen at once, without animation.
    virtual void hideWheelImmediately() = 0;
};
