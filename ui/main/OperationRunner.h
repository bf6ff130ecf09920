#pragma once
// Runs a device operation's link steps on a worker thread that owns the one
// TComSGD, while the window's thread waits in a local event loop and keeps
// painting. Only one operation uses the link at a time.
#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QString>

#include "ResultReport.h"
#include "SGDComms.h"

class QThread;

struct OperationOutcome {
    LinkResult result = 0;
    // Set when an exception ended the steps; the result is then 161.
    std::optional<PlatformFailure> failure;
};

class OperationRunner : public QObject {
    Q_OBJECT
public:
    // factory creates the link on the worker thread.
    explicit OperationRunner(std::function<std::unique_ptr<TComSGD>()> factory = {}, QObject* parent = nullptr);
    ~OperationRunner() override;

    bool busy() const { return m_busy; }

    // Runs steps on the worker and waits for them while processing window
    // events. Returns nothing (and runs nothing) while another operation runs.
    // A PlatformError (port or file) thrown by the steps ends them with 161
    // and what failed; any other exception likewise, as a port error of kind
    // Other with its what(). Nothing escapes run().
    std::optional<OperationOutcome> run(const std::function<LinkResult(TComSGD&)>& steps);

    // From inside steps: runs f on the window's thread and waits for it; on
    // the window's thread it calls f directly. An exception thrown by f is
    // raised again on the calling thread.
    static void onWindowThread(const std::function<void()>& f);

    // Direct access for code that already holds the operation (tests).
    TComSGD* link() const { return m_link.get(); }

private:
    QThread* m_thread = nullptr;
    QObject* m_worker = nullptr;
    std::unique_ptr<TComSGD> m_link;
    bool m_busy = false;
};
