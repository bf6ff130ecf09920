#pragma once
// Runs one lumaro-cli command over the link, as the window's operations do:
// each connection goes through RunDeviceOperation (ConnectionGuard.h).
#include <functional>

#include <QTextStream>

#include "CliArgs.h"
#include "LinkResult.h"

class TComSGD;

// Returns the exit status: 0 success, 1 a failed operation.
int RunCli(const CliArgs& args, QTextStream& out, QTextStream& err);

// "LinkResult 160: the detector did not answer the wake-up"
QString LinkResultLine(LinkResult r);
