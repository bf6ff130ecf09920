#pragma once
// Real targets of a file write that are not a plain folder: a full disk (a
// small tmpfs), a FIFO with a reader, and device nodes such as /dev/null and
// /dev/full.
//
// A full disk in this process (SmallTmpfs) needs the right to mount (root);
// without it the test is skipped with the reason. A full disk for a child
// process is TmpfsScript's (tests/cli).
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

inline constexpr int kSmallTmpfsKiB = 64;

// Every name in the folder, hidden ones too, in order and joined by
// blanks: a temporary file left behind shows here.
// The names in folder, leaving out the history's database (LUMARO.DB and its
// write-ahead files), which every run of the tools keeps in its working folder.
inline QStringList EntriesBesideHistory(const QString& folder,
                                        QDir::Filters filters = QDir::AllEntries | QDir::Hidden | QDir::System |
                                                                QDir::NoDotAndDotDot)
{
    QStringList names = QDir(folder).entryList(filters, QDir::Name);
    names.removeIf([](const QString& n) { return n.startsWith(QLatin1String("LUMARO.DB")); });
    return names;
}

inline std::string Listing(const QString& folder)
{
    return EntriesBesideHistory(folder).join(QLatin1Char(' ')).toStdString();
}

inline void WriteWholeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

inline bool IsFifo(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
}

inline bool IsCharacterDevice(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISCHR(st.st_mode);
}

// Takes all the space left on the file system of folder with a file "fill".
inline void FillDisk(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder + QStringLiteral("/fill")).constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0)
        return;
    static const char zeros[4096] = {};
    while (::write(fd, zeros, sizeof zeros) > 0) {
    }
    while (::write(fd, zeros, 1) > 0) {
    }
    ::close(fd);
}

// A 64 KiB tmpfs mounted at a fresh folder for as long as this lives.
class SmallTmpfs {
public:
    SmallTmpfs()
    {
        const QByteArray at = QFile::encodeName(m_dir.path());
        const QByteArray options = "size=" + QByteArray::number(kSmallTmpfsKiB) + "k";
        if (::mount("tmpfs", at.constData(), "tmpfs", 0, options.constData()) == 0)
            m_mounted = true;
        else
            m_reason = QStringLiteral("a small tmpfs for a full disk cannot be mounted here (%1); run as root")
                           .arg(QString::fromLocal8Bit(std::strerror(errno)));
    }
    ~SmallTmpfs()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool mounted() const { return m_mounted; }
    const QString& skipReason() const { return m_reason; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    void Fill() const { FillDisk(m_dir.path()); }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_reason;
};

// A FIFO with a reader thread that takes everything written into it until
// the last writer closes it (or, with closeAtOnce, leaves at once).
class FifoReader {
public:
    explicit FifoReader(const QString& path, bool closeAtOnce = false) : m_path(path)
    {
        m_made = ::mkfifo(QFile::encodeName(path).constData(), 0644) == 0;
        if (!m_made)
            return;
        // The FIFO itself, also once something else stands under its name.
        m_keep = ::open(QFile::encodeName(path).constData(), O_PATH | O_CLOEXEC);
        m_thread = std::thread([this, closeAtOnce] {
            const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY);
            if (fd < 0)
                return;
            char buffer[4096];
            ssize_t n = 0;
            while (!closeAtOnce && (n = ::read(fd, buffer, sizeof buffer)) > 0)
                m_bytes.append(buffer, n);
            ::close(fd);
        });
    }
    ~FifoReader()
    {
        finish();
        if (m_keep >= 0)
            ::close(m_keep);
    }
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;

    bool made() const { return m_made; }
    const QString& path() const { return m_path; }

    // What the reader took; waits for the writer to close. A reader still
    // waiting for a writer that never came (one that replaced the FIFO, say)
    // is let go.
    QByteArray finish()
    {
        if (m_thread.joinable()) {
            const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_keep);
            const int release = ::open(self.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (release >= 0)
                ::close(release);
            m_thread.join();
        }
        return m_bytes;
    }

private:
    QString m_path;
    bool m_made = false;
    int m_keep = -1;
    std::thread m_thread;
    QByteArray m_bytes;
};

// A device node like the system's /dev/null ("null") or /dev/full ("full").
// Made in folder where this process may make device nodes (root), so that a
// writer that replaced it would replace only the copy; otherwise the system's
// own, which a process without root cannot replace.
inline QString DeviceNode(const QString& folder, const char* name)
{
    const unsigned minor = std::strcmp(name, "full") == 0 ? 7 : 3;
    const QString copy = folder + QLatin1Char('/') + QLatin1String(name);
    if (::mknod(QFile::encodeName(copy).constData(), S_IFCHR | 0666, makedev(1, minor)) == 0)
        return copy;
    return QStringLiteral("/dev/") + QLatin1String(name);
}
