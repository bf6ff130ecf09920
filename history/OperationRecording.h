#pragma once
// The history of the device operations: an observer of the operation path
// (ConnectionGuard.h) that turns every operation into one HistoryRecord when
// its connection has closed, and hands it to the session's recorder
// (HistorySession), which writes it off the operation's thread.
#include <chrono>
#include <functional>

#include "ConnectionGuard.h"
#include "HistoryRecord.h"
#include "HistoryRecorder.h"

// The record of an operation from what its draft gathered. The operation's
// name in the record is its path name in words ("read-device" becomes
// "ReadDevice"); the result text is the result's meaning, with the fields a
// write did not store or the backup's failure.
HistoryRecord OperationRecordOf(const DeviceOperation& op, LinkResult result, const OperationDraft& draft,
                                bool simulated);

class HistoryOperationObserver : public OperationObserver {
public:
    using Submit = std::function<void(HistoryRecord)>;
    // simulated: the detector is the simulated one. submit: where records go
    // (the session's recorder by default).
    explicit HistoryOperationObserver(bool simulated, Submit submit = {});

    bool simulated() const { return m_simulated; }
    void Connected(const DeviceOperation&, TComSGD&) override {}
    void Closed(const DeviceOperation& op, LinkResult result, OperationDraft& draft) override;

private:
    const bool m_simulated;
    const Submit m_submit;
};

namespace OperationRecording {

// Starts the session's recorder on options and records every operation of
// the process whose context names no observer of its own (one session: the
// window's run, or one lumaro-cli command).
void Start(HistoryRecorder::Options options, bool simulated);
// Stops recording and writes what is queued, waiting at most timeout; the
// warnings not told yet are returned (the lines to show once).
QStringList Stop(std::chrono::milliseconds timeout = std::chrono::seconds(3));
// Whether the session started records the simulated detector (false without
// one): for the records made beside the operations' own.
bool SessionSimulated();

}  // namespace OperationRecording
