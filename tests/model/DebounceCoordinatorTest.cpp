// The debounced save: waits are driven by hand through a fake timer, never by the clock.
#include "model/DebouncedSaveCoordinator.h"

#include <QEventLoop>
#include <algorithm>
#include <optional>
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

namespace {

// Values "<key>:<text>" wait by key.
struct KeyedHarness
{
    std::shared_ptr<FakeTimerState> timer = std::make_shared<FakeTimerState>();
    std::vector<std::string> saved;
    std::vector<std::string> refusedKeys; // saves of these keys fail
    std::function<void(const std::string &)> duringSave;
    DebouncedSaveCoordinator<std::string, std::string> coordinator{
        [this](const std::string &v) {
            if (duringSave)
                duringSave(v);
            if (std::find(refusedKeys.begin(), refusedKeys.end(), keyOf(v)) != refusedKeys.end())
                return false;
            saved.push_back(v);
            return true;
        },
        [t = timer] { return std::make_unique<FakeTimer>(t); }, 250'000'000, &KeyedHarness::keyOf};

    static std::string keyOf(const std::string &v) { return v.substr(0, v.find(':')); }
};

} // namespace

// Values of different keys wait side by side, each replaced only by a newer value of its
// own key; every flush tries every key, and one that fails keeps its value without holding
// back the others, until a later flush (of any key) saves it.
TEST(DebouncedSaveCoordinator, ValuesOfEachKeyWaitSideBySideAndEveryFlushTriesThemAll)
{
    KeyedHarness h;
    h.coordinator.schedule("a:1");
    h.coordinator.schedule("b:1");
    h.coordinator.schedule("a:2");
    EXPECT_EQ(h.coordinator.pendingValue("a"), std::optional<std::string>("a:2"));
    EXPECT_EQ(h.coordinator.pendingValue("b"), std::optional<std::string>("b:1"));
    EXPECT_EQ(h.coordinator.pendingValue("c"), std::nullopt);

    h.refusedKeys = {"a"};
    h.timer->elapse();
    EXPECT_EQ(h.saved, std::vector<std::string>{"b:1"});
    EXPECT_EQ(h.coordinator.pendingValue("a"), std::optional<std::string>("a:2"));
    EXPECT_FALSE(h.coordinator.hasPendingTask()) << "a failed value waits for the next flush, not for a timer";

    // The next change of another key flushes the failed one too.
    h.refusedKeys.clear();
    h.coordinator.schedule("c:1");
    h.timer->elapse();
    EXPECT_EQ(h.saved, (std::vector<std::string>{"b:1", "a:2", "c:1"}));
    EXPECT_FALSE(h.coordinator.hasPendingValues());
}

// A change made to the pending values while a flush saves the first of them reaches the
// ones not saved yet; cancelling one key leaves the others.
TEST(DebouncedSaveCoordinator, UpdatesReachValuesStillWaitingAndCancellingOneKeyLeavesTheOthers)
{
    KeyedHarness h;
    h.coordinator.schedule("a:old");
    h.coordinator.schedule("b:old");
    h.duringSave = [&h](const std::string &v) {
        if (v == "a:old")
            h.coordinator.updatePending([](std::string &p) { p = p.substr(0, p.find(':')) + ":new"; });
    };
    EXPECT_TRUE(h.coordinator.flushNow());
    EXPECT_EQ(h.saved, (std::vector<std::string>{"a:old", "b:new"}));

    h.coordinator.schedule("a:x");
    h.coordinator.schedule("b:x");
    h.coordinator.cancel("a");
    EXPECT_EQ(h.coordinator.pendingValue("a"), std::nullopt);
    EXPECT_TRUE(h.timer->active) << "b still waits";
    h.timer->elapse();
    EXPECT_EQ(h.saved.back(), "b:x");
    h.coordinator.schedule("a:y");
    h.coordinator.cancel("a");
    EXPECT_FALSE(h.timer->active) << "nothing is left to wait for";
}
