// POSIX side of the file writer's platform layer: descriptors, fsync, rename.
#if !defined(_WIN32)

#include "FilePlatform.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FilePlatform {

namespace {

ErrorKind KindOf(int error)
{
    switch (error) {
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return ErrorKind::NoSpace;
    case EACCES:
    case EPERM:
        return ErrorKind::PermissionDenied;
    case EROFS:
        return ErrorKind::ReadOnly;
    case ENOENT:
    case ENOTDIR:
        return ErrorKind::NotFound;
    case EISDIR:
        return ErrorKind::NotRegular;
    default:
        return ErrorKind::Other;
    }
}

[[noreturn]] void Throw(int error, const QString& path)
{
    throw FileError(KindOf(error), error, QString::fromLocal8Bit(std::strerror(error)), path);
}

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

int Descriptor(Handle handle) { return static_cast<int>(handle); }

bool IsStream(mode_t mode) { return S_ISFIFO(mode) || S_ISCHR(mode) || S_ISBLK(mode); }

// open(), tried again when a signal interrupted it.
int Open(const QString& path, int flags, mode_t mode = 0)
{
    int fd = -1;
    do {
        fd = ::open(Native(path).constData(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// A write into a pipe whose reader has gone raises SIGPIPE, which would end
// the program. The signal is held back in this thread while the write runs,
// and one that the write raised is taken out before it is let through again,
// so that the failure arrives as EPIPE only.
class BrokenPipeHeld {
public:
    BrokenPipeHeld()
    {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        sigset_t pending;
        sigemptyset(&pending);
        sigpending(&pending);
        m_wasPending = sigismember(&pending, SIGPIPE) == 1;
        m_held = pthread_sigmask(SIG_BLOCK, &m_pipe, &m_previous) == 0;
    }
    ~BrokenPipeHeld()
    {
        if (!m_held)
            return;
        if (m_raised && !m_wasPending) {
            const timespec none{0, 0};
            while (sigtimedwait(&m_pipe, nullptr, &none) < 0 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    }
    BrokenPipeHeld(const BrokenPipeHeld&) = delete;
    BrokenPipeHeld& operator=(const BrokenPipeHeld&) = delete;
    void noteBrokenPipe() { m_raised = true; }

private:
    sigset_t m_pipe;
    sigset_t m_previous;
    bool m_wasPending = false;
    bool m_held = false;
    bool m_raised = false;
};

}  // namespace

PathType TypeOf(const QString& path)
{
    struct stat st {};
    if (::stat(Native(path).constData(), &st) != 0)
        return PathType::Missing;  // creating the file then gives the system's reason
    if (S_ISREG(st.st_mode))
        return PathType::Regular;
    if (IsStream(st.st_mode))
        return PathType::Stream;
    if (S_ISDIR(st.st_mode))
        return PathType::Folder;
    return PathType::Other;
}

Handle CreateNew(const QString& path, const QString& rightsOf)
{
    // 0666 less the umask: the rights a new file gets.
    const int fd = Open(path, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0) {
        if (errno == EEXIST)
            return kNoHandle;
        Throw(errno, path);
    }
    struct stat st {};
    if (::stat(Native(rightsOf).constData(), &st) == 0 && S_ISREG(st.st_mode))
        (void)::fchmod(fd, st.st_mode & 07777);
    return fd;
}

Handle OpenStream(const QString& path)
{
    const int fd = Open(path, O_WRONLY | O_NOCTTY);
    if (fd < 0)
        Throw(errno, path);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !IsStream(st.st_mode)) {
        ::close(fd);
        throw FileError(ErrorKind::NotRegular, 0, QStringLiteral("no longer a FIFO or a device"), path);
    }
    return fd;
}

Handle OpenForAppend(const QString& path, qint64& size)
{
    // Without waiting: a FIFO put in the file's place has no reader to wait for.
    const int fd = Open(path, O_WRONLY | O_APPEND | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT)
            return kNoHandle;
        Throw(errno, path);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw FileError(ErrorKind::NotRegular, 0, QStringLiteral("not a regular file"), path);
    }
    size = st.st_size;
    return fd;
}

Handle StandardOutput() { return STDOUT_FILENO; }

void WriteAll(Handle handle, const char* data, qint64 size, const QString& path)
{
    BrokenPipeHeld held;
    while (size > 0) {
        const ssize_t n = ::write(Descriptor(handle), data, static_cast<size_t>(size));
        if (n < 0) {
            const int error = errno;
            if (error == EINTR)
                continue;
            if (error == EPIPE)
                held.noteBrokenPipe();
            Throw(error, path);
        }
        if (n == 0)
            Throw(EIO, path);
        data += n;
        size -= n;
    }
}

void Sync(Handle handle, const QString& path)
{
    int r = 0;
    do {
        r = ::fsync(Descriptor(handle));
    } while (r != 0 && errno == EINTR);
    if (r != 0)
        Throw(errno, path);
}

bool Truncate(Handle handle, qint64 size) { return ::ftruncate(Descriptor(handle), static_cast<off_t>(size)) == 0; }

void Close(Handle handle, const QString& path)
{
    // An interrupted close has closed the descriptor all the same (Linux);
    // it is not tried again.
    if (::close(Descriptor(handle)) != 0 && errno != EINTR)
        Throw(errno, path);
}

void CloseQuietly(Handle handle) { (void)::close(Descriptor(handle)); }

void Replace(const QString& from, const QString& to)
{
    if (::rename(Native(from).constData(), Native(to).constData()) != 0)
        Throw(errno, to);
    // The folder's new entry to the medium as well. The file is in place
    // whatever this gives: a file system that cannot sync a folder is no
    // failure of the write.
    const int dir = Open(QFileInfo(to).absolutePath(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
}

void RemoveQuietly(const QString& path) { (void)::unlink(Native(path).constData()); }

}  // namespace FilePlatform

#endif
