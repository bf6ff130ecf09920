/*
 * Checks WriteFileAtomically in a fresh temporary folder per test: a success leaves the whole
 * content under the final name, while a failure throws FileError and leaves no stray file.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "FileWriter.h"

TEST(WriteFileAtomically, WritesTheWholeFileUnderItsName)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("log.csv");
    WriteFileAtomically(path, "a,b\r\n");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("a,b\r\n"));
    // A count of 1 means no temporary file remains beside the result.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

TEST(WriteFileAtomically, AFailureNamesThePathAndKeepsNoFile)
{
    QTemporaryDir dir;
    // The folder "missing" is not created first, so the write has nowhere to go and must report
    // NotFound.
    const QString path = dir.filePath("missing/log.csv");
    try {
        WriteFileAtomically(path, "x");
        FAIL() << "no error";
    } catch (const FileError& e) {
        EXPECT_EQ(e.domain(), ErrorDomain::File);
        EXPECT_EQ(e.where(), path);
        EXPECT_FALSE(e.message().isEmpty());
        EXPECT_EQ(e.kind(), ErrorKind::NotFound);
    }
    EXPECT_FALSE(QFile::exists(path));
}

TEST(WriteFileAtomically, AFailedWriteKeepsTheOlderFile)
{
    // A folder standing where the temporary file's rename must land makes
    // the commit fail after the data was written.
    QTemporaryDir dir;
    const QString path = dir.filePath("log.csv");
    ASSERT_TRUE(QDir(dir.path()).mkdir("log.csv"));
    EXPECT_THROW(WriteFileAtomically(path, "new"), FileError);
    EXPECT_TRUE(QFileInfo(path).isDir());
    // QDir::Files leaves out the folder log.csv itself, so 0 is the right count.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 0) << "no temporary file left behind";
}
