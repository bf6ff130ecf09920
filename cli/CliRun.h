#pragma once
// Runs one lumaro-cli command over the link, as the window's operations do:
// Connect with the remembered port and 5 s of wake-up, the commands, then
// Disconnect with the last result.
#include <QTextStream>

#include "CliArgs.h"
#include "LinkResult.h"

// Returns the exit status: 0 success, 1 a failed operation.
int RunCli(const CliArgs& args, QTextStream& out, QTextStream& err);

// "LinkResult 160: the detector did not answer the wake-up"
QString LinkResultLine(LinkResult r);
