#pragma once
// A stand-in for the modal host: records every alert and chooser and answers from queues.
#include "actions/ScriptRunUi.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <deque>
#include <functional>
#include <vector>

namespace kvtest {

class FakeScriptRunUi : public ScriptRunUi
{
public:
    struct Chooser
    {
        QString title, message, startFolder;
    };

    std::vector<ScriptAlertSpec> alerts;
    std::vector<Chooser> choosers;
    std::vector<QString> openedLinks;
    int hideCount = 0;
    std::deque<int> alertResponses;                 // default: first button
    std::deque<std::optional<QString>> chooserAnswers; // default: cancelled
    // Runs while an alert is "on screen" (before it answers), like a nested modal loop.
    std::function<void(const ScriptAlertSpec &)> duringAlert;
    std::function<void()> duringChooser;

    int runAlert(const ScriptAlertSpec &alert) override
    {
        alerts.push_back(alert);
        if (duringAlert)
            duringAlert(alert);
        if (alertResponses.empty())
            return alertFirstButtonResponse;
        const int response = alertResponses.front();
        alertResponses.pop_front();
        return response;
    }
    std::optional<QString> chooseFolder(const QString &title, const QString &message,
                                        const QString &startFolder) override
    {
        choosers.push_back({title, message, startFolder});
        if (duringChooser)
            duringChooser();
        if (chooserAnswers.empty())
            return std::nullopt;
        // Taken over by a swap: a copy made GCC warn that the copy's size may be unset.
        std::optional<QString> answer;
        answer.swap(chooserAnswers.front());
        chooserAnswers.pop_front();
        return answer;
    }
    void openLink(const QString &address) override { openedLinks.push_back(address); }
    void hideWheelImmediately() override { ++hideCount; }
};

// Runs the Qt event loop until the condition holds (or a generous limit passes).
inline bool processEventsUntil(const std::function<bool()> &condition, int limitMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace kvtest
