/*
 * Turns a finished device operation into a history record and hands it to the running session.
 * Start() begins the recorder session and installs an observer; when an operation closes, Closed()
 * builds the record with OperationRecordOf() and submits it, or parks it until a file name is
 * known. Stop() removes the observer before it flushes, so that operations started later add
 * nothing. Replaced observers are kept and not destroyed, because an operation may still hold a
 * pointer to one.
 */
#include "OperationRecording.h"

#include <memory>
#include <mutex>
#include <vector>

#include "HistorySession.h"

namespace {

// The constructor used here copies the bytes, so the record does not depend on the draft's
// lifetime. A page that was not read becomes an empty array.
QByteArray Bytes(const std::optional<WirePage>& wire)
{
    return wire ? QByteArray(reinterpret_cast<const char*>(wire->data()), int(wire->size())) : QByteArray();
}

// "read-device" -> "ReadDevice"
QString OperationName(const char* name)
{
    QString out;
    bool upper = true;
    for (const char* c = name; *c; ++c) {
        if (*c == '-') {
            upper = true;
            continue;
        }
        out += upper ? QChar::fromLatin1(*c).toUpper() : QChar::fromLatin1(*c);
        upper = false;
    }
    return out;
}

// Puts the bytes into a temporary snapshot to use its page decoding; without a usable page the
// result is nullopt and not a number.
std::optional<int> SpanGasOf(const QByteArray& sensorWire)
{
    HistorySnapshot s;
    s.sensor = sensorWire;
    if (const auto page = s.sensorPage())
        return page->SpanGas;
    return std::nullopt;
}

std::mutex g_mutex;
std::unique_ptr<HistoryOperationObserver> g_observer;
// Observers of earlier sessions: an operation in flight may still tell one.
std::vector<std::unique_ptr<HistoryOperationObserver>> g_retired;

}  // namespace

HistoryRecord OperationRecordOf(const DeviceOperation& op, LinkResult result, const OperationDraft& draft,
                                bool simulated)
{
    HistoryRecord rec = NewHistoryRecord(OperationName(op.name));
    rec.started = draft.started;
    rec.values = draft.values;
    rec.result = result;
    rec.resultText = LinkResultMeaning(result);
    if (result == LR::VerifyFailed && !draft.differingFields.isEmpty())
        rec.resultText += QStringLiteral(": ") + draft.differingFields.join(QStringLiteral(", "));
    // The cause is added only if the draft names one: a backup result still at Success would
    // contradict the failure.
    if (result == LR::BackupFailed && draft.backupResult != LR::Success) {
        rec.resultText += QStringLiteral(" (%1)").arg(LinkResultMeaning(draft.backupResult));
        rec.values.insert(QStringLiteral("BackupResult"), draft.backupResult);
    }
    if (!draft.differingFields.isEmpty())
        rec.values.insert(QStringLiteral("DifferingFields"), draft.differingFields.join(QLatin1Char(',')));

    if (draft.identity)
        rec.before.identity = QByteArray(reinterpret_cast<const char*>(&*draft.identity), int(sizeof *draft.identity));
    rec.before.settings = Bytes(draft.settingsBefore);
    rec.before.sensor = Bytes(draft.sensorBefore);
    // Without a write the after pages stay empty, so a record does not suggest a change that was
    // not made.
    if (draft.wrote) {
        rec.after.settings = Bytes(draft.settingsAfter);
        rec.after.sensor = Bytes(draft.sensorAfter);
    }
    // The state before the operation identifies the detector. The pages written serve only when
    // the first gave no serial number.
    rec.detector = DetectorFrom(rec.before, simulated);
    if (rec.detector.serialNumber.isEmpty() && !rec.after.empty())
        rec.detector = DetectorFrom(rec.after, simulated);

    rec.logKind = draft.logKind;
    rec.logImage = draft.logImage;
    rec.csvPath = draft.csvPath;

    // A negative checksum means none, while 0 is a valid one, hence the test for >= 0. Without an
    // identity the version before is recorded as -1.
    if (!draft.firmwareHeader.isEmpty() || draft.firmwareCrc >= 0) {
        rec.firmwareHeader = draft.firmwareHeader;
        rec.firmwareCrc = draft.firmwareCrc;
        rec.firmwareBefore = draft.identity ? draft.identity->FirmwareVersion : -1;
        rec.firmwareAfter = draft.firmwareAfter;
    }
    if (draft.spanGasWritten) {
        rec.spanGasBefore = SpanGasOf(rec.before.sensor);
        rec.spanGasAfter = SpanGasOf(rec.after.sensor);
    }
    return rec;
}

HistoryOperationObserver::HistoryOperationObserver(bool simulated, Submit submit)
    : m_simulated(simulated), m_submit(submit ? std::move(submit) : Submit(&HistorySession::Submit))
{
}

void HistoryOperationObserver::Closed(const DeviceOperation& op, LinkResult result, OperationDraft& draft)
{
    if (!op.recorded)
        return;
    HistoryRecord rec = OperationRecordOf(op, result, draft, m_simulated);
    // The callback owns the record and a copy of the submit function, so it does not need this
    // observer later. It moves the record out, so it can deliver it only once. An empty file name
    // leaves the draft's path in place.
    if (draft.hold) {
        // The caller writes the file after the connection: the record waits
        // for its name.
        draft.hold->Keep([rec = std::move(rec), submit = m_submit](const QString& file) mutable {
            if (!file.isEmpty())
                rec.csvPath = file;
            submit(std::move(rec));
        });
        return;
    }
    m_submit(std::move(rec));
}

namespace OperationRecording {

void Start(HistoryRecorder::Options options, bool simulated)
{
    // The recorder is started before the observer is installed, so the first operation reported
    // already finds a place for its record.
    HistorySession::Start(std::move(options));
    auto observer = std::make_unique<HistoryOperationObserver>(simulated);
    std::lock_guard<std::mutex> lock(g_mutex);
    // The new observer is installed before the old one is retired, so there is no moment without
    // one.
    SetSessionObserver(observer.get());
    if (g_observer)
        g_retired.push_back(std::move(g_observer));
    g_observer = std::move(observer);
}

QStringList Stop(std::chrono::milliseconds timeout)
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        SetSessionObserver(nullptr);
    }
    QStringList warnings;
    // Warnings must be taken after the flush, which may add some, and before
    // HistorySession::Stop() ends the recorder that holds them.
    if (HistoryRecorder* recorder = HistorySession::Recorder()) {
        recorder->flush(timeout);
        warnings = recorder->takeWarnings();
    }
    // Flushed above: what could not be written by now stays unwritten.
    HistorySession::Stop(std::chrono::milliseconds(0));
    return warnings;
}

bool SessionSimulated()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_observer && g_observer->simulated();
}

}  // namespace OperationRecording
