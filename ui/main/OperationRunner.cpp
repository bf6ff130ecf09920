#include "OperationRunner.h"

#include <deque>
#include <exception>
#include <mutex>

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>

#include "MessageTable.h"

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

// The context of one operation. It outlives the runner when it has to: the
// job holds it, and the deliveries queued to the window's thread hold it too.
// A delivery is bound to the runner, so none arrives once the runner is gone.
class OperationRunner::Context : public OperationContext, public std::enable_shared_from_this<Context> {
public:
    explicit Context(OperationRunner* runner) : m_runner(runner) {}

    void ReportProgress(std::int64_t done, std::int64_t total, const QString& text) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_done = done;
        m_total = total;
        m_text = text;
        // One delivery at a time; it takes the latest value when it runs.
        if (m_progressPosted)
            return;
        m_progressPosted = true;
        QMetaObject::invokeMethod(m_runner, [self = shared_from_this()] { self->DeliverProgress(); },
                                  Qt::QueuedConnection);
    }

    void PostSample(const QVariant& value) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_samples.push_back(value);
        if (m_samplesPosted)
            return;
        m_samplesPosted = true;
        QMetaObject::invokeMethod(m_runner, [self = shared_from_this()] { self->DeliverSamples(); },
                                  Qt::QueuedConnection);
    }

    void Ask(const std::function<void()>& f) override { OperationRunner::onWindowThread(f); }

private:
    void DeliverProgress()
    {
        std::int64_t done = 0, total = 0;
        QString text;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            done = m_done;
            total = m_total;
            text = m_text;
            m_progressPosted = false;
        }
        emit m_runner->progress(done, total, text);
    }

    void DeliverSamples()
    {
        std::deque<QVariant> batch;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            batch.swap(m_samples);
            m_samplesPosted = false;
        }
        // A receiver may close the dialog that owns the runner.
        const QPointer<OperationRunner> runner(m_runner);
        for (const QVariant& v : batch) {
            if (!runner)
                return;
            emit runner->sample(v);
        }
    }

    OperationRunner* const m_runner;
    std::mutex m_mutex;
    std::int64_t m_done = 0, m_total = 0;
    QString m_text;
    bool m_progressPosted = false;
    std::deque<QVariant> m_samples;
    bool m_samplesPosted = false;
};

// The running operation, shared between run(), the worker's job and the
// destructor. outcome and done are touched on the window's thread only.
struct OperationRunner::Job {
    std::shared_ptr<Context> context;
    MessageTexts texts;  // the language's texts when the operation started
    OperationOutcome outcome;
    bool done = false;
};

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
    // An operation still on the stack is cancelled and awaited here. Window
    // events go on meanwhile: the steps may be waiting for the window's thread
    // (onWindowThread, Ask), and the outcome itself arrives as an event.
    if (const std::shared_ptr<Job> job = m_job) {
        job->context->RequestCancel();
        while (!job->done)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    // The link goes on the thread that made it; then the thread ends.
    RunBlockingOn(m_worker, [&] { m_link.reset(); });
    m_thread->quit();
    m_thread->wait();
    delete m_worker;
    delete m_thread;
}

std::optional<OperationOutcome> OperationRunner::run(const Steps& steps)
{
    return run(ContextSteps([steps](TComSGD& link, OperationContext&) { return steps(link); }));
}

std::optional<OperationOutcome> OperationRunner::run(const ContextSteps& steps)
{
    if (m_busy)
        return std::nullopt;
    m_busy = true;

    // The job is shared with the worker; the loop stays on this stack (and
    // this thread) and is reached only from this thread.
    auto job = std::make_shared<Job>();
    job->context = std::make_shared<Context>(this);
    m_job = job;
    const QPointer<OperationRunner> self(this);
    QEventLoop loop;
    QPointer<QEventLoop> loopPtr(&loop);
    TComSGD* link = m_link.get();

    QMetaObject::invokeMethod(
        m_worker,
        [job, steps, link, loopPtr] {
            // The steps read the texts the operation started with, whatever
            // language the window's thread loads meanwhile.
            const ScopedMessageTexts texts(job->texts);
            OperationContext& ctx = *job->context;
            OperationOutcome out = RunCaught([&](TComSGD& l) { return steps(l, ctx); }, link);
            out.detail = ctx.resultDetail();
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

    // The runner may have been destroyed by an event handled above.
    if (self) {
        m_job.reset();
        m_busy = false;
    }
    return job->outcome;
}

void OperationRunner::RequestCancel()
{
    if (m_job)
        m_job->context->RequestCancel();
}

void OperationRunner::WakeOperation()
{
    if (m_job)
        m_job->context->Wake();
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
