// The firmware panel of the main window, through its widgets with scripted
// prompts, against a simulated detector on a fresh pseudo-terminal: loading
// images (at start and through the Open dialog), the upgrade with its gauge,
// the downgrade question, Cancel, and what is refused while a transfer runs.
#include <functional>
#include <vector>

#include <QAbstractButton>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "CommandCodes.h"
#include "FirmwareFixture.h"
#include "FirmwarePanel.h"
#include "ProfileFile.h"
#include "ResultReport.h"
#include "SimDetector.h"
#include "WindowFixture.h"

namespace {

const QString CR = QStringLiteral("\r");
QString T(int n) { return MessageText(n); }

class WindowFirmwareTest : public WindowFixture {
protected:
    // A detector whose data frames take a few milliseconds, so that a
    // transfer lasts about a second and can be watched.
    SimDetector& Detector(int blockDelayMs = 3)
    {
        m_sim = std::make_unique<SimDetector>(UnpacedSim());
        SimFaults f;
        f.commandDelayMs[Cmd::WriteData] = blockDelayMs;
        m_sim->setFaults(f);
        UseOnlyPort(m_sim->slavePath());
        return *m_sim;
    }
    QString Image(const QString& name, const TestImage& t)
    {
        const QString p = path(name);
        EXPECT_TRUE(WriteTestFile(p, t.bytes()));
        return p;
    }
    void Click(const char* name) { QTest::mouseClick(find<QAbstractButton>(name), Qt::LeftButton); }
    bool Enabled(const char* name) { return find<QWidget>(name)->isEnabled(); }
    int Gauge() { return find<QProgressBar>("UserOptFMGuage")->value(); }
    QString Desc(const QString& version = {})
    {
        return T(223) + QStringLiteral(" ... ") + (version.isEmpty() ? T(224) : T(203) + version);
    }
    // Opens path through the Open button and the scripted dialog.
    void OpenImage(const QString& p)
    {
        prompts.files.push_back(p);
        Click("UserOptFMOpenBtn");
    }
    // Firmware data frames the detector received, and the block of the last.
    int BlockFrames() const { return m_sim->counters().commands[Cmd::WriteData]; }
    int LastBlock() const
    {
        const auto requests = m_sim->counters().requests;
        for (auto it = requests.rbegin(); it != requests.rend(); ++it)
            if (std::uint8_t((*it)[0]) == Cmd::WriteData)
                return std::uint8_t((*it)[1]);
        return -1;
    }
    std::unique_ptr<SimDetector> m_sim;
};

TEST_F(WindowFirmwareTest, ImagesLoadQuietlyAtStartAndThroughTheOpenDialog)
{
    TestImage t;
    t.version = 31;
    const QString good = Image("good.img", t);
    ASSERT_TRUE(WriteProfileString(path("LUMARO.INI"), "Folder", "UpgradeFile", good));
    auto& w = OpenWindow();
    // The last good image is ready, without a box or a status text.
    EXPECT_EQ(text("UserOptFMFileLabel"), good);
    EXPECT_EQ(text("UserOptFMDescLabel"), Desc("3.1"));
    EXPECT_TRUE(Enabled("UserOptFMUpgradeBtn"));
    EXPECT_FALSE(Enabled("UserOptFMCancelBtn"));
    EXPECT_EQ(w.firmwareImage(), t.bytes());
    EXPECT_TRUE(prompts.asked.empty());

    // A failed load after a good one empties the image and clears the label.
    TestImage bad;
    bad.wrongCrc = true;
    OpenImage(Image("bad.img", bad));
    ASSERT_EQ(prompts.asked.size(), 2u);
    EXPECT_EQ(prompts.asked[0].kind, "open");
    EXPECT_EQ(prompts.asked[0].caption, T(421));
    EXPECT_EQ(prompts.asked[0].filter, "Image File|*.img");
    EXPECT_EQ(prompts.asked[0].defaultSuffix, "img");
    EXPECT_EQ(prompts.asked[1].caption, T(422));
    EXPECT_EQ(prompts.asked[1].text, T(479) + CR + T(477));
    EXPECT_EQ(text("StatusLabel"), T(422) + QStringLiteral("... ") + T(36));
    EXPECT_TRUE(w.firmwareImage().isEmpty());
    EXPECT_EQ(text("UserOptFMFileLabel"), QString());
    EXPECT_EQ(text("UserOptFMDescLabel"), Desc());
    EXPECT_FALSE(Enabled("UserOptFMUpgradeBtn"));
    // The last good image stays remembered.
    EXPECT_EQ(ReadProfileString(path("LUMARO.INI"), "Folder", "UpgradeFile"), good);

    // A good load: reported, its folder remembered for the next dialog.
    QDir().mkpath(path("images"));
    const QString other = Image("images/other.img", TestImage{});
    prompts.asked.clear();
    OpenImage(other);
    EXPECT_EQ(text("StatusLabel"), T(422) + QStringLiteral("... ") + T(35));
    EXPECT_EQ(prompts.asked.size(), 1u);  // the dialog, no box
    EXPECT_EQ(text("UserOptFMDescLabel"), Desc("3.0"));
    EXPECT_TRUE(Enabled("UserOptFMUpgradeBtn"));
    EXPECT_EQ(ReadProfileString(path("LUMARO.INI"), "Folder", "UpgradeFile"), other);
    prompts.asked.clear();
    Click("UserOptFMOpenBtn");  // cancelled: nothing changes
    EXPECT_EQ(prompts.asked.at(0).folder, path("images"));
    EXPECT_EQ(w.firmwareImage(), TestImage{}.bytes());

    // A missing file at start is skipped; an unreadable one is dropped quietly.
    CloseWindow();
    ASSERT_TRUE(WriteProfileString(path("LUMARO.INI"), "Folder", "UpgradeFile", path("bad.img")));
    prompts.asked.clear();
    auto& again = OpenWindow();
    EXPECT_TRUE(again.firmwareImage().isEmpty());
    EXPECT_FALSE(Enabled("UserOptFMUpgradeBtn"));
    EXPECT_TRUE(prompts.asked.empty());
}

TEST_F(WindowFirmwareTest, UpgradeMovesTheGaugeAndRefusesOtherWorkMeanwhile)
{
    SimDetector& sim = Detector();
    TestImage t;
    t.version = 31;
    const QString file = Image("new.img", t);
    auto& w = OpenWindow();
    OpenImage(file);
    prompts.asked.clear();

    std::vector<int> gauge;
    QObject::connect(find<QProgressBar>("UserOptFMGuage"), &QProgressBar::valueChanged, [&](int v) { gauge.push_back(v); });
    bool closed = true, upgradeOnDuring = true, cancelOnDuring = false;
    QString statusDuring, statusAfterRead;
    const TestImage replacement = [] {
        TestImage r;
        r.seed = 5;
        return r;
    }();
    const QString replacementFile = Image("replacement.img", replacement);
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (Gauge() < 64 * 128)
            return;
        poll.stop();
        statusDuring = text("StatusLabel");
        closed = w.close();                 // refused while the transfer runs
        Click("UserOptReadDeviceBtn");      // another device button: refused
        statusAfterRead = text("StatusLabel");
        OpenImage(replacementFile);         // a load meanwhile: the transfer keeps its image
        upgradeOnDuring = Enabled("UserOptFMUpgradeBtn");
        cancelOnDuring = Enabled("UserOptFMCancelBtn");
    });
    poll.start();
    Click("UserOptFMUpgradeBtn");

    EXPECT_EQ(text("StatusLabel"), T(338) + QStringLiteral("... ") + T(35));
    EXPECT_EQ(sim.state().firmware, t.bytes());
    EXPECT_EQ(sim.state().info.FirmwareVersion, 31);
    // The gauge went up block by block to the full image.
    ASSERT_GT(gauge.size(), 20u);
    EXPECT_LE(gauge.front(), 128);
    EXPECT_EQ(gauge.back(), 32768);
    EXPECT_TRUE(std::is_sorted(gauge.begin(), gauge.end()));
    // While it ran.
    EXPECT_FALSE(closed);
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(statusDuring.startsWith(T(338)));
    EXPECT_TRUE(statusAfterRead.endsWith(QStringLiteral("[busy]"))) << statusAfterRead.toStdString();
    // The backup before the first block read the page once; the refused
    // Read Device sent nothing.
    EXPECT_EQ(sim.counters().commands[Cmd::SelectSettingsPage], 1);
    EXPECT_FALSE(upgradeOnDuring);
    EXPECT_TRUE(cancelOnDuring);
    // Afterwards: the replacement is the loaded image, ready for the next run.
    EXPECT_EQ(w.firmwareImage(), replacement.bytes());
    EXPECT_TRUE(Enabled("UserOptFMUpgradeBtn"));
    EXPECT_FALSE(Enabled("UserOptFMCancelBtn"));
    EXPECT_FALSE(w.upgradeRunning());
    EXPECT_EQ(sim.counters().signOffs, 2);  // the check's connection and the transfer's
}

TEST_F(WindowFirmwareTest, CancelStopsAfterTheBlockInFlightAndTheGaugeStays)
{
    SimDetector& sim = Detector();
    auto& w = OpenWindow();
    OpenImage(Image("new.img", TestImage{}));
    prompts.asked.clear();
    // Once ten blocks are through, the detector holds both replies of each
    // block (announce and data) for 70 ms, below the link's reply time. Cancel
    // is clicked while a block's announce waits for its reply: that block is
    // in flight, at least 70 ms from being done.
    int slowedAt = -1, inFlight = -1;
    QTimer poll;
    poll.setInterval(2);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (slowedAt < 0) {
            if (Gauge() < 10 * 128)
                return;
            SimFaults f;
            f.commandDelayMs[Cmd::AnnounceWrite] = 70;
            f.commandDelayMs[Cmd::WriteData] = 70;
            sim.setFaults(f);
            slowedAt = sim.counters().commands[Cmd::AnnounceWrite];
            return;
        }
        const SimCounters c = sim.counters();
        const int announced = c.commands[Cmd::AnnounceWrite], sent = c.commands[Cmd::WriteData];
        if (announced >= slowedAt + 2 && announced > sent) {
            poll.stop();
            inFlight = sent;  // announced, its data not yet sent
            Click("UserOptFMCancelBtn");
        }
    });
    poll.start();
    Click("UserOptFMUpgradeBtn");

    EXPECT_EQ(text("StatusLabel"), T(338) + QStringLiteral("... ") + T(483));
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].caption, T(338));
    EXPECT_EQ(prompts.asked[0].text, T(483));
    // The block in flight was finished, the next one never sent, no closing command.
    ASSERT_GE(inFlight, 10);
    const SimCounters c = sim.counters();
    EXPECT_EQ(LastBlock(), inFlight);
    EXPECT_EQ(c.firmwareBlocks, inFlight + 1);
    EXPECT_EQ(c.commands[Cmd::WriteData], inFlight + 1);
    EXPECT_EQ(c.commands[Cmd::EndFirmwareUpgrade], 0);
    EXPECT_FALSE(sim.state().lastUpgradeOk);
    EXPECT_EQ(Gauge(), (inFlight + 1) * 128);  // kept where the transfer stopped
    EXPECT_EQ(c.signOffs, 2);
    EXPECT_TRUE(Enabled("UserOptFMUpgradeBtn"));
    EXPECT_FALSE(Enabled("UserOptFMCancelBtn"));
    EXPECT_FALSE(w.upgradeRunning());

    // Run again: the gauge starts over from 0 and the transfer completes.
    std::vector<int> gauge;
    QObject::connect(find<QProgressBar>("UserOptFMGuage"), &QProgressBar::valueChanged, [&](int v) { gauge.push_back(v); });
    prompts.asked.clear();
    sim.setFaults({});
    Click("UserOptFMUpgradeBtn");
    EXPECT_EQ(text("StatusLabel"), T(338) + QStringLiteral("... ") + T(35));
    EXPECT_EQ(sim.state().firmware, TestImage{}.bytes());
    ASSERT_FALSE(gauge.empty());
    EXPECT_EQ(gauge.front(), 0);
    EXPECT_EQ(Gauge(), 32768);
}

TEST_F(WindowFirmwareTest, AFailedTransferIsReportedAndCanBeRunAgain)
{
    // Each fault stops the transfer with its code under the transfer's name;
    // the detector keeps no image, the panel is ready again, and a run on a
    // clean line completes.
    struct Case {
        const char* what;
        std::function<void(SimFaults&)> fault;
        LinkResult code;
        int gauge;  // bytes acknowledged when it stopped
    };
    const Case cases[] = {
        {"silent from block 127", [](SimFaults& f) { f.silentAtFirmwareBlock = 127; }, 162, 127 * 128},
        {"block 0 refused three times", [](SimFaults& f) { f.failNextFirmwareBlocks = 3; }, 176, 0},
        {"closing command unanswered", [](SimFaults& f) { f.silentCommands = {Cmd::EndFirmwareUpgrade}; }, 135, 32768},
    };
    const TestImage t;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimDetector& sim = Detector(0);
        OpenWindow();
        OpenImage(Image("new.img", t));
        SimFaults f;
        c.fault(f);
        sim.setFaults(f);
        prompts.asked.clear();
        Click("UserOptFMUpgradeBtn");
        const ResultReport report = ReportForResult(c.code, T(338));
        EXPECT_EQ(text("StatusLabel"), report.statusText);
        ASSERT_EQ(prompts.asked.size(), 1u);
        EXPECT_EQ(prompts.asked[0].text, report.boxText);
        if (c.code == 135) {
            EXPECT_EQ(report.boxText, T(484) + CR + T(485));
        }
        EXPECT_EQ(Gauge(), c.gauge);
        EXPECT_FALSE(sim.state().lastUpgradeOk);
        EXPECT_EQ(sim.state().info.FirmwareVersion, 23);
        EXPECT_TRUE(Enabled("UserOptFMUpgradeBtn"));
        EXPECT_FALSE(Enabled("UserOptFMCancelBtn"));
        EXPECT_FALSE(m_window->upgradeRunning());

        sim.setFaults({});
        Click("UserOptFMUpgradeBtn");
        EXPECT_EQ(text("StatusLabel"), T(338) + QStringLiteral("... ") + T(35));
        EXPECT_EQ(sim.state().firmware, t.bytes());
        EXPECT_TRUE(sim.state().lastUpgradeOk);
    }
}

TEST_F(WindowFirmwareTest, VersionsAreComparedBeforeAnythingIsSent)
{
    SimDetector& sim = Detector(0);  // the detector runs 2.3
    TestImage older;
    older.version = 22;
    OpenWindow();
    const QString question = T(482) + CR + T(101);

    // An image that needs newer detector firmware: 133, nothing asked or sent.
    TestImage tooNew;
    tooNew.version = 40;
    tooNew.minFirmware = 24;
    OpenImage(Image("toonew.img", tooNew));
    prompts.asked.clear();
    Click("UserOptFMUpgradeBtn");
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].caption, T(423));
    EXPECT_EQ(prompts.asked[0].text, T(481) + CR + T(477));
    EXPECT_EQ(sim.counters().commands[Cmd::BeginFirmwareUpgrade], 0);
    OpenImage(Image("old.img", older));

    // Declined: 132 under the check's name, nothing sent.
    prompts.asked.clear();
    prompts.answers = {Prompts::Answer::No};
    Click("UserOptFMUpgradeBtn");
    ASSERT_EQ(prompts.asked.size(), 2u);
    EXPECT_EQ(prompts.asked[0].caption, T(102));
    EXPECT_EQ(prompts.asked[0].text, question);
    EXPECT_EQ(prompts.asked[0].icon, Prompts::Icon::Question);
    EXPECT_EQ(prompts.asked[0].buttons, Prompts::Buttons::YesNoDefaultNo);
    EXPECT_EQ(prompts.asked[1].caption, T(423));
    EXPECT_EQ(prompts.asked[1].text, T(482) + CR + T(477));
    EXPECT_EQ(text("StatusLabel"), T(423) + QStringLiteral("... ") + T(36));
    EXPECT_EQ(sim.counters().commands[Cmd::BeginFirmwareUpgrade], 0);

    // Cancel pressed while the question is open, then Yes: the transfer
    // ends with 134 before the detector is asked to begin.
    prompts.asked.clear();
    prompts.answers = {Prompts::Answer::Yes};
    prompts.onMessage = [&] {
        prompts.onMessage = nullptr;
        Click("UserOptFMCancelBtn");
    };
    Click("UserOptFMUpgradeBtn");
    EXPECT_EQ(text("StatusLabel"), T(338) + QStringLiteral("... ") + T(483));
    EXPECT_EQ(sim.counters().commands[Cmd::BeginFirmwareUpgrade], 0);

    // Confirmed: the older image is sent.
    prompts.asked.clear();
    prompts.answers = {Prompts::Answer::Yes};
    Click("UserOptFMUpgradeBtn");
    EXPECT_EQ(prompts.asked.size(), 1u);  // the question only
    EXPECT_EQ(text("StatusLabel"), T(338) + QStringLiteral("... ") + T(35));
    EXPECT_EQ(sim.state().firmware, older.bytes());
    EXPECT_EQ(sim.state().info.FirmwareVersion, 22);
}

}  // namespace
