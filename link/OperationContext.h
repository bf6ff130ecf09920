#pragma once
// What long work on the link's thread sees of the operation that runs it: a
// cancel flag that any thread may set, waits that end early when it is set
// (or when the work is woken for a request), a progress report, a stream of
// samples for a dialog, and the one blocking call back to where the user can
// be asked (the window's thread, or the terminal).
//
// The window's runner queues progress (coalesced: only the latest value is
// delivered) and samples (in order, none dropped) to the window's thread.
// DirectOperationContext hands both to callbacks on the calling thread, for
// the command line and for tests.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include <QString>
#include <QVariant>

class OperationObserver;

class OperationContext {
public:
    using Clock = std::chrono::steady_clock;

    virtual ~OperationContext() = default;

    // Cancel: set by a Cancel or Stop button, the close request or Ctrl-C.
    // Any thread; wakes a wait in progress.
    void RequestCancel();
    bool Cancelled() const { return m_cancel.load(std::memory_order_acquire); }
    // The cancel flag as a check for the link (TComSGD::SetCancelCheck), so
    // that its long waits end on Cancel too. Valid while this context lives.
    std::function<bool()> CancelCheck() const
    {
        return [this] { return Cancelled(); };
    }

    // Wakes a wait in progress without cancelling (a request was posted for
    // the work, e.g. a calibration button of the logger). Any thread.
    void Wake();

    // Blocks in the system until deadline, Cancel or Wake. Returns true when
    // the deadline was reached, false when cancelled or woken first. A wake
    // that came while no wait ran ends the next wait at once.
    bool WaitUntil(Clock::time_point deadline);
    bool WaitFor(std::chrono::milliseconds ms) { return WaitUntil(Clock::now() + ms); }

    // Progress of the work: done of total (any unit), with an optional text.
    virtual void ReportProgress(std::int64_t done, std::int64_t total, const QString& text = {}) = 0;
    // One sample for a dialog (a reading of the logger), delivered in order.
    virtual void PostSample(const QVariant& sample) = 0;
    // Runs f where the user can be asked and waits for it; an exception
    // thrown by f is raised again here.
    virtual void Ask(const std::function<void()>& f) = 0;

    // Told about each connection the operation makes (ConnectionGuard.h);
    // set before the operation runs, none by default.
    void setObserver(OperationObserver* observer) { m_observer = observer; }
    OperationObserver* observer() const { return m_observer; }

    // What the last failed result of the operation's connections adds to its
    // text (the fields that a write did not store); empty for nothing. Set on
    // the link's thread, read once the operation has ended.
    void setResultDetail(const QString& detail)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_detail = detail;
    }
    QString resultDetail() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_detail;
    }

private:
    QString m_detail;
    OperationObserver* m_observer = nullptr;
    std::atomic<bool> m_cancel{false};
    mutable std::mutex m_mutex;
    std::condition_variable m_cond;
    bool m_woken = false;
};

// A context whose reports go straight to callbacks on the reporting thread.
class DirectOperationContext : public OperationContext {
public:
    std::function<void(std::int64_t done, std::int64_t total, const QString& text)> onProgress;
    std::function<void(const QVariant& sample)> onSample;

    void ReportProgress(std::int64_t done, std::int64_t total, const QString& text = {}) override
    {
        if (onProgress)
            onProgress(done, total, text);
    }
    void PostSample(const QVariant& sample) override
    {
        if (onSample)
            onSample(sample);
    }
    void Ask(const std::function<void()>& f) override { f(); }
};
