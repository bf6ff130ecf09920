// Save Event Log, Status Reading and EEPROM Read through the window's
// buttons against the simulated detector, with scripted prompts and real
// files in the test's folder.
#include <cerrno>
#include <cstring>
#include <iostream>
#include <vector>

#include <QDir>
#include <QPushButton>
#include <QRegularExpression>

#include "FileTargets.h"
#include "GoldenLogs.h"
#include "LogCsv.h"
#include "SimDetector.h"
#include "WindowFixture.h"

namespace {

// Clicks the window's log and EEPROM buttons and checks the file on disk, the status line and the
// recorded prompts. A test queues the path for the next save prompt in prompts.files before it
// clicks; with nothing queued the prompt counts as cancelled. Asked then returns the prompts of
// one kind in the order they came up, until prompts.asked is cleared. Results are read straight
// after the click, with no wait in between. Expected captions and messages are looked up by number
// through T, not spelled out.
QString T(int n) { return MessageText(n); }

class WindowLogsTest : public WindowWithDetector {
protected:
    // The factory panel's buttons are clicked as a program would: the panel
    // is never shown.
    void Click(const char* name) { find<QPushButton>(name)->click(); }
    QString Status() { return text("StatusLabel"); }
};

TEST_F(WindowLogsTest, SaveEventLogWritesTheFileAndRemembersItsFolder)
{
    // The folder has to exist before the save: a path in a missing folder ends in an error box, as
    // a later test shows.
    QDir().mkpath(path("logs"));
    const QString file = path("logs/event.csv");
    prompts.files.push_back(file);
    Click("UserOptLogSaveBtn");

    // This stops the test when nothing was asked, because front() on an empty list is undefined.
    ASSERT_EQ(Asked("save").size(), 1u);
    const auto save = Asked("save").front();
    EXPECT_EQ(save.caption, T(413));
    EXPECT_TRUE(save.folder.isEmpty());
    // The twelve digits differ from run to run, so the proposed name is matched by pattern,
    // anchored at both ends to catch extra text.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^QS00012345_EVENT_\\d{12}\\.CSV$")).match(save.text).hasMatch())
        << save.text.toStdString();
    EXPECT_EQ(save.filter, QStringLiteral("Data file|*.csv"));
    EXPECT_EQ(Status(), T(410) + QStringLiteral("... ") + T(35));
    // Row times change with each run, so they are taken out of both sides before the comparison.
    EXPECT_EQ(WithoutRowTimes(ReadAll(file)), WithoutRowTimes(GoldenLogFile("event_log.csv")));
    // The pages just read are the window's and shown.
    EXPECT_EQ(text("UserOptSerialLabel"), QStringLiteral("QS00012345"));

    // The next save starts in that folder; a cancel writes nothing.
    prompts.asked.clear();
    Click("UserOptLogSaveBtn");
    ASSERT_EQ(Asked("save").size(), 1u);
    // Both sides are compared as QDir, so a difference in spelling such as a trailing slash does
    // not count.
    EXPECT_EQ(QDir(Asked("save").front().folder), QDir(path("logs")));
    EXPECT_EQ(QDir(path("logs")).entryList(QDir::Files).size(), 1);
}

TEST_F(WindowLogsTest, StatusReadingWritesTheFileAndRemembersItsFolder)
{
    const QString file = path("status.csv");
    prompts.files.push_back(file);
    Click("DevStatusReadingBtn");
    ASSERT_EQ(Asked("save").size(), 1u);
    EXPECT_EQ(Asked("save").front().caption, T(418));
    EXPECT_TRUE(Asked("save").front().text.contains(QStringLiteral("_STATUS_")));
    EXPECT_EQ(WithoutRowTimes(ReadAll(file)), WithoutRowTimes(GoldenLogFile("status_log.csv")));
    // Each kind of file has its own folder entry: STATUSLOG here, EEPROM for the dump.
    EXPECT_EQ(GetFolder(QStringLiteral("STATUSLOG")), QFileInfo(file).absolutePath());
}

TEST_F(WindowLogsTest, EmptyLogsGiveTheInformationBoxAndNoDialog)
{
    // The two logs are blanked with different bytes, 0xFF for the event log and zero for the
    // status log, and both must count as empty.
    sim.withState([](SimState& s) {
        s.eventLog.fill(char(0xFF));
        s.statusLog.fill('\0');
    });
    Click("UserOptLogSaveBtn");
    Click("DevStatusReadingBtn");
    EXPECT_TRUE(Asked("save").empty());
    const auto boxes = Asked("message");
    // The list is not cleared between the clicks, so box 0 belongs to the event log and box 1 to
    // the status log.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, T(221));
    EXPECT_EQ(boxes[0].text, T(491));
    EXPECT_EQ(boxes[0].icon, Prompts::Icon::Information);
    EXPECT_EQ(boxes[1].caption, T(418));
    EXPECT_EQ(boxes[1].text, T(103));
}

TEST_F(WindowLogsTest, AFileThatCannotBeWrittenIsReportedUnderTheOperation)
{
    const QString file = path("no-such-folder/event.csv");
    prompts.files.push_back(file);
    Click("UserOptLogSaveBtn");
    ExpectFileErrorReported(T(410), file);
    EXPECT_FALSE(QFile::exists(file));
    // A failed write must not skip the end of the session: the detector is still signed off, and
    // just once.
    EXPECT_EQ(sim.counters().signOffs, 1);
}

// A full disk or a full device: the operation's error box names the file,
// the system's reason and what to try; the older file or the device stays.
TEST_F(WindowLogsTest, AFileThatDoesNotFitIsReportedAndTheOlderFileStays)
{
    SmallTmpfs disk;
    QDir().mkpath(path(QStringLiteral("devices")));
    const QString device = DeviceNode(path(QStringLiteral("devices")), "full");
    struct Case {
        const char* what;
        QString file;
        QString folder;
    };
    // The device case is in the list from the start; the disk case joins it only if the small file
    // system could be mounted.
    std::vector<Case> cases{{"a full device", device, QFileInfo(device).absolutePath()}};
    if (disk.mounted())
        cases.push_back({"a full disk", disk.filePath(QStringLiteral("status.csv")), disk.path()});
    else
        std::cout << "[  NOTE    ] the full disk case is left out: " << disk.skipReason().toStdString() << '\n';
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompts.asked.clear();
        if (c.file.startsWith(disk.path())) {
            // The older file goes in before Fill, since afterwards there is no room left for it.
            WriteWholeFile(c.file, "older\r\n");
            disk.Fill();
        }
        // Taken after the disk is filled, so that a difference later can come only from the save.
        const std::string before = Listing(c.folder);
        prompts.files.push_back(c.file);
        Click("DevStatusReadingBtn");
        ExpectFileErrorReported(T(417), c.file);
        // A failed check inside the helper does not end this test, so the list may still be empty
        // here.
        const QString box = Asked("message").empty() ? QString() : Asked("message").front().text;
        EXPECT_TRUE(box.contains(QString::fromLocal8Bit(std::strerror(ENOSPC)))) << box.toStdString();
        EXPECT_TRUE(box.contains(QStringLiteral("The disk is full"))) << box.toStdString();
        EXPECT_EQ(Listing(c.folder), before) << "no temporary file left behind";
        // A save that put a regular file in the device's place would pass the listing of names but
        // fail here.
        if (c.file == device) {
            EXPECT_TRUE(IsCharacterDevice(device));
        } else {
            EXPECT_EQ(ReadAll(c.file), QByteArray("older\r\n"));
        }
    }
}

TEST_F(WindowLogsTest, EepromReadAsksFirstAndWritesTheDump)
{
    // A cancel neither connects nor remembers a folder.
    Click("DevEEPROMReadBtn");
    ASSERT_EQ(Asked("save").size(), 1u);
    EXPECT_EQ(Asked("save").front().caption, T(411));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^EEPROM_\\d{12}\\.CSV$")).match(Asked("save").front().text).hasMatch());
    EXPECT_EQ(sim.counters().framesReceived, 0);
    EXPECT_TRUE(GetFolder(QStringLiteral("EEPROM")).isEmpty());

    const QString file = path("dump.csv");
    prompts.files.push_back(file);
    Click("DevEEPROMReadBtn");
    EXPECT_EQ(Status(), T(257) + QStringLiteral("... ") + T(35));
    // The local copy keeps the bytes alive while the expected text is built from their address.
    const SimState state = sim.state();
    // The expected dump is made from the simulator's own 2048 bytes, so no golden file has to
    // follow changes to its content.
    EXPECT_EQ(ReadAll(file), EepromDumpCsv(QByteArray(reinterpret_cast<const char*>(state.eeprom.data()), 2048)));
    EXPECT_EQ(GetFolder(QStringLiteral("EEPROM")), QFileInfo(file).absolutePath());
}

TEST_F(WindowLogsTest, AnEepromBlockThatFailsThreeTimesLeavesNoFile)
{
    SimFaults f;
    // Three failures in a row on block 9 use up its attempts, and the whole read is given up.
    f.failBlockReads[9] = 3;
    sim.setFaults(f);
    const QString file = path("dump.csv");
    prompts.files.push_back(file);
    Click("DevEEPROMReadBtn");
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(StatusBackground(), QColor(255, 0, 0));
    // The message uses the same number as the key above: key 9 gives "block 9 of 16", with no
    // shift by one.
    EXPECT_TRUE(Status().contains(QStringLiteral("block 9 of 16"))) << Status().toStdString();
    ASSERT_EQ(Asked("message").size(), 1u);
    EXPECT_EQ(Asked("message").front().caption, T(257));
}

}  // namespace
