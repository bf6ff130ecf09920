// The one file writer on real targets: a full tmpfs, a FIFO with a reader,
// device nodes, a folder or a link in the way.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include <QFile>
#include <QTemporaryDir>

#include "FileTargets.h"
#include "FileWriter.h"
#include "GoldenLogs.h"
#include "ProfileFile.h"

namespace {

// Larger than a page, so that it cannot slip into a page already held.
QByteArray NewContent() { return QByteArray(20000, 'n'); }

// Runs write and expects a FileError that names path as the caller gave it, not a temporary file
// beside it. A code of 0 leaves the system's error number unchecked, for cases where only the kind
// matters. Any other exception passes through and fails the test.
void ExpectFailure(const std::function<void()>& write, const QString& path, ErrorKind kind, int code = 0)
{
    try {
        write();
        ADD_FAILURE() << "no FileError for " << path.toStdString();
    } catch (const FileError& e) {
        EXPECT_EQ(e.where(), path);
        EXPECT_EQ(e.kind(), kind) << e.what();
        EXPECT_FALSE(e.message().isEmpty());
        if (code != 0) {
            EXPECT_EQ(e.systemCode(), code) << e.what();
        }
    }
}

TEST(FileWriter, AFullDiskKeepsTheOlderFileAndLeavesNoTemporaryFile)
{
    struct Case {
        const char* what;
        bool older;
    };
    for (const Case c : {Case{"an older file of that name", true}, Case{"no file of that name yet", false}}) {
        SCOPED_TRACE(c.what);
        SmallTmpfs disk;
        if (!disk.mounted())
            GTEST_SKIP() << disk.skipReason().toStdString();
        const QString path = disk.filePath(QStringLiteral("log.csv"));
        // The older file has to be written before Fill(), which leaves no room for it.
        if (c.older)
            WriteWholeFile(path, "older\r\n");
        disk.Fill();

        ExpectFailure([&] { WriteFileAtomically(path, NewContent()); }, path, ErrorKind::NoSpace, ENOSPC);
        if (c.older) {
            EXPECT_EQ(ReadAll(path), QByteArray("older\r\n"));
            // The names in the folder are compared whole, so a temporary file left after the
            // failure would show up as an extra entry; "fill" is the file that takes up the space.
            EXPECT_EQ(Listing(disk.path()), "fill log.csv");
        } else {
            EXPECT_EQ(Listing(disk.path()), "fill");
        }
    }
}

TEST(FileWriter, TargetsThatCannotTakeTheFile)
{
    QTemporaryDir dir;
    // Writes to the full device fail with ENOSPC, so NoSpace can be had without a mounted disk.
    const QString full = DeviceNode(dir.path(), "full");
    QDir(dir.path()).mkdir(QStringLiteral("folder"));
    struct Case {
        const char* what;
        QString path;
        ErrorKind kind;
    };
    const Case cases[] = {
        {"a device that is full", full, ErrorKind::NoSpace},
        {"a folder of that name", dir.filePath(QStringLiteral("folder")), ErrorKind::NotRegular},
        {"no such folder", dir.filePath(QStringLiteral("missing/log.csv")), ErrorKind::NotFound},
    };
    const std::string before = Listing(dir.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectFailure([&] { WriteFileAtomically(c.path, NewContent()); }, c.path, c.kind);
    }
    EXPECT_TRUE(IsCharacterDevice(full)) << "the device is written into, never replaced";
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("folder"))).isDir());
    EXPECT_EQ(Listing(dir.path()), before) << "no temporary file left behind";
}

TEST(FileWriter, FifosAndDevicesAreWrittenIntoNeverReplaced)
{
    QTemporaryDir dir;
    // Opening a FIFO for writing waits for a reader, so the reader is set up before the write and
    // finish() collects the bytes after it.
    FifoReader fifo(dir.filePath(QStringLiteral("pipe")));
    ASSERT_TRUE(fifo.made());
    WriteFileAtomically(fifo.path(), NewContent());
    EXPECT_EQ(fifo.finish(), NewContent());
    EXPECT_TRUE(IsFifo(fifo.path()));

    const QString null = DeviceNode(dir.path(), "null");
    WriteFileAtomically(null, NewContent());
    EXPECT_TRUE(IsCharacterDevice(null));
    // The node made here (root), or the system's own.
    EXPECT_EQ(Listing(dir.path()), null.startsWith(dir.path()) ? "null pipe" : "pipe") << "no temporary file beside them";
}

// A FIFO whose reader has gone: a failure with the system's reason, not a
// signal that ends the program.
TEST(FileWriter, AReaderThatLeavesIsAFailure)
{
    QTemporaryDir dir;
    FifoReader fifo(dir.filePath(QStringLiteral("pipe")), /*closeAtOnce=*/true);
    ASSERT_TRUE(fifo.made());
    // One megabyte is more than a pipe holds by default, 64 KiB on Linux. A short text could
    // disappear into the pipe's buffer and count as written although nobody reads it.
    ExpectFailure([&] { WriteFileAtomically(fifo.path(), QByteArray(1 << 20, 'x')); }, fifo.path(), ErrorKind::Other,
                  EPIPE);
    EXPECT_TRUE(IsFifo(fifo.path()));
}

TEST(FileWriter, ALinkStaysAndTheFileItNamesIsReplacedWithItsRights)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("target.csv"));
    const QString link = dir.filePath(QStringLiteral("link.csv"));
    WriteWholeFile(target, "older\r\n");
    // 0640 differs from the 0644 a new file gets under the usual umask of 022 and from the 0600 of
    // mkstemp, so the rights can only match below if they were carried over.
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
    ASSERT_TRUE(QFile::link(target, link));

    // Writing by way of the link must follow it: a rename onto link.csv itself would turn the link
    // into a plain file and leave target.csv with the old content.
    WriteFileAtomically(link, NewContent());
    EXPECT_TRUE(QFileInfo(link).isSymbolicLink());
    EXPECT_EQ(ReadAll(target), NewContent());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(Listing(dir.path()), "link.csv target.csv");
}

TEST(FileWriter, SettingsOnAFullDiskStayAsTheyWere)
{
    SmallTmpfs disk;
    if (!disk.mounted())
        GTEST_SKIP() << disk.skipReason().toStdString();
    const QString ini = disk.filePath(QStringLiteral("LUMARO.INI"));
    WriteWholeFile(ini, "[FOLDER]\r\nDATA=C:\\\r\n");
    disk.Fill();
    QString error;
    // WriteProfileString reports by its return value and the error text, where WriteFileAtomically
    // throws. The text has to hold both the path and the system's reason for ENOSPC.
    EXPECT_FALSE(WriteProfileString(ini, QStringLiteral("FOLDER"), QStringLiteral("DATA"), QStringLiteral("D:\\logs"), &error));
    EXPECT_TRUE(error.contains(ini)) << error.toStdString();
    EXPECT_TRUE(error.contains(QString::fromLocal8Bit(std::strerror(ENOSPC)))) << error.toStdString();
    EXPECT_EQ(ReadAll(ini), QByteArray("[FOLDER]\r\nDATA=C:\\\r\n"));
    EXPECT_EQ(Listing(disk.path()), "LUMARO.INI fill");
}

}  // namespace
