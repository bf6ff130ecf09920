#include "OperationRunner.h"

#include <exception>

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>

namespace {

// Runs f on the thread of target and blocks until it has run.
void RunBlockingOn(QObject* target, const std::function<void()>& f)
{
    if (QThread::currentThread() == target->thread()) {
        f();
        return;
    }
    std::exception_ptr error;
    QMetaObject::invokeMethod(
        target,
        [&] {
            try {
                f();
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (error)
        std::rethrow_exception(error);
}

OperationOutcome RunCaught(const std::function<LinkResult(TComSGD&)>& steps, TComSGD* link)
{
    OperationOutcome out;
    try {
        if (!link)
            throw std::runtime_error("The link could not be created.");
        out.result = steps(*link);
    } catch (const PlatformError& e) {
        out.result = LR::PortError;
        out.failure = FailureOf(e);
    } catch (const std::exception& e) {
        out.result = LR::PortError;
        out.failure = PlatformFailure{};
        out.failure->message = QString::fromLocal8Bit(e.what()).trimmed();
    } catch (...) {
        out.result = LR::PortError;
        out.failure = PlatformFailure{};
        out.failure->message = QStringLiteral("Unknown error");
    }
    return out;
}

}  // namespace

OperationRunner::OperationRunner(std::function<std::unique_ptr<TComSGD>()> factory, QObject* parent)
    : QObject(parent)
{
    if (!factory)
        factory = [] { return std::make_unique<TComSGD>(); };
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("link"));
    m_worker = new QObject;
    m_worker->moveToThread(m_thread);
    m_thread->start();
    // The link and its port belong to the worker thread from the start.
    RunBlockingOn(m_worker, [&] {
        try {
            m_link = factory();
        } catch (...) {
            m_link.reset();
        }
    });
}

OperationRunner::~OperationRunner()
{
    // The link goes on the thread that made it; then the thread ends.
    RunBlockingOn(m_worker, [&] { m_link.reset(); });
    m_thread->quit();
    m_thread->wait();
    delete m_worker;
    delete m_thread;
}

std::optional<OperationOutcome> OperationRunner::run(const std::function<LinkResult(TComSGD&)>& steps)
{
    if (m_busy)
        return std::nullopt;
    m_busy = true;

    // The outcome is shared with the worker's job; the loop stays on this
    // stack (and this thread) and is reached only from this thread.
    struct Job {
        OperationOutcome outcome;
        bool done = false;
    };
    auto job = std::make_shared<Job>();
    QEventLoop loop;
    QPointer<QEventLoop> loopPtr(&loop);
    TComSGD* link = m_link.get();

    QMetaObject::invokeMethod(
        m_worker,
        [job, steps, link, loopPtr] {
            OperationOutcome out = RunCaught(steps, link);
            // Hand the outcome over on the window's thread, where the loop runs.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [job, out, loopPtr] {
                    job->outcome = out;
                    job->done = true;
                    if (loopPtr)
                        loopPtr->quit();
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);

    // The window keeps painting, its clock ticks and clicks arrive meanwhile;
    // a second run() from one of them is refused above.
    if (!job->done)
        loop.exec();
    // exec() returns at once once the application has been asked to quit;
    // the outcome (and any onWindowThread call before it) must still arrive,
    // so wait for it in the system without the loop.
    while (!job->done)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);

    m_busy = false;
    return job->outcome;
}

void OperationRunner::onWindowThread(const std::function<void()>& f)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        f();
        return;
    }
    RunBlockingOn(app, f);
}
