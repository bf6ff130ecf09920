// The window's operations in the history: every button that talks to the
// detector leaves its records, a write that does not read back is reported
// with the fields that differ, and a history that cannot be written is said
// once in the status area while the operations go on.
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

#include "HistorySession.h"
#include "HistoryStore.h"
#include "OperationRecording.h"
#include "SimRequests.h"
#include "WindowFixture.h"

namespace {

QString T(int n) { return MessageText(n); }

// Each test clicks the window's buttons against a simulated detector and judges the result by the
// window's labels, the prompts asked and the records read back from the database file.
class WindowHistoryTest : public WindowWithFreshDetectors {
protected:
    // Stopping here also covers tests that never call Records(); after one that did, this is a
    // second stop.
    void TearDown() override
    {
        OperationRecording::Stop();
        WindowWithFreshDetectors::TearDown();
    }
    void StartRecording() { OperationRecording::Start({database(), {}, 200, false}, false); }
    QString database() const { return path(QStringLiteral("LUMARO.DB")); }
    // Stops the session (writing what it holds) and reads the records, oldest first.
    std::vector<HistoryRecord> Records()
    {
        OperationRecording::Stop();
        HistoryStore store(database());
        std::vector<HistoryRecord> list = store.list({}, 0);
        // The store lists the newest record first; reversed, recs[0] belongs to the first button
        // clicked.
        std::reverse(list.begin(), list.end());
        return list;
    }
    QLabel* warning() const { return find<QLabel>("HistoryWarningLabel"); }
};

TEST_F(WindowHistoryTest, EveryButtonThatTalksToTheDetectorLeavesItsRecords)
{
    // The operations are the record names one click must leave, in order; a null file means that
    // no save dialog answer is queued.
    struct Case {
        const char* button;
        QStringList operations;
        const char* file = nullptr;  // the file the save dialog answers
    };
    const Case cases[] = {
        {"UserOptReadDeviceBtn", {"ReadDevice"}},
        {"UserOptWriteDeviceBtn", {"WriteDevice"}},
        {"UserOptLogSaveBtn", {"EventLog"}, "events.csv"},
        {"DevStatusReadingBtn", {"StatusLog"}, "status.csv"},
        {"DevEEPROMReadBtn", {"EepromRead"}, "eeprom.csv"},
        {"FactoryOptUnitLogoBtn", {"Logo"}},
        {"FatoryOptCalBtn", {"CalibrationStart"}},
        {"FatoryOptLogResetBtn", {"LogReset"}},
        {"UserOptHibernateBtn", {"HibernateRead", "Hibernate"}},
        {"FatoryOptTurnOffBtn", {"TurnOff"}},
    };
    // Started once before the loop, so the records of all ten buttons gather in one database and
    // their order can be checked across clicks.
    StartRecording();
    QStringList expected;
    QStringList files;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // A new detector for every button keeps what one operation did to it, such as hibernating,
        // from reaching the next.
        StartDetector(UnpacedSim());
        // Assigned rather than appended, so a Yes that one button did not use cannot pile up for
        // the next.
        prompts.answers = {Prompts::Answer::Yes};
        if (c.file)
            prompts.files.push_back(path(QString::fromLatin1(c.file)));
        Click(c.button);
        EXPECT_EQ(StatusBackground(), QColor(0, 255, 0)) << text("StatusLabel").toStdString();
        expected << c.operations;
        if (c.file)
            files << QFileInfo(path(QString::fromLatin1(c.file))).absoluteFilePath();
    }
    const std::vector<HistoryRecord> recs = Records();
    QStringList operations, csv;
    for (const HistoryRecord& r : recs) {
        operations << r.operation;
        if (!r.csvPath.isEmpty())
            csv << r.csvPath;
        EXPECT_EQ(r.result, 0) << r.operation.toStdString();
    }
    // Comparing whole lists catches a missing, extra or misplaced record: ten clicks give eleven
    // names, as the hibernate button leaves two.
    EXPECT_EQ(operations, expected);
    // Just the three saving operations may carry a path; one on any other record would lengthen
    // this list and fail.
    EXPECT_EQ(csv, files);
    EXPECT_TRUE(warning()->isHidden());
}

TEST_F(WindowHistoryTest, AWriteThatDoesNotReadBackIsReportedWithItsFields)
{
    StartRecording();
    Click("UserOptReadDeviceBtn");
    SimFaults f;
    // Set after the first read, so that the read succeeds and the write alone meets the fault.
    f.ignoreWrites = true;
    sim->setFaults(f);
    // This edit is what makes the read-back differ, so HighAlarm is the one field named in the box
    // and in the record.
    find<QDoubleSpinBox>("UserOptHighAlarmSpin")->setValue(42.5);
    prompts.asked.clear();
    Click("UserOptWriteDeviceBtn");

    EXPECT_EQ(text("StatusLabel"), T(406) + QStringLiteral("... ") + T(507));
    EXPECT_EQ(StatusBackground(), QColor(255, 0, 0));
    const auto boxes = Asked("message");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, T(508) + QStringLiteral("\r") + T(509) + QStringLiteral(" HighAlarm\r") + T(510));
    const std::vector<HistoryRecord> recs = Records();
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[1].operation, "WriteDevice");
    // A failed write is recorded too, with a nonzero result, after the read at recs[0].
    EXPECT_EQ(recs[1].result, 196);
    EXPECT_EQ(recs[1].values.value(QStringLiteral("DifferingFields")).toString(), "HighAlarm");
}

TEST_F(WindowHistoryTest, ABackupThatCannotBeReadStopsTheWrite)
{
    Click("UserOptReadDeviceBtn");
    SimFaults f;
    f.errorCommands = {0x5F};
    sim->setFaults(f);
    prompts.asked.clear();
    Click("FactoryOptUnitLogoBtn");
    EXPECT_EQ(text("StatusLabel"), T(426) + QStringLiteral("... ") + T(511));
    const auto boxes = Asked("message");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, T(512) + QStringLiteral("\r") + T(513));
    // The count of 0 shows that the operation ended before this command was sent.
    EXPECT_EQ(sim->counters().commands[0x72], 0);
}

TEST_F(WindowHistoryTest, AHistoryThatCannotBeWrittenIsSaidOnceAndTheOperationsGoOn)
{
    {
        QFile damaged(database());
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        // 8192 equal bytes carry no SQLite header. The enclosing block closes the file before
        // recording opens it.
        damaged.write(QByteArray(8192, '\x5A'));
    }
    StartRecording();
    for (int i = 0; i < 3; ++i) {
        Click("UserOptReadDeviceBtn");
        EXPECT_EQ(StatusBackground(), QColor(0, 255, 0));
        // A failing history must not raise a box; the operation still ends in green.
        EXPECT_TRUE(prompts.asked.empty());
    }
    // Said on the clock's tick after the recorder's first failure.
    QTRY_VERIFY_WITH_TIMEOUT(warning()->isVisible(), 10000);
    EXPECT_EQ(warning()->text(), T(505));
    EXPECT_TRUE(warning()->toolTip().contains(QStringLiteral("not a database"))) << warning()->toolTip().toStdString();
    // Told once: nothing is left to tell for the rest of the run.
    ASSERT_NE(HistorySession::Recorder(), nullptr);
    // An empty list means the window has already taken the warning, even though three operations
    // ran.
    EXPECT_TRUE(HistorySession::TakeWarnings().isEmpty());
    // The status line stays the operation's.
    EXPECT_EQ(text("StatusLabel"), T(403) + QStringLiteral("... ") + T(35));
}

}  // namespace
