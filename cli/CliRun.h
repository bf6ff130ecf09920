#pragma once
// Runs one lumaro-cli command over the link, as the window's operations do:
// each connection goes through RunDeviceOperation (ConnectionGuard.h) with
// the command's context.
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

// Returns the exit status: 0 success, 1 a failed operation, 130 or 143 for a
// command stopped by Ctrl-C or SIGTERM (gas-log: see RunGasLog).
int RunCli(const CliArgs& args, QTextStream& out, QTextStream& err);

// "LinkResult 160: the detector did not answer the wake-up"
QString LinkResultLine(LinkResult r);
// The same with what the operation adds to it (the fields a write did not
// store: "LinkResult 196: ... written: HighAlarm, LowAlarm").
QString LinkResultLine(LinkResult r, const OperationContext& ctx);

// ports: the bridge ports found, one a line.
int RunPorts(const CliArgs& args, QTextStream& out, QTextStream& err);

// info and read: one connection, identification with the model check, for
// read both pages with three tries each.
int RunDevice(const CliArgs& args, CliSession& session, QTextStream& out, QTextStream& err);
