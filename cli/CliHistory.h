#pragma once
// The instrument history on the command line: history (the records, newest
// first, and sync to the fleet server), show, diff; and the commands that
// take a detector's configuration back or put it into a file: restore,
// save-config and set.
#include <QTextStream>

#include "CliArgs.h"

class CliSession;

// history, show and diff. Exit status 0, 1 for a history that cannot be read
// or a record that is not in it, 2 for a bad operand.
int RunHistoryCommand(const CliArgs& args, CliSession& session, QTextStream& out, QTextStream& err);

// restore, save-config and set: through the detector's one write path, with
// the pages read back and compared after a write (a difference is exit
// status 1, naming the fields).
int RunRestoreCommand(const CliArgs& args, CliSession& session, QTextStream& out, QTextStream& err);
