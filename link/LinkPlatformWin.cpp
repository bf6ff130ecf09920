// Windows side of the link's platform layer: precise sleeps on a
// high-resolution waitable timer and the COM port names. The serial port on
// Windows is the Qt one.
#if defined(_WIN32)

#include "LinkPlatform.h"
#include "USBtoUART.h"

#include <windows.h>

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace {

// One waitable timer per thread that sleeps, created on first use and closed
// when the thread ends, so threads that come and go do not leave timers
// behind.
class ThreadTimer {
public:
    ThreadTimer()
    {
        m_handle = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
        if (!m_handle)  // older systems: a plain timer, coarser but still blocking
            m_handle = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    }
    ~ThreadTimer()
    {
        if (m_handle)
            CloseHandle(m_handle);
    }
    ThreadTimer(const ThreadTimer&) = delete;
    ThreadTimer& operator=(const ThreadTimer&) = delete;

    HANDLE get() const { return m_handle; }

private:
    HANDLE m_handle = nullptr;
};

}  // namespace

namespace LinkPlatform {

void SleepUntil(SteadyClock::time_point deadline)
{
    thread_local ThreadTimer threadTimer;
    const HANDLE timer = threadTimer.get();
    for (;;) {
        const auto left = deadline - SteadyClock::now();
        if (left <= SteadyClock::duration::zero())
            return;
        // Relative due time in 100 ns units (negative means relative).
        LARGE_INTEGER due;
        due.QuadPart = -static_cast<LONGLONG>(std::chrono::duration_cast<std::chrono::nanoseconds>(left).count() / 100);
        if (due.QuadPart == 0)
            return;
        if (!timer || !SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
            Sleep(static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(left).count() + 1));
            continue;
        }
        WaitForSingleObject(timer, INFINITE);
    }
}

std::unique_ptr<SerialPort> CreateNativeSerialPort()
{
    return nullptr;
}

QString SystemErrorText(int error)
{
    wchar_t* text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString result = text ? QString::fromWCharArray(text).trimmed() : QStringLiteral("Error %1").arg(error);
    if (text)
        LocalFree(text);
    return result;
}

QString BridgeDeviceName(int portNumber)
{
    return ComDeviceName(portNumber);
}

int BridgePortNumberOfNode(const QString& nodeName)
{
    const QString prefix = QStringLiteral("COM");
    if (!nodeName.startsWith(prefix, Qt::CaseInsensitive))
        return 0;
    bool ok = false;
    const int n = nodeName.mid(prefix.size()).toInt(&ok);
    return ok ? n : 0;
}

ErrorKind KindOfRefusedPortAccess()
{
    return ErrorKind::Busy;
}

}  // namespace LinkPlatform

#endif
