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
    const QString path = QString::fromLocal8Bit(sim.readLine()).trimmed();
    ASSERT_TRUE(path.startsWith("/dev/")) << path.toStdString();

    RawPtyClient port(path);
    EXPECT_EQ(port.wake(std::chrono::milliseconds(2000), true, std::chrono::milliseconds(20)), 2);  // a window that load cannot outrun
    const QByteArray info = port.exchange(Frame(0xA0, 0), 20);
    ASSERT_EQ(info.size(), 20);
    EXPECT_EQ(std::uint8_t(info[1]), 7);  // ModelCode
    EXPECT_EQ(port.exchange(Frame(0x62, 0), 2), Hex("EBB6"));
    EXPECT_EQ(port.exchange(Frame(0x5F, 0), 2), Hex("EAB5"));
    const QByteArray page = port.exchange(Frame(0x80, 0), 131);
    ASSERT_EQ(page.size(), 131);
    EXPECT_EQ(std::uint8_t(page[2 + 20]) & kModelFlagOnOff, kModelFlagOnOff);

    sim.terminate();
    ASSERT_TRUE(sim.waitForFinished(5000));
    EXPECT_EQ(sim.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sim.exitCode(), 0);
}

TEST(QorSim, RefusesBadArguments)
{
    for (const QStringList& args : {QStringList{"--model"}, QStringList{"--model", "300"},
                                    QStringList{"--drop-rate", "1.5"}, QStringList{"--latency", "-1"},
                                    QStringList{"--frobnicate"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        QProcess sim;
        sim.start(QOR_SIM_PATH, args);
        ASSERT_TRUE(sim.waitForFinished(5000));
        EXPECT_EQ(sim.exitCode(), 2);
        EXPECT_TRUE(sim.readAllStandardOutput().isEmpty());
        EXPECT_TRUE(sim.readAllStandardError().contains("usage: qor-sim"));
    }
}
