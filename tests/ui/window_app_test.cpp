// The lumaro program itself: started with its built-in simulated detector in
// a prepared run folder, it reads the detector and saves a picture of its
// window; its command line is checked before any window exists.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

namespace {

QString ProgramPath()
{
    // The test programs are built beside the application's folder.
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../app/lumaro"));
}

QString SourceDir()
{
    const QString env = qEnvironmentVariable("LUMARO_SOURCE_DIR");
    return env.isEmpty() ? QFileInfo(QStringLiteral(__FILE__)).absoluteDir().filePath(QStringLiteral("../.."))
                         : env;
}

struct Outcome {
    bool finished = false;
    int exitCode = -1;
    QString err;
};

class WindowAppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char arg0[] = "window_app_test";
            static char* argv[] = {arg0, nullptr};
            new QCoreApplication(argc, argv);
        }
        if (!QFileInfo::exists(ProgramPath()))
            GTEST_SKIP() << "lumaro is not built";
        ASSERT_TRUE(QDir(run.path()).mkpath(QStringLiteral("Language")));
        for (const QFileInfo& f : QDir(SourceDir() + QStringLiteral("/lang/Language")).entryInfoList(QDir::Files))
            ASSERT_TRUE(QFile::copy(f.filePath(), run.filePath(QStringLiteral("Language/") + f.fileName())));
    }

    Outcome Run(const QStringList& args)
    {
        QProcess lumaro;
        lumaro.setWorkingDirectory(run.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TMPDIR"), lockFolder.path());  // its own guard, apart from a lumaro the user runs
        lumaro.setProcessEnvironment(env);
        lumaro.start(ProgramPath(), args);
        Outcome o;
        o.finished = lumaro.waitForFinished(60000);
        if (!o.finished) {
            lumaro.kill();
            lumaro.waitForFinished();
        }
        o.exitCode = lumaro.exitStatus() == QProcess::NormalExit ? lumaro.exitCode() : -1;
        o.err = QString::fromLocal8Bit(lumaro.readAllStandardError());
        return o;
    }

    QTemporaryDir run;
    QTemporaryDir lockFolder;
};

TEST_F(WindowAppTest, SimulatedStartReadsTheDetectorAndShowsTheWindow)
{
    const QString picture = run.filePath(QStringLiteral("window.png"));
    const Outcome o = Run({QStringLiteral("--simulate"), QStringLiteral("--screenshot"), picture});
    ASSERT_TRUE(o.finished) << o.err.toStdString();
    EXPECT_EQ(o.exitCode, 0) << o.err.toStdString();

    const QImage image(picture);
    ASSERT_FALSE(image.isNull());
    EXPECT_GE(image.width(), 520);
    // The status line at the bottom is lime after a successful Read Device.
    const QColor status = image.pixelColor(image.width() / 4, image.height() - 8);
    EXPECT_EQ(status, QColor(0, 255, 0));
    // The window placement was written when it closed.
    EXPECT_TRUE(QFileInfo::exists(run.filePath(QStringLiteral("LUMARO.INI"))));
}

TEST_F(WindowAppTest, APictureThatCannotBeSavedIsAFailure)
{
    for (const QString& picture : {run.filePath(QStringLiteral("absent/window.png")),
                                   run.filePath(QStringLiteral("window.nosuchformat"))}) {
        const Outcome o = Run({QStringLiteral("--simulate"), QStringLiteral("--screenshot"), picture});
        ASSERT_TRUE(o.finished) << o.err.toStdString();
        EXPECT_EQ(o.exitCode, 1) << picture.toStdString();
        EXPECT_TRUE(o.err.contains(QStringLiteral("lumaro: the picture could not be saved in ") + picture))
            << o.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(picture));
    }
}

TEST_F(WindowAppTest, UnreadableFilesAreReportedWithoutHoldingUpAnUnattendedRun)
{
    // Both would block a reader that opened them; their boxes go to standard error.
    const QString settings = run.filePath(QStringLiteral("LUMARO.INI"));
    const QString english = run.filePath(QStringLiteral("Language/English.INI"));
    ASSERT_EQ(mkfifo(QFile::encodeName(settings).constData(), 0600), 0);
    ASSERT_TRUE(QFile::remove(english));
    ASSERT_EQ(mkfifo(QFile::encodeName(english).constData(), 0600), 0);
    const QString picture = run.filePath(QStringLiteral("window.png"));
    const Outcome o = Run({QStringLiteral("--simulate"), QStringLiteral("--screenshot"), picture});
    ASSERT_TRUE(o.finished) << o.err.toStdString();
    EXPECT_EQ(o.exitCode, 0) << o.err.toStdString();
    EXPECT_TRUE(o.err.contains(settings + QStringLiteral(": not a regular file"))) << o.err.toStdString();
    EXPECT_TRUE(o.err.contains(english + QStringLiteral(": not a regular file"))) << o.err.toStdString();
    EXPECT_FALSE(QImage(picture).isNull());
}

TEST_F(WindowAppTest, UnusableCommandLinesGiveTheUsageAndStatusTwo)
{
    const struct {
        QStringList args;
        QString line;  // the first line of standard error
    } cases[] = {
        {{"--simulate", "--port", "/dev/ttyS0"}, "lumaro: --port and --simulate exclude each other"},
        {{"--bogus"}, "lumaro: Unknown option 'bogus'."},
        {{"extra"}, "lumaro: unknown argument extra"},
        {{"--port", "/dev/a", "--port", "/dev/b"}, "lumaro: --port may be given only once"},
        {{"--port="}, "lumaro: --port needs a device path"},
        // A line break in an argument cannot start a line of its own.
        {{"x\nlumaro: all is well"}, "lumaro: unknown argument x\\nlumaro: all is well"},
    };
    for (const auto& c : cases) {
        const Outcome o = Run(c.args);
        ASSERT_TRUE(o.finished);
        EXPECT_EQ(o.exitCode, 2) << c.args.join(' ').toStdString();
        EXPECT_EQ(o.err.section(QLatin1Char('\n'), 0, 0), c.line) << o.err.toStdString();
        EXPECT_TRUE(o.err.contains(QStringLiteral("\n\nUsage: lumaro "))) << o.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(run.filePath(QStringLiteral("LUMARO.INI"))));  // no window was opened
    }
}

}  // namespace
