#pragma once
// The service commands of lumaro-cli: hibernate, turn-off, test-output, logo,
// reset-logs, calibrate-start and configure, over the same sequences as the
// window's buttons.
#include <QTextStream>

#include "CliArgs.h"

class CliSession;

// Returns the exit status: 0 success, 1 a failed operation, 2 a bad operand
// or a question that cannot be asked (no terminal and no --yes; nothing is
// then sent).
// Asks on the terminal; anything but an answer starting with y is a no, and
// so is Ctrl-C during the wait.
bool AskOnTerminal(QTextStream& err, const QString& question);
// Whether a command that asks may go on: --yes, or a terminal to ask on.
// Without either, nothing may be sent.
bool MayAsk(const CliArgs& args);

int RunServiceCommand(const CliArgs& args, CliSession& session, QTextStream& out, QTextStream& err);
