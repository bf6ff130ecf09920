#pragma once
// The instrument history of this program's run: one recorder for the window
// or for one lumaro-cli command, on the database and server the settings
// name ([HISTORY] of LUMARO.INI). Whoever records (the operation path's
// observer, a calibration, a bump test) submits here; without a started
// session nothing is recorded and nothing waits.
#include <chrono>
#include <memory>

#include <QString>
#include <QStringList>

#include "HistoryRecord.h"
#include "HistoryRecorder.h"

namespace HistorySession {

// The recorder's options from the settings: HistoryDatabasePath() and
// HistoryServerSetting().
HistoryRecorder::Options OptionsFromSettings();

// Starts the session's recorder (ending one already started).
void Start(HistoryRecorder::Options options);
// Writes what is queued (waiting at most timeout) and ends the recorder.
void Stop(std::chrono::milliseconds timeout = std::chrono::seconds(5));

// The session's recorder; null when none is started.
HistoryRecorder* Recorder();
// Queues the record on the session's recorder; nothing without one.
void Submit(HistoryRecord record);
// The failures of the history not told yet (the lines shown once per run).
QStringList TakeWarnings();

}  // namespace HistorySession
