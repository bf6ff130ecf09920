// The simulated detector over a real pseudo-terminal, driven by a bare
// termios client: wake-up, framing, state changes and the fault plan.
#include <chrono>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "RawPtyClient.h"
#include "SimDetector.h"
#include "SimOptions.h"

using namespace std::chrono_literals;

namespace {

const QByteArray kAck = Hex("EAB5");
const QByteArray kNak = Hex("EBB6");
const QByteArray kError = Hex("410C");

SimDetector::Options Unpaced(int wakeFrames = 1)
{
    SimDetector::Options o = UnpacedSim();
    o.wakeFramesNeeded = wakeFrames;
    return o;
}

// A fresh detector and a client on its slave side, woken up.
struct Session {
    explicit Session(const SimDetector::Options& o = Unpaced()) : sim(o), port(sim.slavePath())
    {
        EXPECT_GT(port.wake(), 0);
    }
    QByteArray block(std::uint8_t select, std::uint8_t block)
    {
        EXPECT_EQ(port.exchange(Frame(select, 0), 2), kAck);
        return port.exchange(Frame(0x80, block), 131);
    }
    SimDetector sim;
    RawPtyClient port;
};

QByteArray Page(const QByteArray& blockReply)
{
    return blockReply.mid(2, 128);
}

QByteArray Wire(const WirePage& p)
{
    return QByteArray(reinterpret_cast<const char*>(p.data()), int(p.size()));
}

// Checks pred every few milliseconds until it holds or the time is up.
template <class Pred>
bool Eventually(Pred pred, std::chrono::milliseconds within)
{
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// Polls channel 0 until pred holds for its Status or the deadline passes.
template <class Pred>
bool WaitForStatus(RawPtyClient& port, Pred pred, std::chrono::milliseconds within, std::uint8_t* status)
{
    const auto deadline = std::chrono::steady_clock::now() + within;
    do {
        const QByteArray r = port.exchange(Frame(0x20, 0), 8);
        if (r.size() == 8) {
            *status = std::uint8_t(r[5]);
            if (pred(*status))
                return true;
        }
        port.read(1, 50ms);  // nothing is expected: this spaces the polls
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

}  // namespace

TEST(SimWakeUp, AnswersTheNthWakeFrameAndNothingBefore)
{
    for (int needed : {1, 3, 6}) {
        SCOPED_TRACE(needed);
        SimDetector sim(Unpaced(needed));
        RawPtyClient port(sim.slavePath());
        // Asleep: a command is not even framed.
        EXPECT_TRUE(port.exchange(Frame(0xA0, 0), 20, 50ms).isEmpty());
        EXPECT_EQ(port.wake(2000ms, true, 50ms), needed);
        EXPECT_EQ(port.lastWakeReply.left(2), kAck);
        EXPECT_EQ(sim.counters().wakeFrames, needed);
        EXPECT_TRUE(sim.state().awake);
        // Awake, the bare probe is acknowledged.
        EXPECT_EQ(port.exchange(Hex("E295"), 2), kAck);
    }
}

TEST(SimWakeUp, SignOffAndPowerModesPutItBackToSleep)
{
    struct Case {
        const char* name;
        QByteArray request;
        QByteArray reply;
        bool hibernation;
        bool asleepAfter;
    };
    const Case cases[] = {
        {"sign-off", Frame(0xE3, 0), kAck, true, true},
        {"turn off", Frame(0x1A, 0), kAck, true, true},
        {"hibernate", Frame(0x1D, 0), kAck, true, true},
        {"hibernate unsupported", Frame(0x1D, 0), kError, false, false},
        {"power mode 0x14", Frame(0x14, 0), kAck, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimDetector::Options o = Unpaced();
        o.hibernation = c.hibernation;
        Session s(o);
        EXPECT_EQ(s.port.exchange(c.request, 2), c.reply);
        EXPECT_EQ(s.sim.state().awake, !c.asleepAfter);
        EXPECT_EQ(s.port.exchange(Frame(0xA0, 0), 20, 50ms).size(), c.asleepAfter ? 0 : 20);
        if (c.asleepAfter) {
            EXPECT_GT(s.port.wake(), 0);  // and it can be woken again
        }
    }
}

TEST(SimWakeUp, IdleTimeSendsItToSleep)
{
    SimDetector::Options o = Unpaced();
    o.idleSeconds = 1;
    Session s(o);
    const auto start = std::chrono::steady_clock::now();
    // Nothing on the line: it falls asleep after the idle time, not before.
    EXPECT_TRUE(Eventually([&] { return !s.sim.state().awake; }, 3s));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 900ms);
    EXPECT_TRUE(s.port.exchange(Frame(0xA0, 0), 20, 50ms).isEmpty());
}

TEST(SimWakeUp, StaleReplyIsNotTakenForTheWakeAnswer)
{
    SimDetector::Options o = Unpaced();
    o.wakeFramesNeeded = 3;
    Session s(o);
    // Two replies that nobody reads, then the detector is asleep.
    s.port.write(Frame(0x5F, 0));
    s.port.write(Frame(0xE3, 0));
    ASSERT_TRUE(Eventually([&] { return s.port.waiting() == 4; }, 2s));
    // A wake-up that does not purge first still needs its three frames.
    EXPECT_EQ(s.port.wake(2000ms, false, 50ms), 3);
}

TEST(SimWakeUp, AnswersStillOnTheWayAreNotTakenForLaterReplies)
{
    // Replies that arrive late, as on a loaded machine: wake frames go on
    // while the first answer is on the way, and each is answered. Five are
    // on the way before the wake-up begins, however the threads are run.
    SimDetector::Options o = Unpaced();
    o.latencyMs = 10;
    SimDetector sim(o);
    RawPtyClient port(sim.slavePath());
    port.write(Hex("E29500E29500E29500E29500E29500"));
    EXPECT_GT(port.wake(2000ms, false), 0);
    EXPECT_GT(sim.counters().wakeFrames, 5);
    EXPECT_EQ(port.exchange(Frame(0x5F, 0), 2), kAck);
    const QByteArray last = port.exchange(Frame(0x80, 0), 131);
    ASSERT_EQ(last.size(), 131);
    EXPECT_EQ(std::uint8_t(last[0]), 0x81);
    EXPECT_EQ(port.waiting(), 0);
}

TEST(SimFraming, IdentityReplyAndCheckByteRefusal)
{
    Session s;
    const SimState st = s.sim.state();
    const QByteArray info = s.port.exchange(Frame(0xA0, 0), 20);
    ASSERT_EQ(info.size(), 20);
    EXPECT_EQ(std::uint8_t(info[0]), 0xA0);
    DeviceInfo got;
    std::memcpy(&got, info.constData() + 1, sizeof got);
    EXPECT_EQ(got.ModelCode, 1);
    EXPECT_EQ(QByteArray(got.SerialNumber, 10), QByteArray(st.info.SerialNumber, 10));
    EXPECT_LE(got.LifeCounter, st.info.LifeCounter);
    EXPECT_EQ(std::uint8_t(info[19]), FrameCheck(reinterpret_cast<const std::uint8_t*>(info.constData()), 19));

    // A wrong check byte is counted and answered by silence; the next good frame works.
    QByteArray bad = Frame(0xA0, 0);
    bad[2] = char(bad[2] ^ 0x10);
    EXPECT_TRUE(s.port.exchange(bad, 2, 100ms).isEmpty());
    EXPECT_EQ(s.sim.counters().checkErrors, 1);
    EXPECT_EQ(s.port.exchange(Frame(0xA0, 0), 20).size(), 20);

    // Unknown bytes and a frame left incomplete are skipped; framing recovers.
    s.port.write(Hex("0077"));
    s.port.write(Frame(0x5F, 0).left(2));
    s.port.read(1, 60ms);
    EXPECT_EQ(s.port.exchange(Frame(0x5F, 0), 2), kAck);
    EXPECT_EQ(s.sim.counters().framesDropped, 1);
}

TEST(SimAreas, PageWriteChangesExactlyTheWrittenBytes)
{
    for (std::uint8_t select : {std::uint8_t(0x5F), std::uint8_t(0x50)}) {
        SCOPED_TRACE(select);
        Session s;
        const SimState before = s.sim.state();
        const QByteArray page = Page(s.block(select, 0));
        ASSERT_EQ(page, Wire(select == 0x5F ? before.settingsWire : before.sensorWire));

        QByteArray written = page.left(22);
        for (auto& b : written)
            b = char(~b);
        EXPECT_EQ(s.port.exchange(Frame(select, 0), 2), kAck);
        EXPECT_EQ(s.port.exchange(Frame(0x90, 22), 2), kAck);
        EXPECT_EQ(s.port.exchange(Frame(0x91, 0, written), 2), kAck);

        const QByteArray after = Page(s.block(select, 0));
        EXPECT_EQ(after.left(22), written);
        EXPECT_EQ(after.mid(22), page.mid(22));
        const SimState st = s.sim.state();
        // The other page is untouched.
        EXPECT_EQ(select == 0x5F ? st.sensorWire : st.settingsWire,
                  select == 0x5F ? before.sensorWire : before.settingsWire);
        // The EEPROM image follows the page.
        EXPECT_EQ(Page(s.block(0xB0, select == 0x5F ? 0 : 1)), after);
        // A data frame without its announcement is refused.
        EXPECT_EQ(s.port.exchange(Frame(0x91, 0), 2), kNak);
    }
}

TEST(SimAreas, BlockBoundsOfEveryArea)
{
    struct Case {
        std::uint8_t select;
        int blocks;
    };
    for (const Case c : {Case{0x5F, 1}, Case{0x50, 1}, Case{0x61, 3}, Case{0x62, 7}, Case{0xB0, 16}}) {
        SCOPED_TRACE(c.select);
        Session s;
        const QByteArray last = s.block(c.select, std::uint8_t(c.blocks - 1));
        ASSERT_EQ(last.size(), 131);
        EXPECT_EQ(std::uint8_t(last[0]), 0x81);
        EXPECT_EQ(std::uint8_t(last[1]), c.blocks - 1);
        EXPECT_EQ(s.port.exchange(Frame(0x80, std::uint8_t(c.blocks)), 2), kNak);
    }
}

TEST(SimAreas, LogsHoldValidRecordsUntilReset)
{
    Session s;
    const std::uint32_t now = s.sim.state().info.LifeCounter;
    const QByteArray events = Page(s.block(0x61, 0));
    // The first slot is a real event a while ago: stamp above the counter, below the bound.
    const auto* r = reinterpret_cast<const std::uint8_t*>(events.constData());
    const std::uint32_t stamp = (r[0] << 24) | (r[1] << 16) | (r[2] << 8) | r[3];
    EXPECT_GT(stamp, now);
    EXPECT_LT(stamp, kStampLimitCountdown);

    EXPECT_EQ(s.port.exchange(Frame(0x60, 2), 2), kNak);
    EXPECT_EQ(s.port.exchange(Frame(0x60, 1), 2), kAck);
    EXPECT_EQ(Page(s.block(0x61, 0)), QByteArray(128, char(0xFF)));
    EXPECT_EQ(Page(s.block(0x62, 6)), QByteArray(128, char(0xFF)));
    EXPECT_EQ(s.sim.state().logResets, 1);
}

TEST(SimAreas, LogoIsStoredOnlyWhenCommitted)
{
    Session s;
    const QByteArray logo = QByteArray("ABC") + QByteArray(13, '\0');
    EXPECT_EQ(s.port.exchange(Frame(0x72, 0), 2), kAck);
    EXPECT_EQ(s.port.exchange(RawFrame(logo), 2), kAck);
    EXPECT_NE(Page(s.block(0x5F, 0)).mid(67, 16), logo);
    EXPECT_EQ(s.port.exchange(Frame(0xA1, 0), 2), kAck);
    EXPECT_EQ(Page(s.block(0x5F, 0)).mid(67, 16), logo);

    // 0x72 not followed by the text: the next command is still understood.
    EXPECT_EQ(s.port.exchange(Frame(0x72, 0), 2), kAck);
    EXPECT_EQ(s.port.exchange(Frame(0xA0, 0), 20).size(), 20);
}

namespace {

QByteArray FirmwareImage(std::uint8_t version)
{
    QByteArray img(32768, '\0');
    for (int i = 128; i < img.size(); ++i)
        img[i] = char((i * 7) ^ (i >> 8));
    img[2] = 1;
    img[3] = char(version);
    const std::uint16_t crc = Crc16Xmodem(reinterpret_cast<const std::uint8_t*>(img.constData()) + 128, 32640);
    img[12] = char(crc >> 8);
    img[13] = char(crc);
    return img;
}

}  // namespace

TEST(SimFirmware, EndChecksCompletenessFormatAndCrc)
{
    struct Case {
        const char* name;
        int corruptOffset;  // -1: none
        int skipBlock;      // -1: none
        bool ok;
    };
    const Case cases[] = {
        {"good image", -1, -1, true},
        {"body changed", 5000, -1, false},
        {"stored CRC changed", 13, -1, false},
        {"format mark not 1", 2, -1, false},
        {"block missing", -1, 200, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        QByteArray img = FirmwareImage(31);
        if (c.corruptOffset >= 0)
            img[c.corruptOffset] = char(img[c.corruptOffset] ^ 0x40);
        EXPECT_EQ(s.port.exchange(Frame(0x10, 0), 2), kAck);
        for (int b = 0; b < 256; ++b) {
            if (b == c.skipBlock)
                continue;
            ASSERT_EQ(s.port.exchange(Frame(0x90, 128), 2), kAck) << b;
            ASSERT_EQ(s.port.exchange(Frame(0x91, std::uint8_t(b), img.mid(b * 128, 128)), 2), kAck) << b;
        }
        EXPECT_EQ(s.port.exchange(Frame(0x11, 0), 2), c.ok ? kAck : kNak);
        const SimState st = s.sim.state();
        EXPECT_EQ(st.lastUpgradeOk, c.ok);
        EXPECT_EQ(st.info.FirmwareVersion, c.ok ? 31 : 23);
        EXPECT_EQ(st.settingsWire[64], c.ok ? 31 : 23);
        if (c.skipBlock < 0) {
            EXPECT_EQ(st.firmware, img);
        }
    }
}

TEST(SimCalibration, ProgressBitRisesThenClearsWithTheOutcome)
{
    for (bool pass : {true, false}) {
        SCOPED_TRACE(pass);
        Session s;
        s.sim.withState([&](SimState& st) {
            st.calibrationSeconds = 1;
            st.calibrationWillPass = pass;
        });
        // Steps need the sensor page selected.
        EXPECT_EQ(s.port.exchange(Frame(0x5F, 0), 2), kAck);
        EXPECT_EQ(s.port.exchange(Frame(0x42, 0), 2), kNak);
        EXPECT_EQ(s.port.exchange(Frame(0x50, 0), 2), kAck);
        EXPECT_EQ(s.port.exchange(Frame(0x42, 0), 2), kAck);

        std::uint8_t status = 0;
        ASSERT_TRUE(WaitForStatus(s.port, [](std::uint8_t st) { return st & 0x80; }, 500ms, &status));
        // The span gas is on the sensor meanwhile.
        const QByteArray during = s.port.exchange(Frame(0x20, 0), 8);
        EXPECT_EQ(std::int16_t(std::uint8_t(during[1]) | (std::uint8_t(during[2]) << 8)), 250);

        // Sign-off meanwhile does not stop the calibration.
        EXPECT_EQ(s.port.exchange(Frame(0xE3, 0), 2), kAck);
        EXPECT_GT(s.port.wake(), 0);
        ASSERT_TRUE(WaitForStatus(s.port, [](std::uint8_t st) { return !(st & 0x80); }, 3000ms, &status));
        EXPECT_EQ((status & 0x08) != 0, !pass);

        const SimState st = s.sim.state();
        const SensorPage page = SensorPageFromWire(st.sensorWire);
        if (pass) {
            EXPECT_NEAR(double(page.LastCalStamp), double(st.info.LifeCounter), 3.0);
        } else {
            EXPECT_GT(page.LastCalStamp, st.info.LifeCounter + 86400);
        }
    }
}

// Held readings show what the detector holds before it begins (here the fail
// bit of an earlier calibration) and end nothing: the script's later readings
// run and store the calibration.
TEST(SimCalibration, HeldReadingsComeBeforeTheScriptedCalibration)
{
    Session s;
    const std::uint32_t stampBefore = SensorPageFromWire(s.sim.state().sensorWire).LastCalStamp;
    s.sim.withState([](SimState& st) {
        st.calibrationScript = {{0x08, false, false, true}, {0x80}, {0x00}};
    });
    EXPECT_EQ(s.port.exchange(Frame(0x50, 0), 2), kAck);
    EXPECT_EQ(s.port.exchange(Frame(0x41, 0), 2), kAck);
    std::vector<int> statuses;
    for (int i = 0; i < 3; ++i) {
        const QByteArray r = s.port.exchange(Frame(0x20, 0), 8);
        ASSERT_EQ(r.size(), 8);
        statuses.push_back(std::uint8_t(r[5]) & 0x88);
        if (i == 0) {
            EXPECT_TRUE(s.sim.state().calibrationRunning) << "a held reading ends nothing";
        }
    }
    EXPECT_EQ(statuses, (std::vector<int>{0x08, 0x80, 0x00}));
    const SimState st = s.sim.state();
    EXPECT_FALSE(st.calibrationRunning);
    EXPECT_NE(SensorPageFromWire(st.sensorWire).LastCalStamp, stampBefore);
}

TEST(SimCalibration, AbortEndsARunningStepAsFailed)
{
    Session s;
    s.sim.withState([](SimState& st) { st.calibrationSeconds = 60; });
    EXPECT_EQ(s.port.exchange(Frame(0x50, 0), 2), kAck);
    EXPECT_EQ(s.port.exchange(Frame(0x41, 0), 2), kAck);
    EXPECT_EQ(s.port.exchange(Frame(0x41, 0), 2), kNak);  // already running
    EXPECT_EQ(s.port.exchange(Frame(0x43, 0), 2), kAck);
    const SensorValue gas = s.sim.state().channels[0];
    EXPECT_EQ(gas.Status & 0x88, 0x08);
    EXPECT_EQ(gas.Value, 0);
}

// A scripted exposure to test gas: one second per gas reading here. 20.0 ppm
// from 1 s to 4 s, over a 2 s ramp: the LOW flag from 10.0 ppm (the page's
// low alarm), HIGH from 15.0 ppm.
TEST(SimGasExposure, ReadingAndAlarmFlagsFollowTheScript)
{
    for (const bool trips : {true, false}) {
        SCOPED_TRACE(trips ? "alarm trips" : "alarm broken");
        Session s;
        s.sim.withState([&](SimState& st) {
            st.gasExposure.enabled = true;
            st.gasExposure.concentration = 200;
            st.gasExposure.appliedAt = 1;
            st.gasExposure.removedAt = 4;
            st.gasExposure.rampSeconds = 2;
            st.gasExposure.perReading = true;
            st.gasExposure.alarmTrips = trips;
        });
        std::vector<int> values, alarms;
        for (int i = 0; i < 7; ++i) {
            const QByteArray r = s.port.exchange(Frame(0x20, 0), 8);
            ASSERT_EQ(r.size(), 8);
            values.push_back(std::int16_t(std::uint8_t(r[1]) | (std::uint8_t(r[2]) << 8)));
            alarms.push_back(std::uint8_t(r[6]));
        }
        EXPECT_EQ(values, (std::vector<int>{0, 0, 100, 200, 200, 100, 0}));
        if (trips) {
            EXPECT_EQ(alarms, (std::vector<int>{0, 0, 0x04, 0x0C, 0x0C, 0x04, 0}));
        } else {
            EXPECT_EQ(alarms, (std::vector<int>(7, 0)));
        }
        EXPECT_EQ(s.sim.state().channels[0].Peak, 200);
    }
}

// On the detector's clock the exposure's time starts with its first reading.
TEST(SimGasExposure, ClockTimeStartsAtTheFirstReading)
{
    Session s;
    s.sim.withState([](SimState& st) {
        st.gasExposure.enabled = true;
        st.gasExposure.concentration = 120;
        st.gasExposure.appliedAt = 0;
        st.gasExposure.removedAt = 3600;
    });
    const QByteArray r = s.port.exchange(Frame(0x20, 0), 8);
    ASSERT_EQ(r.size(), 8);
    EXPECT_EQ(std::int16_t(std::uint8_t(r[1]) | (std::uint8_t(r[2]) << 8)), 120);
    EXPECT_EQ(std::uint8_t(r[6]), 0x04);
}

TEST(SimFaults, PlanAndCounters)
{
    struct Case {
        const char* name;
        SimFaults faults;
        QByteArray request;
        int replyLength;
        QByteArray expected;  // exact reply, or empty for none
    };
    SimFaults nak;
    nak.nakCommands = {0xA0};
    SimFaults error;
    error.errorCommands = {0x5F};
    SimFaults quiet;
    quiet.silentCommands = {0x5F};
    SimFaults dropAll;
    dropAll.dropRate = 1.0;
    SimFaults failRead;
    failRead.failNextBlockReads = 1;
    SimFaults zero;
    zero.zeroStatusCommands = {0x5F};
    SimFaults ec;
    ec.ackWithEc = true;
    SimFaults slow;
    slow.commandDelayMs = {{0x5F, 300}};
    const Case cases[] = {
        {"NAK for a chosen command", nak, Frame(0xA0, 0), 2, kNak},
        {"error for a chosen command", error, Frame(0x5F, 0), 2, kError},
        {"silence for a chosen command", quiet, Frame(0x5F, 0), 2, {}},
        {"every reply byte dropped", dropAll, Frame(0x5F, 0), 2, {}},
        {"next block read unanswered", failRead, Frame(0x80, 0), 131, {}},
        {"no-answer status for a chosen command", zero, Frame(0x5F, 0), 2, Hex("0007")},
        {"acknowledgement with EC", ec, Frame(0x5F, 0), 2, Hex("EAEC")},
        {"slow reply to a chosen command", slow, Frame(0x5F, 0), 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        EXPECT_EQ(s.port.exchange(Frame(0x5F, 0), 2), kAck);
        const int before = s.sim.counters().framesReceived;
        s.sim.setFaults(c.faults);
        EXPECT_EQ(s.port.exchange(c.request, c.replyLength, 150ms), c.expected);
        EXPECT_EQ(s.sim.counters().framesReceived, before + 1);  // received, whatever the answer
        // Other commands are untouched by a plan for chosen commands (a late
        // reply may come first).
        const QByteArray plain = c.faults.dropRate > 0 ? QByteArray() : c.faults.ackWithEc ? Hex("EAEC") : kAck;
        EXPECT_EQ(s.port.exchange(Frame(0x50, 0), 2).right(2), plain);
    }
}

TEST(SimFaults, RatesWrongEchoAndSilence)
{
    {
        Session s;
        SimFaults f;
        f.dropRate = 0.3;
        f.garbleRate = 0.1;
        s.sim.setFaults(f);
        int received = 0;
        for (int i = 0; i < 10; ++i)
            received += int(s.port.exchange(Frame(0x20, 1), 8, 40ms).size());
        const SimCounters c = s.sim.counters();
        EXPECT_EQ(received + c.bytesDropped, 80);
        EXPECT_GT(c.bytesDropped, 0);
        EXPECT_GT(c.bytesGarbled, 0);
    }
    {
        // Rates that start with a chosen command leave the replies before it whole.
        Session s;
        SimFaults f;
        f.garbleRate = 1.0;
        f.lineFaultsFromCommand = std::uint8_t(0x50);
        s.sim.setFaults(f);
        EXPECT_EQ(s.port.exchange(Frame(0x5F, 0), 2), kAck);
        EXPECT_EQ(s.sim.counters().bytesGarbled, 0);
        EXPECT_NE(s.port.exchange(Frame(0x50, 0), 2, 40ms), kAck);
        EXPECT_EQ(s.sim.counters().bytesGarbled, 2);
    }
    {
        Session s;
        SimFaults f;
        f.wrongEcho = true;
        s.sim.setFaults(f);
        const QByteArray r = s.port.exchange(Frame(0xA0, 0), 20);
        ASSERT_EQ(r.size(), 20);
        EXPECT_NE(std::uint8_t(r[0]), 0xA0);
        EXPECT_EQ(std::uint8_t(r[19]), FrameCheck(reinterpret_cast<const std::uint8_t*>(r.constData()), 19));
        EXPECT_EQ(s.port.exchange(Frame(0x5F, 0), 2), kAck);  // status replies unchanged
    }
    {
        SimDetector sim(Unpaced());
        SimFaults f;
        f.silent = true;
        sim.setFaults(f);
        RawPtyClient port(sim.slavePath());
        EXPECT_EQ(port.wake(100ms), -1);
        EXPECT_GT(sim.counters().wakeFrames, 10);
        EXPECT_FALSE(sim.state().awake);
    }
}

TEST(SimPacing, RepliesTakeTheLineTimeOf115200Baud)
{
    Session s(SimDetector::Options{});  // paced, three wake frames
    EXPECT_EQ(s.port.exchange(Frame(0x5F, 0), 2), kAck);
    const auto t0 = std::chrono::steady_clock::now();
    const QByteArray r = s.port.exchange(Frame(0x80, 0), 131);
    const auto took = std::chrono::steady_clock::now() - t0;
    EXPECT_EQ(r.size(), 131);
    // 3 request bytes in, 131 reply bytes out, 86.8 us each.
    EXPECT_GE(took, std::chrono::microseconds(134 * 86));
}

// The latency is a delay line: each reply reaches the far side that much
// later, in order, while the detector goes on taking and answering frames.
TEST(SimLatency, RepliesArriveLateInOrderWhileTheDetectorAnswersOn)
{
    SimDetector::Options o = Unpaced();
    o.startAwake = true;
    o.latencyMs = 40;
    SimDetector sim(o);
    RawPtyClient port(sim.slavePath());
    const auto t0 = std::chrono::steady_clock::now();
    port.write(Hex("E295E295E295") + Frame(0xA0, 0));
    // All four frames are answered before the first answer has arrived.
    ASSERT_TRUE(Eventually(
        [&] {
            const SimCounters c = sim.counters();
            return c.wakeFrames == 3 && c.commands[0xA0] == 1;
        },
        2s));
    EXPECT_EQ(port.waiting(), 0);
    const QByteArray replies = port.read(26, 2s);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, 40ms);
    ASSERT_EQ(replies.size(), 26);
    EXPECT_EQ(replies.left(6), kAck + kAck + kAck);
    EXPECT_EQ(std::uint8_t(replies[6]), 0xA0);
}
