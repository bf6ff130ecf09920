#pragma once
// lumaro-cli's sensor tools: change-span.
#include <QTextStream>

#include "CliArgs.h"

class CliSession;

// change-span VALUE: the span gas change of the window's dialog, with the old
// value and the value read back. Returns the exit status.
int RunChangeSpan(const CliArgs& args, CliSession& session, QTextStream& out, QTextStream& err);
