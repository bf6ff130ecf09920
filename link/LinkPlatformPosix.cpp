// POSIX side of the link's platform layer: precise sleeps, the termios
// serial port and the names of the bridge's port nodes. Every system call of the link on POSIX systems is in this file.
#if !defined(_WIN32)

#include "LinkPlatform.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

#include <QFile>

namespace {

using namespace std::chrono;
using LinkPlatform::SleepUntil;

void LowerTimerSlack()
{
#if defined(__linux__)
    // The default slack of 50 us would stretch every short wait; 1 us keeps the
    // 1 ms settles and the wake spacing on time. The setting is per thread.
    thread_local bool done = false;
    if (!done) {
        prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
        done = true;
    }
#endif
}

timespec ToTimespec(nanoseconds ns)
{
    if (ns.count() < 0)
        ns = nanoseconds(0);
    timespec ts;
    ts.tv_sec = static_cast<time_t>(ns.count() / 1000000000);
    ts.tv_nsec = static_cast<long>(ns.count() % 1000000000);
    return ts;
}

speed_t BaudConstant(int baud)
{
    switch (baud) {
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    default: return B0;
    }
}

// The kind of a system error on a port; "no such device" while opening means
// the port is not there, while in use that it went away.
ErrorKind KindOfError(int error, bool opening)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return ErrorKind::NotFound;
    case ENODEV:
    case ENXIO:
        return opening ? ErrorKind::NotFound : ErrorKind::DeviceGone;
    case EACCES:
    case EPERM:
        return ErrorKind::PermissionDenied;
    case EBUSY:
        return ErrorKind::Busy;
    case EIO:
        return ErrorKind::DeviceGone;
    default:
        return ErrorKind::Other;
    }
}

PortError ErrorOf(int error, const QString& deviceName, bool opening)
{
    return PortError(KindOfError(error, opening), error, LinkPlatform::SystemErrorText(error), deviceName);
}

// Serial port over termios. The descriptor is non-blocking: read() returns at
// once with what has arrived, waits happen in ppoll() with a deadline.
class TermiosSerialPort final : public SerialPort {
public:
    ~TermiosSerialPort() override { close(); }

    void open(const QString& deviceName, const LineSettings& settings) override
    {
        close();
        const QByteArray path = QFile::encodeName(deviceName);
        const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            throw ErrorOf(error, deviceName, true);
        }
        // Exclusive use among programs that honour advisory locks, as a COM
        // port is exclusive on Windows.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK)
                throw PortError(ErrorKind::Busy, EBUSY, QStringLiteral("in use by another program"), deviceName);
            throw ErrorOf(error, deviceName, true);
        }
        termios tio;
        if (::tcgetattr(fd, &tio) != 0)
            FailAndClose(fd, deviceName);
        // Raw bytes both ways. Software flow control is switched off because
        // XON/XOFF (0x11, 0x13) are ordinary bytes of this protocol; the
        // hardware handshake (CRTSCTS) stays as the driver has it.
        tio.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
        tio.c_oflag &= ~OPOST;
        tio.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
        tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB);
        switch (settings.dataBits) {
        case 5: tio.c_cflag |= CS5; break;
        case 6: tio.c_cflag |= CS6; break;
        case 7: tio.c_cflag |= CS7; break;
        default: tio.c_cflag |= CS8; break;
        }
        if (settings.parity != LineSettings::Parity::None)
            tio.c_cflag |= PARENB | (settings.parity == LineSettings::Parity::Odd ? PARODD : 0);
        if (settings.stopBits == 2)
            tio.c_cflag |= CSTOPB;
        tio.c_cflag |= CREAD | CLOCAL;
        tio.c_cc[VMIN] = 1;
        tio.c_cc[VTIME] = 0;
        const speed_t speed = BaudConstant(settings.baudRate);
        if (speed == B0) {
            ::close(fd);
            throw PortError(ErrorKind::Other, EINVAL,
                            QStringLiteral("unsupported baud rate %1").arg(settings.baudRate), deviceName);
        }
        ::cfsetispeed(&tio, speed);
        ::cfsetospeed(&tio, speed);
        if (::tcsetattr(fd, TCSANOW, &tio) != 0)
            FailAndClose(fd, deviceName);
        // Bytes that arrived before the port was ours are stale.
        ::tcflush(fd, TCIFLUSH);
        m_fd = fd;
        // Start bit, data bits, parity bit and stop bits of every byte.
        const int bits = 1 + settings.dataBits + (settings.parity == LineSettings::Parity::None ? 0 : 1) +
                         (settings.stopBits == 2 ? 2 : 1);
        m_byteTime = duration<double>(double(bits) / settings.baudRate);
        m_termios = tio;
        m_vmin = 1;
        m_name = deviceName;
    }

    void close() override
    {
        if (m_fd >= 0) {
            ::close(m_fd);  // also releases the lock
            m_fd = -1;
        }
    }

    bool isOpen() const override { return m_fd >= 0; }

    void purgeInput() override
    {
        RequireOpen();
        if (::tcflush(m_fd, TCIFLUSH) != 0)
            Fail();
    }

    int write(const std::uint8_t* data, int count) override
    {
        RequireOpen();
        const auto deadline = SteadyClock::now() + milliseconds(1000);
        int done = 0;
        while (done < count) {
            const ssize_t n = ::write(m_fd, data + done, static_cast<size_t>(count - done));
            if (n > 0) {
                done += static_cast<int>(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                Fail();
            // Output queue full: wait until it drains or the write time-out ends.
            if (!Poll(POLLOUT, deadline))
                return -1;
        }
        return done;
    }

    int read(std::uint8_t* buffer, int max) override
    {
        RequireOpen();
        // The terminal layer hands out at most 64 bytes a call: read until
        // nothing more is waiting, so that a reply already complete is taken
        // whole.
        int total = 0;
        while (total < max) {
            const ssize_t n = ::read(m_fd, buffer + total, static_cast<size_t>(max - total));
            if (n > 0) {
                total += static_cast<int>(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                break;
            if (total > 0)  // the error shows on the next call
                break;
            if (n == 0)  // hang-up: the device went away
                throw PortError(ErrorKind::DeviceGone, EIO, QStringLiteral("the device was disconnected"), m_name);
            Fail();
        }
        return total;
    }

    bool waitReadable(SteadyClock::time_point deadline) override { return waitForBytes(1, deadline); }

    bool waitForBytes(int count, SteadyClock::time_point deadline) override
    {
        RequireOpen();
        // Bytes not yet received cannot all arrive faster than the line
        // carries them. Sleeping through most of that time spares a wake-up
        // per byte; the last kWakeMargin byte times (more than a USB bridge
        // holds back between two transfers) are watched byte by byte, so a
        // reply is still taken as soon as it is complete.
        if (count > kWakeMargin) {
            const auto lineTime = m_byteTime * (count - kWakeMargin);
            SleepUntil(std::min(deadline, SteadyClock::now() + duration_cast<SteadyClock::duration>(lineTime)));
        }
#if defined(__linux__)
        // With VTIME 0, Linux reports a terminal readable only once VMIN bytes
        // are waiting, so a whole reply costs one wake-up. Reads stay
        // non-blocking and still return whatever has arrived.
        const int vmin = std::clamp(count, 1, 255);
        if (vmin != m_vmin) {
            m_termios.c_cc[VMIN] = static_cast<cc_t>(vmin);
            if (::tcsetattr(m_fd, TCSANOW, &m_termios) != 0)
                Fail();
            m_vmin = vmin;
        }
#else
        (void)count;
#endif
        return Poll(POLLIN, deadline);
    }

    QString deviceName() const override { return m_name; }

private:
    [[noreturn]] void Fail() const
    {
        const int error = errno;
        throw ErrorOf(error, m_name, false);
    }

    [[noreturn]] static void FailAndClose(int fd, const QString& deviceName)
    {
        const int error = errno;
        ::close(fd);
        throw ErrorOf(error, deviceName, true);
    }

    void RequireOpen() const
    {
        if (m_fd < 0)
            throw PortError(ErrorKind::Other, EBADF, QStringLiteral("the serial port is not open"), m_name);
    }

    // True when the descriptor is ready (or in error, so that the next call
    // reports it); false when the deadline passed.
    bool Poll(short events, SteadyClock::time_point deadline) const
    {
        LowerTimerSlack();
        for (;;) {
            const auto left = deadline - SteadyClock::now();
            pollfd p{m_fd, events, 0};
            const timespec ts = ToTimespec(duration_cast<nanoseconds>(left));
            const int r = ::ppoll(&p, 1, &ts, nullptr);
            if (r > 0)
                return true;
            if (r == 0) {
                if (SteadyClock::now() >= deadline)
                    return false;
                continue;
            }
            if (errno != EINTR)
                Fail();
        }
    }

    static constexpr int kWakeMargin = 16;

    int m_fd = -1;
    duration<double> m_byteTime{10.0 / 115200.0};
    termios m_termios{};
    int m_vmin = 1;
    QString m_name;
};

}  // namespace

namespace LinkPlatform {

void SleepUntil(SteadyClock::time_point deadline)
{
    LowerTimerSlack();
#if defined(__linux__)
    // steady_clock is CLOCK_MONOTONIC here; sleeping to the absolute deadline
    // keeps wake-ups from drifting by the time spent before the call.
    const timespec ts = ToTimespec(duration_cast<nanoseconds>(deadline.time_since_epoch()));
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
#else
    for (;;) {
        const auto left = deadline - SteadyClock::now();
        if (left <= SteadyClock::duration::zero())
            return;
        const timespec ts = ToTimespec(duration_cast<nanoseconds>(left));
        ::nanosleep(&ts, nullptr);
    }
#endif
}

std::unique_ptr<SerialPort> CreateNativeSerialPort()
{
    return std::make_unique<TermiosSerialPort>();
}

QString SystemErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString BridgeDeviceName(int portNumber)
{
    return QStringLiteral("/dev/ttyUSB%1").arg(portNumber - 1);
}

int BridgePortNumberOfNode(const QString& nodeName)
{
    const QString prefix = QStringLiteral("ttyUSB");
    if (!nodeName.startsWith(prefix, Qt::CaseInsensitive))
        return 0;
    bool ok = false;
    const int k = nodeName.mid(prefix.size()).toInt(&ok);
    return ok ? k + 1 : 0;
}

ErrorKind KindOfRefusedPortAccess()
{
    return ErrorKind::PermissionDenied;
}

}  // namespace LinkPlatform

#endif
