/*
 * Picks the folder the window works in and fills it with the shipped language files.
 * ChooseWorkingFolder only looks; PrepareWorkingFolder creates and copies, and can be run again on
 * a folder it has already prepared.
 */
#include "WorkingFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "ProfileFile.h"

namespace {

const QString kLanguage = QStringLiteral("Language");

bool HoldsLanguageFolder(const QString& folder)
{
    QString path = folder;
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return QFileInfo(FindPathIgnoringCase(path, kLanguage)).isDir();
}

}  // namespace

QString ChooseWorkingFolder(const QString& current, const QString& shippedData, const QString& perUser)
{
    // An empty shippedData is ruled out before HoldsLanguageFolder sees it, which would turn it
    // into "/" and search the root.
    if (HoldsLanguageFolder(current) || shippedData.isEmpty() || !HoldsLanguageFolder(shippedData) ||
        perUser.isEmpty())
        return current;
    return perUser;
}

bool PrepareWorkingFolder(const QString& folder, const QString& shippedData, QString* error)
{
    const QDir target(folder);
    if (!QDir().mkpath(target.filePath(kLanguage)) || !QFileInfo(target.filePath(kLanguage)).isDir()) {
        *error = QStringLiteral("%1 cannot be made").arg(QDir::toNativeSeparators(target.filePath(kLanguage)));
        return false;
    }
    const QDir shipped(QDir(shippedData).filePath(kLanguage));
    for (const QFileInfo& source : shipped.entryInfoList(QDir::Files)) {
        const QString copy = target.filePath(kLanguage + QLatin1Char('/') + source.fileName());
        const QFileInfo existing(copy);
        // An edited copy has a later time than its source and is kept, until a still newer shipped
        // file replaces it.
        if (existing.exists() && existing.lastModified() >= source.lastModified())
            continue;
        // QFile::copy does not overwrite, so the old copy goes first; if it cannot be removed, the
        // copy fails and is reported.
        QFile::remove(copy);
        if (!QFile::copy(source.filePath(), copy)) {
            *error = QStringLiteral("%1 cannot be copied to %2")
                         .arg(QDir::toNativeSeparators(source.filePath()), QDir::toNativeSeparators(copy));
            return false;
        }
        // The copy takes over the permissions of its source, which may be read-only.
        QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    return true;
}
