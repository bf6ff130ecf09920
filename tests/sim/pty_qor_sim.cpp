// The qor-sim executable: first line the slave path, options reach the
// detector, a clean end on SIGTERM, usage errors on bad arguments.
#include <cstring>

#include <QProcess>

#include <gtest/gtest.h>

#include "RawPtyClient.h"

using namespace std::chrono_literals;

TEST(QorSim, ServesOnThePrintedPathUntilTerminated)
{
    QProcess sim;
    sim.start(QOR_SIM_PATH, {"--no-pacing", "--wake-frames", "2", "--model", "7", "--onoff", "--nak", "0x62",
                          "--latency", "5"});
    ASSERT_TRUE(sim.waitForStarted(5000));
    ASSERT_TRUE(sim.waitForReadyRead(5000));
    // The path is the first line on standard output; trimming drops the line end, which would
    // otherwise become part of the device name.
    const QString path = QString::fromLocal8Bit(sim.readLine()).trimmed();
    ASSERT_TRUE(path.startsWith("/dev/")) << path.toStdString();

    RawPtyClient port(path);
    // The count must equal --wake-frames. Answers come 5 ms late because of --latency, so the 20
    // ms window has to stay longer than that, or a third frame could go out before the second is
    // answered.
    EXPECT_EQ(port.wake(std::chrono::milliseconds(2000), true, std::chrono::milliseconds(20)), 2);  // a window that load cannot outrun
    const QByteArray info = port.exchange(Frame(0xA0, 0), 20);
    ASSERT_EQ(info.size(), 20);
    EXPECT_EQ(std::uint8_t(info[1]), 7);  // ModelCode
    // 0x62 is refused because of --nak, while 0x5F is still acknowledged. That 0x5F also selects
    // the page that the 0x80 read below returns.
    EXPECT_EQ(port.exchange(Frame(0x62, 0), 2), Hex("EBB6"));
    EXPECT_EQ(port.exchange(Frame(0x5F, 0), 2), Hex("EAB5"));
    const QByteArray page = port.exchange(Frame(0x80, 0), 131);
    ASSERT_EQ(page.size(), 131);
    // A block reply is two leading bytes, 128 page bytes and one check byte, so page offset 20 is
    // reply byte 22.
    EXPECT_EQ(std::uint8_t(page[2 + 20]) & kModelFlagOnOff, kModelFlagOnOff);

    // On Unix this sends SIGTERM. A process that merely died of the signal would be reported as
    // CrashExit, so NormalExit with code 0 shows that it handled the signal and returned.
    sim.terminate();
    ASSERT_TRUE(sim.waitForFinished(5000));
    EXPECT_EQ(sim.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sim.exitCode(), 0);
}

TEST(QorSim, RefusesBadArguments)
{
    // Among these are a missing value, a model that does not fit the one reply byte (300), a rate
    // above 1, a negative latency, and gas lists with two numbers, five numbers, or a third number
    // below the second (8, then 2).
    for (const QStringList& args : {QStringList{"--model"}, QStringList{"--model", "300"},
                                    QStringList{"--drop-rate", "1.5"}, QStringList{"--latency", "-1"},
                                    QStringList{"--frobnicate"}, QStringList{"--bump-gas", "200,5"},
                                    QStringList{"--bump-gas", "200,8,2"}, QStringList{"--bump-gas", "200,1,2,3,4"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        QProcess sim;
        sim.start(QOR_SIM_PATH, args);
        // No path is awaited here: a run that accepted the arguments would keep serving, and this
        // wait would time out and fail.
        ASSERT_TRUE(sim.waitForFinished(5000));
        EXPECT_EQ(sim.exitCode(), 2);
        EXPECT_TRUE(sim.readAllStandardOutput().isEmpty());
        EXPECT_TRUE(sim.readAllStandardError().contains("usage: qor-sim"));
    }
}

// Test gas from the first gas reading on, with the LOW flag (the page's low
// alarm is 10.0 ppm), or without it where the alarm is broken.
TEST(QorSim, ScriptedTestGas)
{
    for (const bool broken : {false, true}) {
        SCOPED_TRACE(broken ? "--no-alarm" : "alarm");
        // The gas value is in tenths: 120 is 12.0 ppm, above the low alarm of 10.0. It applies
        // from second 0 with no ramp, so the very first reading already has the full value.
        QStringList args{"--no-pacing", "--wake-frames", "1", "--bump-gas", "120,0,3600,0"};
        if (broken)
            args << "--no-alarm";
        QProcess sim;
        sim.start(QOR_SIM_PATH, args);
        ASSERT_TRUE(sim.waitForStarted(5000));
        ASSERT_TRUE(sim.waitForReadyRead(5000));
        RawPtyClient port(QString::fromLocal8Bit(sim.readLine()).trimmed());
        EXPECT_GT(port.wake(std::chrono::milliseconds(2000), true, std::chrono::milliseconds(20)), 0);
        const QByteArray r = port.exchange(Frame(0x20, 0), 8);
        ASSERT_EQ(r.size(), 8);
        // Low byte first: 120 arrives as 0x78 0x00.
        EXPECT_EQ(std::uint8_t(r[1]) | (std::uint8_t(r[2]) << 8), 120);
        EXPECT_EQ(std::uint8_t(r[6]), broken ? 0 : 0x04);
        sim.terminate();
        ASSERT_TRUE(sim.waitForFinished(5000));
    }
}

TEST(QorSim, IgnoreWritesAcknowledgesPageDataButKeepsThePage)
{
    QProcess sim;
    sim.start(QOR_SIM_PATH, {"--no-pacing", "--wake-frames", "1", "--ignore-writes"});
    ASSERT_TRUE(sim.waitForStarted(5000));
    ASSERT_TRUE(sim.waitForReadyRead(5000));
    RawPtyClient port(QString::fromLocal8Bit(sim.readLine()).trimmed());
    EXPECT_GT(port.wake(std::chrono::milliseconds(2000), true, std::chrono::milliseconds(20)), 0);
    EXPECT_EQ(port.exchange(Frame(0x50, 0), 2), Hex("EAB5"));
    const QByteArray before = port.exchange(Frame(0x80, 0), 131);
    ASSERT_EQ(before.size(), 131);
    EXPECT_EQ(port.exchange(Frame(0x50, 0), 2), Hex("EAB5"));
    // 0x90 announces two data bytes and must come before the 0x91 that carries them; data without
    // its announcement is refused.
    EXPECT_EQ(port.exchange(Frame(0x90, 2), 2), Hex("EAB5"));
    // Inverting the first byte guarantees that it differs from the stored one, so a write that did
    // take effect would show. The second byte is sent unchanged.
    const QByteArray changed = QByteArray(1, char(~before[2])) + before.mid(3, 1);
    EXPECT_EQ(port.exchange(Frame(0x91, 0, changed), 2), Hex("EAB5"));
    EXPECT_EQ(port.exchange(Frame(0x50, 0), 2), Hex("EAB5"));
    // Only the 128 page bytes are compared. The acknowledgement of 0x91 above matters as well,
    // since a refused write would also leave the page as it was.
    EXPECT_EQ(port.exchange(Frame(0x80, 0), 131).mid(2, 128), before.mid(2, 128));
    sim.terminate();
    ASSERT_TRUE(sim.waitForFinished(5000));
}
