#pragma once
// What the benchmarks share: the line-rate floor of an exchange, the CPU
// clock of a thread, the image sent and the floor of a whole firmware upgrade.
#include <cstdint>
#include <ctime>

#include <QByteArray>
#include <QString>

#if defined(__unix__) || defined(__APPLE__)
#include <pthread.h>
#endif

#include "Firmware.h"

namespace bench {

constexpr double kByteSeconds = 10.0 / 115200.0;
constexpr double kSettle = 0.001;

// Line time of one request and its reply plus the settle after it.
inline double Exchange(int sent, int received)
{
    return (sent + received) * kByteSeconds + kSettle;
}

// A block read: the request and its reply twice, the second one to compare.
inline double BlockRead()
{
    return 2 * Exchange(3, 131);
}

// CPU seconds used so far by the calling thread.
inline double ThreadCpuSeconds()
{
#if defined(CLOCK_THREAD_CPUTIME_ID)
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
#else
    return double(std::clock()) / CLOCKS_PER_SEC;
#endif
}

// A CPU clock of the calling thread that another thread can read.
struct ThreadCpuClock {
#if defined(__unix__) || defined(__APPLE__)
    clockid_t id{};
    bool valid = false;
    static ThreadCpuClock OfThisThread()
    {
        ThreadCpuClock c;
        c.valid = pthread_getcpuclockid(pthread_self(), &c.id) == 0;
        return c;
    }
    double seconds() const
    {
        timespec ts{};
        if (!valid || clock_gettime(id, &ts) != 0)
            return 0.0;
        return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
    }
#else
    static ThreadCpuClock OfThisThread() { return {}; }
    double seconds() const { return 0.0; }
#endif
};

// An image that passes every check, version 3.0, no minimum versions: the
// simulated detector (2.3) takes it without a question.
inline QByteArray FirmwareImage()
{
    QByteArray img(kFirmwareImageSize, 0);
    for (int i = 0; i < img.size(); ++i)
        img[i] = char((i * 13 + 5) & 0xFF);
    img[2] = 1;
    img[3] = 30;
    img[5] = 0;
    img[6] = 0;
    const std::uint16_t crc = Crc16Xmodem(reinterpret_cast<const std::uint8_t*>(img.constData()) + 128,
                                          std::size_t(kFirmwareImageSize - 128));
    img[12] = char(crc >> 8);
    img[13] = char(crc & 0xFF);
    return img;
}

// The wake frames a wake-up needed, from the link's trace line
// "[CHECK TIME] ... (n)"; 0 for any other line.
inline int WakeAttempts(const QString& traceText)
{
    if (!traceText.startsWith(QStringLiteral("[CHECK TIME] ")))
        return 0;
    const int open = traceText.lastIndexOf(QLatin1Char('('));
    return traceText.mid(open + 1, traceText.size() - open - 2).toInt();
}

// The floor of a whole upgrade from a sleeping detector: two wake-ups
// (`wakeFrames` frames in all, 1.05 ms apart, with their settles and the
// 5 ms after each), the check (identify, sign-off) and the transfer (begin,
// 256 blocks of announce and data, the closing command, sign-off).
inline double UpgradeFloor(int wakeFrames)
{
    const double wakeUps = wakeFrames * 0.00105 + 2 * (2 * kSettle + 0.005);
    const double check = Exchange(3, 20) + Exchange(3, 2);
    const double transfer = 3 * Exchange(3, 2) + kFirmwareBlocks * (Exchange(3, 2) + Exchange(131, 2));
    return wakeUps + check + transfer;
}

}  // namespace bench
