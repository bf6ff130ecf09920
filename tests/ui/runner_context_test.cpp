// The operation context the runner hands to long steps: progress coalesced on
// the window's thread, samples in order, questions on the window's thread,
// cancel from the window, and a runner destroyed while its operation is on
// the stack.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include "OperationRunner.h"

namespace {

using namespace std::chrono_literals;

int argc = 1;
char arg0[] = "runner_context_test";
char* argv[] = {arg0, nullptr};

QCoreApplication& App()
{
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

// A one-way gate between the two threads.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    void Open()
    {
        std::lock_guard<std::mutex> lock(m);
        open = true;
        cv.notify_all();
    }
    void Wait()
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return open; });
    }
};

TEST(OperationContextOfTheRunner, ProgressIsCoalescedAndEverySampleArrivesInOrder)
{
    App();
    OperationRunner runner;
    struct Progress {
        qint64 done, total;
        QString text;
    };
    std::vector<Progress> progress;
    std::vector<int> samples;
    bool allOnWindowThread = true;
    Gate windowBusy, allReported;
    QObject::connect(&runner, &OperationRunner::progress, [&](qint64 done, qint64 total, const QString& text) {
        allOnWindowThread &= QThread::currentThread() == App().thread();
        progress.push_back({done, total, text});
        // The window is held up in its first delivery while the worker
        // reports the rest: they must arrive as one delivery of the latest.
        if (progress.size() == 1) {
            windowBusy.Open();
            allReported.Wait();
        }
    });
    QObject::connect(&runner, &OperationRunner::sample, [&](const QVariant& v) {
        allOnWindowThread &= QThread::currentThread() == App().thread();
        samples.push_back(v.toInt());
    });

    const auto out = runner.run([&](TComSGD&, OperationContext& ctx) {
        ctx.ReportProgress(1, 256, QStringLiteral("block 1"));
        windowBusy.Wait();
        for (int block = 2; block <= 256; ++block)
            ctx.ReportProgress(block, 256, QStringLiteral("block %1").arg(block));
        for (int i = 0; i < 1000; ++i)
            ctx.PostSample(i);
        allReported.Open();
        return LinkResult(0);
    });

    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(out->result, 0);
    EXPECT_TRUE(allOnWindowThread);
    ASSERT_EQ(progress.size(), 2u);
    EXPECT_EQ(progress[0].done, 1);
    EXPECT_EQ(progress[1].done, 256);
    EXPECT_EQ(progress[1].total, 256);
    EXPECT_EQ(progress[1].text, QStringLiteral("block 256"));
    ASSERT_EQ(samples.size(), 1000u);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(samples[std::size_t(i)], i);
}

TEST(OperationContextOfTheRunner, AskRunsOnTheWindowThreadAndCancelEndsAWait)
{
    App();
    OperationRunner runner;
    QThread* askedOn = nullptr;
    bool waitRanOut = true;
    // Cancel comes from the window while the steps wait: a Cancel button.
    QTimer::singleShot(0, [&] { runner.RequestCancel(); });
    const auto out = runner.run([&](TComSGD&, OperationContext& ctx) {
        ctx.Ask([&] { askedOn = QThread::currentThread(); });
        waitRanOut = ctx.WaitFor(60s);
        return LinkResult(ctx.Cancelled() ? 162 : 0);
    });
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(out->result, 162);
    EXPECT_FALSE(waitRanOut);
    EXPECT_EQ(askedOn, App().thread());

    // The next operation starts with a fresh flag; a cancel between
    // operations reaches none.
    runner.RequestCancel();
    EXPECT_EQ(runner.run([](TComSGD&, OperationContext& ctx) { return LinkResult(ctx.Cancelled() ? 1 : 0); })->result, 0);
}

TEST(OperationContextOfTheRunner, RunnerDestroyedFromInsideItsOwnLoopEndsTheOperationAndRunReturns)
{
    App();
    auto runner = std::make_unique<OperationRunner>();
    bool waitRanOut = true, cancelled = false, windowAnswered = false;

    // Destroyed from a queued call that the operation's nested loop handles,
    // as a dialog closed while its operation runs.
    QTimer::singleShot(0, [&] { runner.reset(); });
    OperationRunner* raw = runner.get();
    const auto out = raw->run([&](TComSGD&, OperationContext& ctx) {
        waitRanOut = ctx.WaitFor(60s);
        cancelled = ctx.Cancelled();
        // The window's thread still answers while the runner goes away...
        OperationRunner::onWindowThread([&] { windowAnswered = true; });
        // ...and a report on the way out does no harm.
        ctx.ReportProgress(1, 1);
        ctx.PostSample(1);
        return LinkResult(162);
    });

    EXPECT_EQ(runner, nullptr);
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(out->result, 162);
    EXPECT_FALSE(waitRanOut);
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(windowAnswered);
    QCoreApplication::processEvents();
}

}  // namespace
