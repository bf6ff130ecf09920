// OperationRunner without a detector: where the steps and the link live, how
// failures come back, and the refusal of a second operation.
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include "MessageTable.h"
#include "OperationRunner.h"

namespace {

int argc = 1;
char arg0[] = "runner_test";
char* argv[] = {arg0, nullptr};

QCoreApplication& App()
{
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

// A port that is never opened; these tests do not touch the wire.
class NoPort : public SerialPort {
public:
    void open(const QString& name, const LineSettings&) override
    {
        throw PortError(ErrorKind::NotFound, 2, QStringLiteral("no port"), name);
    }
    void close() override {}
    bool isOpen() const override { return false; }
    void purgeInput() override {}
    int write(const std::uint8_t*, int) override { return -1; }
    int read(std::uint8_t*, int) override { return 0; }
    bool waitReadable(SteadyClock::time_point) override { return false; }
    QString deviceName() const override { return {}; }
};

std::unique_ptr<TComSGD> MakeLink() { return std::make_unique<TComSGD>(std::make_unique<NoPort>()); }

TEST(OperationRunner, LinkIsMadeAndStepsRunOnTheWorkerThread)
{
    App();
    QThread* madeOn = nullptr;
    OperationRunner runner([&] {
        madeOn = QThread::currentThread();
        return MakeLink();
    });
    QThread* ranOn = nullptr;
    TComSGD* seen = nullptr;
    const auto out = runner.run([&](TComSGD& link) {
        ranOn = QThread::currentThread();
        seen = &link;
        return LinkResult(177);
    });
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(out->result, 177);
    EXPECT_FALSE(out->failure.has_value());
    EXPECT_NE(madeOn, QThread::currentThread());
    EXPECT_EQ(ranOn, madeOn);
    EXPECT_EQ(seen, runner.link());
    EXPECT_FALSE(runner.busy());
}

TEST(OperationRunner, StepsReadTheTextsTheOperationStartedWith)
{
    App();
    OperationRunner runner(MakeLink);
    SetMessageText(24, QStringLiteral("before"));
    // A language loaded on the window's thread while the steps run changes
    // the window's texts, not those of the running operation.
    QString atStart, afterTheSwitch, onTheWindowThread;
    runner.run([&](TComSGD&) {
        atStart = MessageText(24);
        OperationRunner::onWindowThread([&] {
            ClearMessageTable();
            SetMessageText(24, QStringLiteral("after"));
            onTheWindowThread = MessageText(24);
        });
        afterTheSwitch = MessageText(24);
        return LinkResult(0);
    });
    EXPECT_EQ(atStart, QStringLiteral("before"));
    EXPECT_EQ(afterTheSwitch, QStringLiteral("before"));
    EXPECT_EQ(onTheWindowThread, QStringLiteral("after"));
    // The next operation starts with the texts loaded meanwhile.
    QString next;
    runner.run([&](TComSGD&) {
        next = MessageText(24);
        return LinkResult(0);
    });
    EXPECT_EQ(next, QStringLiteral("after"));
    ClearMessageTable();
}

TEST(OperationRunner, NothingThrownByTheStepsEscapes)
{
    App();
    OperationRunner runner(MakeLink);
    struct Case {
        std::function<LinkResult(TComSGD&)> steps;
        ErrorDomain domain;
        ErrorKind kind;
        QString message;
        int code;
    };
    const Case cases[] = {
        {[](TComSGD&) -> LinkResult {
             throw FileError(ErrorKind::NoSpace, 28, QStringLiteral("No space left"), QStringLiteral("/tmp/x.csv"));
         },
         ErrorDomain::File, ErrorKind::NoSpace, QStringLiteral("No space left"), 28},
        {[](TComSGD&) -> LinkResult { throw std::runtime_error("disk full"); }, ErrorDomain::Port, ErrorKind::Other,
         QStringLiteral("disk full"), 0},
        {[](TComSGD&) -> LinkResult { throw 42; }, ErrorDomain::Port, ErrorKind::Other, QStringLiteral("Unknown error"),
         0},
        // The port's own open error, raised through the link as in a Connect.
        {[](TComSGD& link) -> LinkResult {
             link.OpenPort(3);
             return 0;
         },
         ErrorDomain::Port, ErrorKind::NotFound, QStringLiteral("no port"), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        const auto out = runner.run(c.steps);
        ASSERT_TRUE(out.has_value());
        EXPECT_EQ(out->result, LR::PortError);
        ASSERT_TRUE(out->failure.has_value());
        EXPECT_EQ(out->failure->domain, c.domain);
        EXPECT_EQ(out->failure->kind, c.kind);
        EXPECT_EQ(out->failure->message, c.message);
        EXPECT_EQ(out->failure->systemCode, c.code);
    }
    // The runner is usable again after each of them.
    EXPECT_EQ(runner.run([](TComSGD&) { return LinkResult(0); })->result, 0);
}

TEST(OperationRunner, SecondOperationIsRefusedWhileOneRuns)
{
    App();
    OperationRunner runner(MakeLink);
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    int secondRan = 0;
    std::optional<OperationOutcome> second = OperationOutcome{};

    // While the first operation waits on the worker, the window's thread
    // turns its loop: a timer there tries a second operation, then lets the
    // first one finish.
    QTimer::singleShot(20, [&] {
        EXPECT_TRUE(runner.busy());
        second = runner.run([&](TComSGD&) {
            ++secondRan;
            return LinkResult(0);
        });
        std::lock_guard<std::mutex> lock(m);
        release = true;
        cv.notify_all();
    });
    const auto first = runner.run([&](TComSGD&) {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return release; });
        return LinkResult(160);
    });
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->result, 160);
    EXPECT_FALSE(second.has_value());
    EXPECT_EQ(secondRan, 0);
    EXPECT_FALSE(runner.busy());
}

TEST(OperationRunner, OnWindowThreadRunsThereAndWaits)
{
    App();
    OperationRunner runner(MakeLink);
    QThread* shownOn = nullptr;
    int order = 0, shownAt = 0, afterAt = 0;
    const auto out = runner.run([&](TComSGD&) {
        OperationRunner::onWindowThread([&] {
            shownOn = QThread::currentThread();
            shownAt = ++order;
        });
        afterAt = ++order;  // runs only once the window has run f
        return LinkResult(0);
    });
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(shownOn, QThread::currentThread());
    EXPECT_EQ(shownAt, 1);
    EXPECT_EQ(afterAt, 2);

    // On the window's thread itself f runs at once.
    bool direct = false;
    OperationRunner::onWindowThread([&] { direct = true; });
    EXPECT_TRUE(direct);

    // A failure inside f comes back to the steps, and so to the outcome.
    const auto failed = runner.run([](TComSGD&) -> LinkResult {
        OperationRunner::onWindowThread([] { throw std::runtime_error("no window"); });
        return 0;
    });
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(failed->result, LR::PortError);
    ASSERT_TRUE(failed->failure.has_value());
    EXPECT_EQ(failed->failure->message, QStringLiteral("no window"));
}

}  // namespace

namespace {

// Kept last in this file: once the application was asked to quit, every later
// event loop of the process returns at once.
TEST(OperationRunner, OperationEndsNormallyWhenTheApplicationQuitsMeanwhile)
{
    App();
    OperationRunner runner(MakeLink);
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    QTimer::singleShot(10, [&] {
        QCoreApplication::exit(0);
        std::lock_guard<std::mutex> lock(m);
        release = true;
        cv.notify_all();
    });
    bool shown = false;
    const auto out = runner.run([&](TComSGD&) {
        {
            std::unique_lock<std::mutex> lock(m);
            cv.wait(lock, [&] { return release; });
        }
        OperationRunner::onWindowThread([&] { shown = true; });
        return LinkResult(162);
    });
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(out->result, 162);
    EXPECT_TRUE(shown);
}

}  // namespace
