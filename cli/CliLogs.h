#pragma once
// lumaro-cli event-log, status-log and eeprom: the same downloads and files as
// the window's Save Event Log, Status Reading and EEPROM Read.
#include <QTextStream>

#include "CliArgs.h"

class CliSession;

// Returns the exit status: 0 success (an empty log too, with a note on err
// and no file), 1 a failed operation or a file that cannot be written. A
// cancelled download writes no file.
int RunLogCommand(const CliArgs& args, CliSession& session, QTextStream& out, QTextStream& err);
