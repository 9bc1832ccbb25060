// The debounced save: waits are driven by hand through a fake timer, never by the clock.
#include "model/DebouncedSaveCoordinator.h"

#include <QEventLoop>
#include <QObject>
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include <memory>
#include <string>
#include <vector>

namespace {

// Shared view of the fake timer that a coordinator owns.
struct FakeTimerState
{
    bool active = false;
    bool destroyed = false;
    int starts = 0;
    std::chrono::nanoseconds lastDelay{0};
    std::function<void()> callback;

    // Lets the wait run out, as the event loop would after the delay.
    void elapse()
    {
        ASSERT_TRUE(active) << "no wait is running";
        active = false;
        auto call = callback;
        call();
    }
};

class FakeTimer final : public DebounceTimer
{
public:
    explicit FakeTimer(std::shared_ptr<FakeTimerState> state) : m_state(std::move(state)) {}
    ~FakeTimer() override { m_state->destroyed = true; m_state->active = false; }
    void start(std::chrono::nanoseconds delay, std::function<void()> onElapsed) override
    {
        m_state->active = true;
        m_state->starts += 1;
        m_state->lastDelay = delay;
        m_state->callback = std::move(onElapsed);
    }
    void stop() override { m_state->active = false; }
    bool isActive() const override { return m_state->active; }

private:
    std::shared_ptr<FakeTimerState> m_state;
};

struct Harness
{
    std::shared_ptr<FakeTimerState> timer = std::make_shared<FakeTimerState>();
    std::vector<std::string> saved;
    int failuresLeft = 0; // the next saves that fail (nothing reaches `saved`)
    std::function<void()> duringSave;
    std::unique_ptr<DebouncedSaveCoordinator<std::string>> coordinator =
        std::make_unique<DebouncedSaveCoordinator<std::string>>(
            [this](const std::string &v) {
                if (duringSave)
                    std::exchange(duringSave, nullptr)();
                if (failuresLeft > 0) {
                    --failuresLeft;
                    return false;
                }
                saved.push_back(v);
                return true;
            },
            [t = timer] { return std::make_unique<FakeTimer>(t); });
};

} // namespace

TEST(DebouncedSaveCoordinator, WaitsItsDelayBeforeSaving)
{
    Harness h;
    EXPECT_EQ(h.coordinator->delayNanoseconds(), 250'000'000u);
    h.coordinator->schedule("a");
    EXPECT_EQ(h.timer->lastDelay, std::chrono::milliseconds(250));
    EXPECT_TRUE(h.coordinator->hasPendingTask());
}

TEST(DebouncedSaveCoordinator, SeveralSchedulesSaveOnceWithTheLastValue)
{
    Harness h;
    h.coordinator->schedule("first");
    h.coordinator->schedule("second");
    h.coordinator->schedule("third");
    EXPECT_TRUE(h.saved.empty());
    EXPECT_EQ(h.timer->starts, 3); // each schedule restarts the one wait
    h.timer->elapse();
    EXPECT_EQ(h.saved, std::vector<std::string>{"third"});
    EXPECT_FALSE(h.coordinator->pendingValue().has_value());
    EXPECT_FALSE(h.coordinator->hasPendingTask());
}

TEST(DebouncedSaveCoordinator, CancelDropsThePendingValue)
{
    Harness h;
    h.coordinator->schedule("edit");
    h.coordinator->cancel();
    EXPECT_FALSE(h.timer->active);
    h.coordinator->flush();
    EXPECT_TRUE(h.saved.empty());
    EXPECT_FALSE(h.coordinator->pendingValue().has_value());
}

TEST(DebouncedSaveCoordinator, FlushWithNothingPendingDoesNotSave)
{
    Harness h;
    h.coordinator->flush();
    h.coordinator->flushNow();
    EXPECT_TRUE(h.saved.empty());
}

TEST(DebouncedSaveCoordinator, FlushNowSavesOnceAndTheWaitEndsWithoutASecondSave)
{
    Harness h;
    h.coordinator->schedule("edit");
    h.coordinator->flushNow();
    EXPECT_EQ(h.saved, std::vector<std::string>{"edit"});
    EXPECT_FALSE(h.timer->active);
    // Even a wait that still ran out would find nothing to save.
    h.timer->callback();
    EXPECT_EQ(h.saved.size(), 1u);
}

TEST(DebouncedSaveCoordinator, ScheduleAfterAFlushSavesAgain)
{
    Harness h;
    h.coordinator->schedule("one");
    h.timer->elapse();
    h.coordinator->schedule("two");
    EXPECT_TRUE(h.timer->active);
    h.timer->elapse();
    EXPECT_EQ(h.saved, (std::vector<std::string>{"one", "two"}));
}

// A value that could not be saved stays pending, with no wait running, until a flush
// saves it; a value scheduled during the failed save, or after it, takes its place.
TEST(DebouncedSaveCoordinator, AValueThatCouldNotBeSavedStaysPending)
{
    Harness h;
    h.failuresLeft = 2;
    h.coordinator->schedule("edit");
    h.timer->elapse();
    EXPECT_EQ(h.coordinator->pendingValue(), std::optional<std::string>("edit"));
    EXPECT_FALSE(h.coordinator->hasPendingTask());
    EXPECT_FALSE(h.coordinator->flushNow());
    EXPECT_EQ(h.coordinator->pendingValue(), std::optional<std::string>("edit"));
    EXPECT_TRUE(h.coordinator->flushNow());
    EXPECT_EQ(h.saved, std::vector<std::string>{"edit"});
    EXPECT_FALSE(h.coordinator->pendingValue().has_value());

    h.failuresLeft = 1;
    h.duringSave = [&h] { h.coordinator->schedule("newer"); };
    h.coordinator->schedule("older");
    EXPECT_FALSE(h.coordinator->flushNow());
    EXPECT_EQ(h.coordinator->pendingValue(), std::optional<std::string>("newer"));
    h.timer->elapse();
    EXPECT_EQ(h.saved, (std::vector<std::string>{"edit", "newer"}));
}

TEST(DebouncedSaveCoordinator, DestroyingItWithAPendingValueSavesNothing)
{
    Harness h;
    h.coordinator->schedule("lost");
    h.coordinator.reset();
    EXPECT_TRUE(h.timer->destroyed);
    EXPECT_TRUE(h.saved.empty());
}

TEST(DebouncedSaveCoordinator, CancelWhenASignalFires)
{
    Harness h;
    QObject sender;
    h.coordinator->cancelWhen(&sender, &QObject::objectNameChanged);
    h.coordinator->schedule("before");
    sender.setObjectName(QStringLiteral("restored"));
    EXPECT_FALSE(h.coordinator->pendingValue().has_value());
    EXPECT_FALSE(h.timer->active);
    // The connection ends with the coordinator.
    h.coordinator.reset();
    sender.setObjectName(QStringLiteral("again"));
    EXPECT_TRUE(h.saved.empty());
}

// The real timer hands the save to the event loop (delay 0, so the test waits for the
// loop, not for the clock).
TEST(DebouncedSaveCoordinator, RealTimerSavesFromTheEventLoop)
{
    std::vector<std::string> saved;
    QEventLoop loop;
    DebouncedSaveCoordinator<std::string> coordinator(
        [&](const std::string &v) {
            saved.push_back(v);
            loop.quit();
            return true;
        },
        QtDebounceTimer::factory(), 0);
    coordinator.schedule("x");
    coordinator.schedule("y");
    EXPECT_TRUE(saved.empty());
    loop.exec();
    EXPECT_EQ(saved, std::vector<std::string>{"y"});
}
