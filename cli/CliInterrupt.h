#pragma once
// Ctrl-C (and a request to terminate) for long commands: while an
// InterruptHook lives, such a signal calls its callback once, from a thread
// of the hook's own, instead of ending the process, so that a run can end
// cleanly through its operation context. The system calls live in
// CliInterruptPosix.cpp and CliInterruptWin.cpp.
#include <functional>
#include <memory>

class InterruptHook {
public:
    explicit InterruptHook(std::function<void()> onInterrupt);
    ~InterruptHook();
    InterruptHook(const InterruptHook&) = delete;
    InterruptHook& operator=(const InterruptHook&) = delete;

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};
