#pragma once
// Runs one lumaro-cli command over the link, as the window's operations do:
// Connect with the remembered port and 5 s of wake-up, the commands, then
// Disconnect with the last result.
#include <atomic>
#include <functional>

#include <QTextStream>

#include "CliArgs.h"
#include "CliPlatform.h"
#include "LinkResult.h"
#include "OperationContext.h"
#include "SGDComms.h"

// What a command runs with: the context that Ctrl-C and SIGTERM cancel, and
// the one link, whose wake-ups and log reads end when that context is
// cancelled. The link is closed before the context goes.
class CliSession {
public:
    CliSession() { link.SetCancelCheck(ctx.CancelCheck()); }
    CliSession(const CliSession&) = delete;
    CliSession& operator=(const CliSession&) = delete;

    DirectOperationContext ctx;
    TComSGD link;

    // From the interrupt hook's thread: cancels the command.
    void Interrupt(CliPlatform::Interrupt kind);
    // 0 while no signal came; otherwise the exit status of a command it
    // stopped (130 for Ctrl-C, 143 for SIGTERM).
    int interruptStatus() const { return m_interruptStatus.load(std::memory_order_acquire); }

private:
    std::atomic<int> m_interruptStatus{0};
};

// One connection around the steps: the remembered port, 5 s of wake-up, and
// the sign-off whatever the steps did.
LinkResult RunCliConnection(TComSGD& link, const std::function<LinkResult(TComSGD&)>& steps);

// Returns the exit status: 0 success, 1 a failed operation, 130 or 143 for a
// command stopped by Ctrl-C or SIGTERM (gas-log: see RunGasLog).
int RunCli(const CliArgs& args, QTextStream& out, QTextStream& err);

// "LinkResult 160: the detector did not answer the wake-up"
QString LinkResultLine(LinkResult r);
