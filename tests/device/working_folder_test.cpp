// The window's working folder: the current folder when it holds its own
// Language folder, else (installed) the user's folder, prepared from the
// installation's language files as make run prepares its run folder.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "WorkingFolder.h"

namespace {

// Sets the modification time explicitly because preparing a folder compares file ages. A failed
// assertion leaves this helper but not the calling test, which goes on with the failure recorded.
void Write(const QString& path, const QByteArray& data, const QDateTime& modified)
{
    // QFile does not create missing parent folders.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
    ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
}

QByteArray Read(const QString& path)
{
    // The marker keeps a file that cannot be opened distinct from an empty one.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

struct Folders {
    // Must stay the first member, since the paths below are built from it in declaration order.
    // Its destructor removes the whole tree.
    QTemporaryDir root;
    QString current = root.filePath(QStringLiteral("cwd"));
    QString shipped = root.filePath(QStringLiteral("usr/share/lumaro"));
    QString user = root.filePath(QStringLiteral("home/.local/share/lumaro"));
    // The other two folders are left unmade, so a test decides whether they exist.
    Folders() { QDir().mkpath(current); }
};

}  // namespace

TEST(WorkingFolder, TheCurrentFolderWithItsOwnLanguagesElseTheUsersWhenInstalled)
{
    const QDateTime t = QDateTime::currentDateTime().addDays(-1);
    struct Case {
        const char* name;
        bool currentHasLanguages;
        bool installed;
        bool expectUser;
    };
    // The first case shows that the current folder's own languages win over an installation; the
    // last falls back to the current folder when there is neither.
    for (const Case& c : {Case{"run folder", true, true, false}, Case{"installed, from the menu", false, true, true},
                          Case{"build folder", false, false, false}}) {
        Folders f;
        if (c.currentHasLanguages)
            QDir().mkpath(f.current + QStringLiteral("/language"));  // any case
        if (c.installed)
            Write(f.shipped + QStringLiteral("/Language/Language.INI"), "[LANGUAGE]\r\n", t);
        // The user's folder does not exist yet at this point, so the choice cannot depend on it.
        EXPECT_EQ(ChooseWorkingFolder(f.current, f.shipped, f.user), c.expectUser ? f.user : f.current) << c.name;
    }
}

TEST(WorkingFolder, PreparingCopiesMissingAndOlderFilesAndKeepsChangedCopies)
{
    Folders f;
    const QDateTime old = QDateTime::currentDateTime().addDays(-10);
    Write(f.shipped + QStringLiteral("/Language/English.INI"), "shipped english", old);
    Write(f.shipped + QStringLiteral("/Language/German.INI"), "shipped german", old);
    QString error;
    ASSERT_TRUE(PrepareWorkingFolder(f.user, f.shipped, &error)) << error.toStdString();
    EXPECT_EQ(Read(f.user + QStringLiteral("/Language/English.INI")), "shipped english");
    EXPECT_TRUE(QFileInfo(f.user + QStringLiteral("/Language/German.INI")).isWritable());

    // The user changes one copy; an update ships a newer other file.
    Write(f.user + QStringLiteral("/Language/German.INI"), "my german", QDateTime::currentDateTime());
    // A minute ahead makes this file clearly newer than the copy made moments ago, however coarse
    // the file times are. The German original stays ten days old, older than the user's copy, so
    // that copy survives.
    Write(f.shipped + QStringLiteral("/Language/English.INI"), "updated english", QDateTime::currentDateTime().addSecs(60));
    ASSERT_TRUE(PrepareWorkingFolder(f.user, f.shipped, &error)) << error.toStdString();
    EXPECT_EQ(Read(f.user + QStringLiteral("/Language/English.INI")), "updated english");
    EXPECT_EQ(Read(f.user + QStringLiteral("/Language/German.INI")), "my german");
}

TEST(WorkingFolder, AFolderThatCannotBeMadeIsReported)
{
    Folders f;
    // The file takes the place of the parent of the user's folder, so creating it fails whatever
    // rights the test runs with.
    Write(f.root.filePath(QStringLiteral("home/.local/share")), "a file in the way", QDateTime::currentDateTime());
    QString error;
    EXPECT_FALSE(PrepareWorkingFolder(f.user, f.shipped, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("cannot be made"))) << error.toStdString();
}
