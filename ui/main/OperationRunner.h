#pragma once
// Runs a device operation's link steps on a worker thread that owns the one
// TComSGD, while the window's thread waits in a local event loop and keeps
// painting. Only one operation uses the link at a time.
//
// Steps that take an OperationContext report progress and samples through it;
// the runner hands them to the window's thread as the signals progress() and
// sample(): progress coalesced (only the latest value is delivered, so a
// report per block or per reading costs the window nothing), samples in order
// and none dropped. RequestCancel() sets the running operation's cancel flag.
// The steps read the language's texts (MessageText) as they were when the
// operation started: a language loaded meanwhile changes the window only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QString>
#include <QVariant>

#include "OperationContext.h"
#include "ResultReport.h"
#include "SGDComms.h"

class QThread;

struct OperationOutcome {
    LinkResult result = 0;
    // Set when an exception ended the steps; the result is then 161.
    std::optional<PlatformFailure> failure;
    // What the operation adds to its result's text (OperationContext::resultDetail).
    QString detail;
};

class OperationRunner : public QObject {
    Q_OBJECT
public:
    using Steps = std::function<LinkResult(TComSGD&)>;
    using ContextSteps = std::function<LinkResult(TComSGD&, OperationContext&)>;

    // factory creates the link on the worker thread.
    explicit OperationRunner(std::function<std::unique_ptr<TComSGD>()> factory = {}, QObject* parent = nullptr);
    // May run while run() is still on the stack (the window or a dialog closed
    // from inside the operation's loop): the operation is cancelled and
    // awaited, window events are served meanwhile (so a step waiting for the
    // window's thread is answered), and run() then returns without touching
    // the runner.
    ~OperationRunner() override;

    bool busy() const { return m_busy; }

    // Runs steps on the worker and waits for them while processing window
    // events. Returns nothing (and runs nothing) while another operation runs.
    // A PlatformError (port or file) thrown by the steps ends them with 161
    // and what failed; any other exception likewise, as a port error of kind
    // Other with its what(). Nothing escapes run().
    std::optional<OperationOutcome> run(const ContextSteps& steps);
    std::optional<OperationOutcome> run(const Steps& steps);

    // Sets the cancel flag of the running operation (Cancel, Stop, the close
    // request) and wakes a wait of its. Nothing happens when none runs.
    void RequestCancel();
    // Wakes a wait of the running operation without cancelling it.
    void WakeOperation();

    // From inside steps: runs f on the window's thread and waits for it; on
    // the window's thread it calls f directly. An exception thrown by f is
    // raised again on the calling thread.
    static void onWindowThread(const std::function<void()>& f);

    // Direct access for code that already holds the operation (tests).
    TComSGD* link() const { return m_link.get(); }

signals:
    // On the window's thread, while run() waits.
    void progress(qint64 done, qint64 total, const QString& text);
    void sample(const QVariant& value);

private:
    class Context;
    struct Job;

    QThread* m_thread = nullptr;
    QObject* m_worker = nullptr;
    std::unique_ptr<TComSGD> m_link;
    std::shared_ptr<Job> m_job;  // the running operation, null between operations
    bool m_busy = false;
};
