// scripts/run.sh, the start of `make run`, with stand-ins for the two
// executables: what the window is started with and where.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

void WriteScript(const QString& path, const QByteArray& body)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n" + body);
    f.close();
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

class RunScriptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "run_script_test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        ASSERT_TRUE(dir.isValid());
        // The window stand-in records its arguments and its working folder.
        WriteScript(dir.filePath("build/app/lumaro"),
                    "for a; do printf '%s\\n' \"$a\"; done > \"" + dir.filePath("args").toUtf8() + "\"\npwd > \"" +
                        dir.filePath("cwd").toUtf8() + "\"\n");
    }
    // A sysfs with one USB serial node of a bridge: a CP210x's vendor, or
    // another maker's.
    void Bridge(bool attached)
    {
        const QString usb = dir.filePath("sys/devices/usb1/1-1");
        QDir().mkpath(usb + "/1-1:1.0/ttyUSB0");
        QFile vendor(usb + "/idVendor");
        ASSERT_TRUE(vendor.open(QIODevice::WriteOnly | QIODevice::Truncate));
        vendor.write(attached ? "10c4\n" : "0403\n");
        QDir().mkpath(dir.filePath("sys/class/tty/ttyUSB0"));
        QFile::link(usb + "/1-1:1.0/ttyUSB0", dir.filePath("sys/class/tty/ttyUSB0/device"));
    }
    int Run(const QStringList& extra, bool display = true)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("XVFB"));
        if (display)
            env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":0"));  // no xvfb-run
        env.insert(QStringLiteral("LUMARO_SYSFS"), dir.filePath("sys"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("bash"), QStringList{QStringLiteral(LUMARO_SOURCE_DIR "/scripts/run.sh"),
                                                     dir.filePath("build"), dir.filePath("run")} + extra);
        EXPECT_TRUE(p.waitForFinished(20000));
        err = p.readAllStandardError();
        return p.exitCode();
    }
    QTemporaryDir dir;
    QByteArray err;
};

TEST_F(RunScriptTest, TheWindowGetsOnlyItsOwnArgumentsInTheRunFolder)
{
    struct Case {
        bool bridge;
        QStringList extra;
        QByteArray args;
    };
    const Case cases[] = {
        {false, {}, "--simulate\n"},
        {true, {}, ""},
        {false, {QStringLiteral("--screenshot"), QStringLiteral("x.png")}, "--simulate\n--screenshot\nx.png\n"},
        {false, {QStringLiteral("--port"), QStringLiteral("/dev/ttyS0")}, "--port\n/dev/ttyS0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.toStdString());
        QFile::remove(dir.filePath("args"));
        Bridge(c.bridge);
        EXPECT_EQ(Run(c.extra), 0);
        EXPECT_EQ(ReadAll(dir.filePath("args")), c.args);
        EXPECT_EQ(ReadAll(dir.filePath("cwd")).trimmed(), QDir(dir.filePath("run")).canonicalPath().toUtf8());
        EXPECT_TRUE(QFile::exists(dir.filePath("run/Language/Language.INI")));
    }
}

// Without a display the window is not started: one line says how to get a
// picture instead, and the status is not 0.
TEST_F(RunScriptTest, WithoutADisplayOneLineSaysHowToGetAPicture)
{
    Bridge(false);
    EXPECT_EQ(Run({}, false), 1);
    EXPECT_FALSE(QFile::exists(dir.filePath("args")));
    EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
    EXPECT_TRUE(err.contains("--screenshot") && err.contains("XVFB=1")) << err.toStdString();
}

// The run folder's language files follow the shipped ones after an update,
// and a file changed in the run folder later is kept.
TEST_F(RunScriptTest, AnOlderLanguageCopyIsReplacedAndANewerOneKept)
{
    Bridge(false);
    const QString english = dir.filePath("run/Language/English.INI");
    const QString german = dir.filePath("run/Language/German.INI");
    for (const QString& f : {english, german}) {
        QDir().mkpath(QFileInfo(f).absolutePath());
        QFile out(f);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("[LANGUAGE]\r\nlocal copy\r\n");
    }
    {
        QFile old(english);
        ASSERT_TRUE(old.open(QIODevice::ReadWrite));
        ASSERT_TRUE(old.setFileTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0)), QFileDevice::FileModificationTime));
    }
    EXPECT_EQ(Run({}), 0);
    EXPECT_EQ(ReadAll(english), ReadAll(QStringLiteral(LUMARO_SOURCE_DIR "/lang/Language/English.INI")));
    EXPECT_EQ(ReadAll(german), QByteArray("[LANGUAGE]\r\nlocal copy\r\n"));
}

} // namespace
