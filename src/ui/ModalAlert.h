#pragma once
#include <QString>
#include <QStringList>

class QWidget;

// An alert as the callers of runModalAlert configure it: style, message, informative
// text, buttons in order and an optional accessory view. The response of the n-th
// button (0-based) is FirstButtonReturn + n; an alert configured without buttons gets
// the single button "好".
struct ModalAlert
{
    enum class Style { Warning, Informational, Critical };

    static constexpr int FirstButtonReturn = 1000;
    static constexpr int SecondButtonReturn = 1001;
    static constexpr int ThirdButtonReturn = 1002;

    Style style = Style::Warning;
    QString messageText;
    QString informativeText;
    QStringList buttons;
    // Shown below the texts; the alert takes it over and deletes it with itself.
    QWidget *accessoryView = nullptr;

    void addButton(const QString &title) { buttons.append(title); }
};
