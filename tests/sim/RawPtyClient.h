#pragma once
// A bare serial client for the simulated detector's tests: opens the slave
// side of the pseudo-terminal with termios, writes frames, and reads replies
// against a deadline. Deliberately independent of the link layer.
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>

#include "GlobalUtils.h"

inline QByteArray Frame(std::uint8_t cmd, std::uint8_t param, const QByteArray& payload = {})
{
    QByteArray f;
    f.append(char(cmd));
    f.append(char(param));
    f.append(payload);
    f.append(char(FrameCheck(reinterpret_cast<const std::uint8_t*>(f.constData()), int(f.size()))));
    return f;
}

inline QByteArray RawFrame(const QByteArray& payload)
{
    QByteArray f = payload;
    f.append(char(FrameCheck(reinterpret_cast<const std::uint8_t*>(f.constData()), int(f.size()))));
    return f;
}

inline QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(text);
}

class RawPtyClient {
public:
    using Clock = std::chrono::steady_clock;

    explicit RawPtyClient(const QString& path)
    {
        m_fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_fd < 0)
            throw std::runtime_error("cannot open " + path.toStdString());
        termios t{};
        ::tcgetattr(m_fd, &t);
        ::cfmakeraw(&t);
        ::cfsetispeed(&t, B115200);
        ::cfsetospeed(&t, B115200);
        ::tcsetattr(m_fd, TCSANOW, &t);
    }
    ~RawPtyClient() { ::close(m_fd); }

    void purge() { ::tcflush(m_fd, TCIFLUSH); }

    void write(const QByteArray& bytes)
    {
        if (::write(m_fd, bytes.constData(), size_t(bytes.size())) != bytes.size())
            throw std::runtime_error("short write");
    }

    // Reads until count bytes have arrived or the time is up.
    QByteArray read(int count, std::chrono::microseconds within)
    {
        const auto deadline = Clock::now() + within;
        QByteArray got;
        while (got.size() < count) {
            const auto left = std::max<long long>(
                0, std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now()).count());
            const timespec ts{time_t(left / 1000000000), long(left % 1000000000)};
            pollfd p{m_fd, POLLIN, 0};
            if (::ppoll(&p, 1, &ts, nullptr) <= 0)
                break;
            char buf[512];
            const ssize_t n = ::read(m_fd, buf, sizeof buf);
            if (n > 0)
                got.append(buf, int(n));
        }
        return got;
    }

    // One exchange: purge, write the request, collect replyLength bytes.
    QByteArray exchange(const QByteArray& request, int replyLength,
                        std::chrono::milliseconds within = std::chrono::milliseconds(300))
    {
        purge();
        write(request);
        return read(replyLength, within);
    }

    // Bytes received and not yet read.
    int waiting() const
    {
        int n = 0;
        ::ioctl(m_fd, FIONREAD, &n);
        return n;
    }

    // Wakes the detector as the link does: a wake frame E2 95 00, then what
    // has arrived when the window after it ends, until an acknowledgement or refusal
    // comes or the time is up. Returns the frames sent, -1 when none was
    // answered or the answers still on the way did not end (see settle());
    // the bytes of the answering window are left in lastWakeReply.
    // Tests that count frames use a longer window so that a loaded machine
    // cannot shift the count.
    int wake(std::chrono::milliseconds within = std::chrono::milliseconds(2000), bool purgeFirst = true,
             std::chrono::microseconds window = std::chrono::microseconds(1050))
    {
        const auto deadline = Clock::now() + within;
        int frames = 0;
        if (purgeFirst)
            purge();
        while (Clock::now() < deadline) {
            write(Hex("E29500"));
            ++frames;
            // The link waits out the gap and then takes what has arrived.
            std::this_thread::sleep_for(window);
            lastWakeReply = read(1 << 20, std::chrono::microseconds(0));
            for (int i = 0; i + 1 < lastWakeReply.size(); i += 2) {
                const auto b0 = std::uint8_t(lastWakeReply[i]);
                if ((b0 == 0xEA || b0 == 0xEB) && std::uint8_t(lastWakeReply[i + 1]) == FrameCheck(&b0, 1)) {
                    // The frames sent after the one that woke it are answered
                    // too, maybe long after this window on a loaded machine.
                    return settle(within) ? frames : -1;
                }
            }
        }
        return -1;
    }

    // Drops every reply still on the way: asks for the identity (A0) and
    // reads up to the end of its reply. The detector answers in order, so all
    // it sent before has arrived by then; a purge alone drops only what has
    // arrived. The detector sees one identity request more.
    bool settle(std::chrono::milliseconds within = std::chrono::milliseconds(2000))
    {
        const auto deadline = Clock::now() + within;
        write(Frame(0xA0, 0));
        QByteArray got;
        while (Clock::now() < deadline) {
            got += read(1, std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()));
            if (got.size() < kIdentityReply)
                continue;
            const QByteArray tail = got.right(kIdentityReply);
            const auto* b = reinterpret_cast<const std::uint8_t*>(tail.constData());
            if (b[0] == 0xA0 && FrameCheck(b, kIdentityReply - 1) == b[kIdentityReply - 1])
                return true;
        }
        return false;
    }

    QByteArray lastWakeReply;

private:
    static constexpr int kIdentityReply = 20;  // A0, the 18 bytes of the identity, check
    int m_fd = -1;
};
