#pragma once
// Runs one lumaro-cli command over the link, as the window's operations do:
// Connect with the remembered port and 5 s of wake-up, the commands, then
// Disconnect with the last result.
#include <functional>

#include <QTextStream>

#include "CliArgs.h"
#include "LinkResult.h"

class TComSGD;

// One connection around the steps: the remembered port, 5 s of wake-up, and
// the sign-off whatever the steps did.
LinkResult RunCliConnection(TComSGD& link, const std::function<LinkResult(TComSGD&)>& steps);

// Returns the exit status: 0 success, 1 a failed operation.
int RunCli(const CliArgs& args, QTextStream& out, QTextStream& err);

// "LinkResult 160: the detector did not answer the wake-up"
QString LinkResultLine(LinkResult r);
