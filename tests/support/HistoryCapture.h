#pragma once
// The history of a test's run: the process-wide session started on the
// database the working folder's settings name (LUMARO.DB there by default),
// and the records it holds once everything submitted is written.
#include <chrono>
#include <vector>

#include <gtest/gtest.h>

#include <QString>

#include "HistorySession.h"
#include "HistoryStore.h"
#include "Settings.h"

class HistoryCapture {
public:
    // Start it once the test's working folder is the current one.
    HistoryCapture() { HistorySession::Start(HistorySession::OptionsFromSettings()); }
    ~HistoryCapture() { HistorySession::Stop(); }
    HistoryCapture(const HistoryCapture&) = delete;
    HistoryCapture& operator=(const HistoryCapture&) = delete;

    // The records of the operation, newest first.
    std::vector<HistoryRecord> records(const QString& operation) const
    {
        if (HistoryRecorder* recorder = HistorySession::Recorder()) {
            EXPECT_TRUE(recorder->flush(std::chrono::seconds(10)));
        }
        HistoryStore store(HistoryDatabasePath());
        std::vector<HistoryRecord> found;
        for (HistoryRecord& r : store.list(QString(), 0))
            if (r.operation == operation)
                found.push_back(std::move(r));
        return found;
    }
};
