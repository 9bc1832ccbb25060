#pragma once
// A stepped clock and a scripted selection probe for text-capture tests.
#include "actions/SelectionAccessibilityProbe.h"
#include "actions/SelectionCaptureClock.h"

#include <QPointer>

#include <algorithm>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

namespace kvtest {

class SteppedClock : public SelectionCaptureClock
{
public:
    qint64 now = 0;

    qint64 nowMs() const override { return now; }
    void after(int ms, QObject *context, std::function<void()> fn) override
    {
        m_timers.push_back({now + ms, m_seq++, QPointer<QObject>(context), context != nullptr,
                            std::move(fn)});
    }
    // Something that happens at an absolute time (another application acting).
    void at(qint64 time, std::function<void()> fn)
    {
        m_timers.push_back({time, m_seq++, {}, false, std::move(fn)});
    }
    // Runs the earliest pending timer, moving the clock to its time. False when none.
    bool step()
    {
        if (m_timers.empty())
            return false;
        auto it = std::min_element(m_timers.begin(), m_timers.end(), [](const auto &a, const auto &b) {
            return std::pair(a.due, a.seq) < std::pair(b.due, b.seq);
        });
        Timer timer = std::move(*it);
        m_timers.erase(it);
        now = std::max(now, timer.due);
        if (!timer.hasContext || timer.context)
            timer.fn();
        return true;
    }
    // Steps until the condition holds; false when time ran out of timers first.
    bool runUntil(const std::function<bool()> &condition, int maxSteps = 100000)
    {
        for (int i = 0; i < maxSteps && !condition(); ++i)
            if (!step())
                break;
        return condition();
    }
    size_t pending() const { return m_timers.size(); }

private:
    struct Timer
    {
        qint64 due;
        quint64 seq;
        QPointer<QObject> context;
        bool hasContext;
        std::function<void()> fn;
    };
    std::vector<Timer> m_timers;
    quint64 m_seq = 0;
};

// Answers probes from a queue (default: no text, copy allowed); can hold answers back.
class ScriptedProbe
{
public:
    struct Call
    {
        qint32 pid;
        bool enableEnhanced;
    };
    std::vector<Call> calls;
    std::deque<SelectionAccessibilityProbe> answers;
    bool holdAnswers = false;
    std::vector<std::function<void()>> held;

    auto function()
    {
        return [this](qint32 pid, bool enableEnhanced, QObject *,
                      std::function<void(const SelectionAccessibilityProbe &)> done) {
            calls.push_back({pid, enableEnhanced});
            SelectionAccessibilityProbe answer;
            answer.allowsCopy = true;
            if (!answers.empty()) {
                answer = answers.front();
                answers.pop_front();
            }
            if (holdAnswers)
                held.push_back([done, answer] { done(answer); });
            else
                done(answer);
        };
    }
};

inline SelectionAccessibilityProbe probeText(const QString &text)
{
    SelectionAccessibilityProbe p;
    p.text = text;
    return p;
}
inline SelectionAccessibilityProbe probeNoCopy()
{
    return SelectionAccessibilityProbe{};
}

} // namespace kvtest
