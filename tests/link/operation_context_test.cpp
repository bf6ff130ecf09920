/*
 * Checks how a wait on a DirectOperationContext ends: true at its deadline, false when a cancel or
 * a wake cuts it short. A cancel lasts, while a wake is used up by the one wait it ends. Progress,
 * samples and questions run their callbacks before the call returns.
 */
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "OperationContext.h"

using namespace std::chrono_literals;

TEST(OperationContextTest, WaitReachesItsDeadlineWhenNothingHappens)
{
    DirectOperationContext ctx;
    const auto start = OperationContext::Clock::now();
    EXPECT_TRUE(ctx.WaitFor(20ms));
    EXPECT_GE(OperationContext::Clock::now() - start, 20ms);
    EXPECT_FALSE(ctx.Cancelled());
}

TEST(OperationContextTest, CancelFromAnotherThreadEndsTheWaitAndStaysSet)
{
    DirectOperationContext ctx;
    std::thread other([&] {
        std::this_thread::sleep_for(10ms);
        ctx.RequestCancel();
    });
    // The cancel comes after 10 ms, so a false result long before the 60 s deadline shows that it
    // reached the waiting thread.
    EXPECT_FALSE(ctx.WaitFor(60s));
    other.join();
    EXPECT_TRUE(ctx.Cancelled());
    EXPECT_FALSE(ctx.WaitFor(60s)) << "a cancelled context never waits again";
}

TEST(OperationContextTest, AWakeBeforeTheWaitEndsTheNextWaitOnlyOnce)
{
    DirectOperationContext ctx;
    ctx.Wake();
    EXPECT_FALSE(ctx.WaitFor(60s));
    EXPECT_TRUE(ctx.WaitFor(5ms));
    EXPECT_FALSE(ctx.Cancelled());
}

TEST(OperationContextTest, DirectContextHandsReportsToItsCallbacks)
{
    DirectOperationContext ctx;
    std::int64_t done = -1, total = -1;
    QVariant sample;
    ctx.onProgress = [&](std::int64_t d, std::int64_t t, const QString&) { done = d; total = t; };
    ctx.onSample = [&](const QVariant& s) { sample = s; };
    ctx.ReportProgress(3, 256);
    ctx.PostSample(QVariant(42));
    bool asked = false;
    ctx.Ask([&] { asked = true; });
    EXPECT_EQ(done, 3);
    EXPECT_EQ(total, 256);
    EXPECT_EQ(sample.toInt(), 42);
    EXPECT_TRUE(asked);
}
