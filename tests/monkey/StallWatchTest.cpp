// A monkey run that stops making progress fails within its limit, telling where
// its main thread is and what it did last; one that goes on acting runs on.
#include "Monkey.h"

#include <QString>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>

namespace {
// Where the stalled run waits: longer than the watch allows, not for ever.
[[gnu::noinline]] void WaitWithoutActing(std::chrono::milliseconds time) {
    std::this_thread::sleep_for(time);
}

TEST(StallWatchDeathTest, ARunWithNoActionForTheLimitIsAbortedWithItsStackAndLog) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            setenv("M63_MONKEY_STALL_SECONDS", "1", 1);
            monkey::ActionLog log;
            log.Begin(7);
            log.Add(QStringLiteral("the last action"));
            monkey::StallWatch watch(log);
            WaitWithoutActing(std::chrono::seconds(30));
        },
        "no action for 1 s.*WaitWithoutActing.*monkey seed 7, 1 steps.*the last action");
}

TEST(StallWatchDeathTest, ARunThatGoesOnActingLongerThanTheLimitRunsOn) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("M63_MONKEY_STALL_SECONDS", "3", 1);
            monkey::ActionLog log;
            log.Begin(7);
            {
                monkey::StallWatch watch(log);
                for (int i = 0; i < 40; ++i) {
                    WaitWithoutActing(std::chrono::milliseconds(100));
                    log.Add(QStringLiteral("an action"));
                }
            }
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
} // namespace
