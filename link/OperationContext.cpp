/*
 * Lets other threads end a timed wait early, through a lasting cancel flag or a one-time wake.
 */
#include "OperationContext.h"

void OperationContext::RequestCancel()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the mutex so that it cannot fall between a waiter's check and its sleep, which
        // would lose the notification.
        m_cancel.store(true, std::memory_order_release);
    }
    m_cond.notify_all();
}

void OperationContext::Wake()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_woken = true;
    }
    m_cond.notify_all();
}

bool OperationContext::WaitUntil(Clock::time_point deadline)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const bool ended = m_cond.wait_until(lock, deadline, [this] { return m_woken || Cancelled(); });
    m_woken = false;
    return !ended;
}
