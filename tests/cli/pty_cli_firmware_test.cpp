// lumaro-cli upgrade and image-info as processes, against a simulated detector
// on a fresh pseudo-terminal: the file checks, the versions shown before
// anything is sent, the downgrade refused without a terminal unless --yes,
// plain progress lines, and Ctrl-C acting as Cancel.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#ifndef _WIN32
#include <csignal>
#endif

#include "CliFirmware.h"
#include "CliProcess.h"
#include "CommandCodes.h"
#include "FirmwareFixture.h"
#include "SimDetector.h"
#include "SimOptions.h"

namespace {

// What lumaro-cli printed, as text.
struct CliText {
    int exitCode = -1;
    QString out;
    QString err;
};

CliText Finish(QProcess& p)
{
    const CliResult r = FinishCliProcess(p, 60000);
    return {r.exitCode, QString::fromUtf8(r.out), QString::fromUtf8(r.err)};
}

CliText RunCli(const QStringList& args)
{
    EnsureApp();
    QProcess p;
    p.start(QStringLiteral(LUMARO_CLI_PATH), args);
    EXPECT_TRUE(p.waitForStarted());
    p.closeWriteChannel();  // standard input is no terminal and ends at once
    return Finish(p);
}

struct Files {
    QTemporaryDir dir;
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(WriteTestFile(path, bytes));
        return path;
    }
};

TEST(CliFirmware, ImageInfoShowsTheChecksWithoutADetector)
{
    Files f;
    TestImage good;
    good.version = 31;
    good.minFirmware = 20;
    TestImage crc;
    crc.wrongCrc = true;
    TestImage mark;
    mark.formatMark = 0;
    TestImage shortFile;
    shortFile.size = 32767;
    struct Case {
        QString path;
        int exitCode;
        const char* errorLine;
        QStringList shown;
    };
    const Case cases[] = {
        {f.write("good.img", good.bytes()), 0, "", {"Size: 32768 bytes (ok)", "Format mark: 1 (ok)", "(ok)\nFirmware version: 3.1", "Lowest detector firmware: 2.0"}},
        {f.write("crc.img", crc.bytes()), 1, "lumaro-cli: LinkResult 130:", {"CRC-16: stored 0x", "(wrong)"}},
        {f.write("mark.img", mark.bytes()), 1, "lumaro-cli: LinkResult 131:", {"Format mark: 0 (wrong)"}},
        {f.write("short.img", shortFile.bytes()), 1, "lumaro-cli: LinkResult 129:", {"Size: 32767 bytes (wrong)"}},
        {f.dir.filePath("missing.img"), 1, "lumaro-cli: LinkResult 128:", {"Read: failed"}},
    };
    for (const Case& c : cases) {
        const CliText r = RunCli({"image-info", c.path});
        EXPECT_EQ(r.exitCode, c.exitCode) << c.path.toStdString();
        if (*c.errorLine)
            EXPECT_TRUE(r.err.startsWith(QLatin1String(c.errorLine))) << r.err.toStdString();
        else
            EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        for (const QString& s : c.shown)
            EXPECT_TRUE(r.out.contains(s)) << s.toStdString() << "\n" << r.out.toStdString();
    }
    // The CRC line is there only when the whole file was read.
    EXPECT_FALSE(RunCli({"image-info", cases[3].path}).out.contains(QLatin1String("CRC")));
}

TEST(CliFirmware, UpgradeShowsBothVersionsThenSendsWithProgressLines)
{
    Files f;
    TestImage t;
    t.version = 31;
    const QByteArray img = t.bytes();
    SimDetector sim(UnpacedSim());
    const CliText r = RunCli({"--port", sim.slavePath(), "upgrade", f.write("new.img", img)});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString() << r.out.toStdString();
    EXPECT_EQ(sim.state().firmware, img);
    EXPECT_EQ(sim.state().info.FirmwareVersion, 31);

    // The versions and the progress on standard error, the result alone on
    // standard output.
    const int image = r.err.indexOf(QLatin1String("Image: "));
    const int detector = r.err.indexOf(QLatin1String("Detector: "));
    const int sending = r.err.indexOf(QLatin1String("Sending 256 blocks"));
    EXPECT_EQ(image, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QLatin1String("firmware 3.1\n")));
    EXPECT_TRUE(r.err.contains(QLatin1String(", firmware 2.3, hardware")));
    EXPECT_TRUE(image < detector && detector < sending) << r.err.toStdString();
    // Not a terminal: plain lines, no carriage returns, ending at the full image.
    EXPECT_FALSE(r.err.contains(QLatin1Char('\r')));
    EXPECT_EQ(r.err.count(QLatin1String(" blocks  ")), 8);
    EXPECT_TRUE(r.err.contains(QLatin1String("256/256 blocks  32768/32768 bytes")));
    EXPECT_EQ(r.out, QLatin1String("Upgrade complete: the detector runs firmware 3.1\n"));

    // A file that fails its checks is refused before the detector is woken.
    TestImage bad;
    bad.wrongCrc = true;
    const int wakes = sim.counters().wakeFrames;
    const CliText refused = RunCli({"--port", sim.slavePath(), "upgrade", f.write("bad.img", bad.bytes())});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.startsWith(QLatin1String("lumaro-cli: LinkResult 130:"))) << refused.err.toStdString();
    EXPECT_EQ(sim.counters().wakeFrames, wakes);
}

TEST(CliFirmware, DowngradeNeedsYesWithoutATerminal)
{
    Files f;
    TestImage older;
    older.version = 22;  // the detector runs 2.3
    const QString path = f.write("old.img", older.bytes());
    SimDetector sim(UnpacedSim());
    const CliText refused = RunCli({"--port", sim.slavePath(), "upgrade", path});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.endsWith(QLatin1String("\nlumaro-cli: LinkResult 132: the firmware downgrade was declined (not sent: "
                                                  "without a terminal to ask, an older image needs --yes)\n")))
        << refused.err.toStdString();
    EXPECT_TRUE(refused.out.isEmpty()) << refused.out.toStdString();
    EXPECT_EQ(sim.counters().commands[Cmd::BeginFirmwareUpgrade], 0);

    const CliText forced = RunCli({"--port", sim.slavePath(), "upgrade", path, "--yes"});
    ASSERT_EQ(forced.exitCode, 0) << forced.err.toStdString();
    EXPECT_EQ(sim.state().firmware, older.bytes());

    // A detector below the image's minimum is refused even with --yes.
    TestImage demanding;
    demanding.minFirmware = 30;
    const CliText tooOld = RunCli({"--port", sim.slavePath(), "upgrade", f.write("d.img", demanding.bytes()), "--yes"});
    EXPECT_EQ(tooOld.exitCode, 1);
    EXPECT_TRUE(tooOld.err.contains(QLatin1String("\nlumaro-cli: LinkResult 133:"))) << tooOld.err.toStdString();
}

#ifndef _WIN32
TEST(CliFirmware, CtrlCCancelsAfterTheBlockInFlight)
{
    Files f;
    const QByteArray img = TestImage{}.bytes();
    const QString path = f.write("new.img", img);
    SimDetector sim(UnpacedSim());
    SimFaults slow;
    slow.commandDelayMs[Cmd::WriteData] = 4;  // about a second for the whole image
    sim.setFaults(slow);

    EnsureApp();
    QProcess p;
    p.start(QStringLiteral(LUMARO_CLI_PATH), {"--port", sim.slavePath(), "upgrade", path});
    ASSERT_TRUE(p.waitForStarted());
    p.closeWriteChannel();
    // The first progress line (32 blocks) shows the transfer is under way.
    QString progress;
    p.setReadChannel(QProcess::StandardError);
    while (!progress.contains(QLatin1String("32/256 blocks")) && p.state() == QProcess::Running) {
        p.waitForReadyRead(10000);
        progress += QString::fromUtf8(p.readAllStandardError());
    }
    ASSERT_TRUE(progress.contains(QLatin1String("32/256 blocks"))) << progress.toStdString();
    ASSERT_EQ(::kill(pid_t(p.processId()), SIGINT), 0);
    CliText r = Finish(p);
    r.err.prepend(progress);

    EXPECT_EQ(r.exitCode, 130) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(QLatin1String("\nlumaro-cli: LinkResult 134: the operation was cancelled\n"))) << r.err.toStdString();
    const SimCounters c = sim.counters();
    EXPECT_EQ(c.commands[Cmd::EndFirmwareUpgrade], 0);
    EXPECT_LT(c.firmwareBlocks, 256);
    EXPECT_GE(c.firmwareBlocks, 32);
    // The port was closed cleanly: the detector got its sign-off.
    EXPECT_EQ(c.signOffs, 2);  // the check's connection and the transfer's

    // Run again: it completes.
    sim.setFaults({});
    const CliText again = RunCli({"--port", sim.slavePath(), "upgrade", path});
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_EQ(sim.state().firmware, img);
}
#endif

TEST(CliFirmware, ProgressTextShowsBlocksBytesRateAndTimeLeft)
{
    EXPECT_EQ(UpgradeProgressText(12288, 32768, 3.0, false),
              QStringLiteral("96/256 blocks  12288/32768 bytes  4.0 KiB/s  0:05 left"));
    EXPECT_EQ(UpgradeProgressText(0, 32768, 0.0, false),
              QStringLiteral("0/256 blocks  0/32768 bytes  0.0 KiB/s  -:-- left"));
    const QString bar = UpgradeProgressText(16384, 32768, 100.0, true);
    EXPECT_TRUE(bar.startsWith(QStringLiteral("[###############...............]  128/256 blocks")))
        << bar.toStdString();
    EXPECT_TRUE(bar.endsWith(QStringLiteral("1:40 left")));
    EXPECT_TRUE(UpgradeProgressText(32768, 32768, 8.0, true).startsWith(QStringLiteral("[") + QString(30, '#') + "]"));
}

}  // namespace
