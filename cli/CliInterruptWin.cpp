// Windows side of the interrupt hook: the console's control handler runs on a
// thread of its own and may call the callback directly.
#if defined(_WIN32)

#include "CliInterrupt.h"

#include <atomic>
#include <mutex>

#include <windows.h>

namespace {

std::mutex g_mutex;
std::function<void()> g_callback;
std::atomic<bool> g_called{false};

BOOL WINAPI OnConsoleControl(DWORD type)
{
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT && type != CTRL_CLOSE_EVENT)
        return FALSE;
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_callback && !g_called.exchange(true))
        g_callback();
    return TRUE;
}

}  // namespace

struct InterruptHook::Impl {};

InterruptHook::InterruptHook(std::function<void()> onInterrupt) : d(std::make_unique<Impl>())
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_callback = std::move(onInterrupt);
        g_called = false;
    }
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

InterruptHook::~InterruptHook()
{
    SetConsoleCtrlHandler(OnConsoleControl, FALSE);
    std::lock_guard<std::mutex> lock(g_mutex);
    g_callback = nullptr;
}

#endif
