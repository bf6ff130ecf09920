#pragma once
// A full disk for lumaro-cli: a shell script runs with a small tmpfs mounted
// in a mount namespace of its own, as root with "unshare -m", otherwise with
// "unshare -r -m" (a user namespace), so that the tmpfs vanishes with the
// script and never shows outside it.
#include <unistd.h>

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include "CliProcess.h"
#include "FileTargets.h"

// Runs a shell script with a 64 KiB tmpfs mounted at $DISK in a mount
// namespace of its own; $OUT is a folder outside it where the script leaves
// what the test looks at (a listing, a copy of a file). The script's own
// standard output and error are collected.
class TmpfsScript {
public:
    TmpfsScript()
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("disk"));
        QDir(m_dir.path()).mkpath(QStringLiteral("out"));
        // Root mounts in a mount namespace alone; anyone else maps itself to
        // root in a user namespace first.
        m_prefix = ::geteuid() == 0 ? QStringList{QStringLiteral("-m")}
                                    : QStringList{QStringLiteral("-r"), QStringLiteral("-m")};
        const CliResult probe = run(QStringLiteral("true"));
        if (probe.exitCode != 0) {
            m_reason = QStringLiteral("no mount namespace with a tmpfs can be made here (unshare %1: %2)")
                           .arg(m_prefix.join(QLatin1Char(' ')), QString::fromLocal8Bit(probe.err.trimmed()));
            m_prefix.clear();
        }
    }

    bool usable() const { return !m_prefix.isEmpty(); }
    const QString& skipReason() const { return m_reason; }
    // $DISK as the script sees it (outside the script an empty folder).
    QString disk() const { return m_dir.filePath(QStringLiteral("disk")); }
    // A file in $OUT, seen from the test.
    QString out(const QString& name) const { return m_dir.filePath(QStringLiteral("out/") + name); }

    // extra: more variables for the script. workingDir: where it runs.
    CliResult run(const QString& script, const QProcessEnvironment& extra = {}, const QString& workingDir = {},
                  int timeoutMs = 60000) const
    {
        EnsureApp();
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(extra);
        env.insert(QStringLiteral("DISK"), m_dir.filePath(QStringLiteral("disk")));
        env.insert(QStringLiteral("OUT"), m_dir.filePath(QStringLiteral("out")));
        p.setProcessEnvironment(env);
        if (!workingDir.isEmpty())
            p.setWorkingDirectory(workingDir);
        const QString mountFirst =
            QStringLiteral("mount -t tmpfs -o size=%1k tmpfs \"$DISK\" || exit 97\n").arg(kSmallTmpfsKiB);
        p.start(QStringLiteral("unshare"),
                QStringList(m_prefix) << QStringLiteral("sh") << QStringLiteral("-c") << mountFirst + script);
        if (!p.waitForStarted())
            return {};
        return FinishCliProcess(p, timeoutMs);
    }

private:
    QTemporaryDir m_dir;
    QStringList m_prefix;
    QString m_reason;
};
