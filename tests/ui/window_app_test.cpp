// The lumaro program itself: started with its built-in simulated detector in
// a prepared run folder, it reads the detector and saves a picture of its
// window.
#include <gtest/gtest.h>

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

TEST(WindowAppTest, SimulatedStartReadsTheDetectorAndShowsTheWindow)
{
    int argc = 1;
    char arg0[] = "window_app_test";
    char* argv[] = {arg0, nullptr};
    QCoreApplication app(argc, argv);
    if (!QFileInfo::exists(ProgramPath()))
        GTEST_SKIP() << "lumaro is not built";

    QTemporaryDir run;
    QTemporaryDir lockFolder;  // its own guard, apart from a lumaro the user runs
    ASSERT_TRUE(QDir(run.path()).mkpath(QStringLiteral("Language")));
    for (const QFileInfo& f : QDir(SourceDir() + QStringLiteral("/lang/Language")).entryInfoList(QDir::Files))
        ASSERT_TRUE(QFile::copy(f.filePath(), run.filePath(QStringLiteral("Language/") + f.fileName())));

    QProcess lumaro;
    lumaro.setWorkingDirectory(run.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TMPDIR"), lockFolder.path());
    lumaro.setProcessEnvironment(env);
    const QString picture = run.filePath(QStringLiteral("window.png"));
    lumaro.start(ProgramPath(), {QStringLiteral("--simulate"), QStringLiteral("--screenshot"), picture});
    ASSERT_TRUE(lumaro.waitForFinished(60000)) << lumaro.readAllStandardError().toStdString();
    EXPECT_EQ(lumaro.exitCode(), 0) << lumaro.readAllStandardError().toStdString();

    const QImage image(picture);
    ASSERT_FALSE(image.isNull());
    EXPECT_GE(image.width(), 520);
    // The status line at the bottom is lime after a successful Read Device.
    const QColor status = image.pixelColor(image.width() / 4, image.height() - 8);
    EXPECT_EQ(status, QColor(0, 255, 0));
    // The window placement was written when it closed.
    EXPECT_TRUE(QFileInfo::exists(run.filePath(QStringLiteral("LUMARO.INI"))));
}

}  // namespace
