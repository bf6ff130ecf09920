#pragma once
// lumaro-cli's help and version, written from the command table.
#include <QString>
#include <QTextStream>

#include "CliArgs.h"

class CliSession;
struct CliCommandEntry;

// The version of the build, "2.0.1.2".
QString CliVersion();

// "lumaro-cli help": the usage, the commands with their one-line summaries,
// the options of every command and the exit statuses.
QString CliUsage();
// "lumaro-cli help COMMAND": the command's usage, its longer text and its options.
QString CliCommandHelp(const CliCommandEntry& command);

// "[--port PATH | --simulate] [-q]": what the usage puts before the command.
QString CliGlobalSynopsis();

// The usage error line: "lumaro-cli: <error>; see lumaro-cli help COMMAND"
// (or "lumaro-cli help" without a known command), control characters
// written out.
QString CliUsageErrorLine(const QString& error, const QString& commandWord);

// Text wrapped at width columns, each line after the first indented by
// indent blanks and wrapped at laterWidth columns after its indent (width
// when not given); a line break in text starts a new paragraph.
QString WrapText(const QString& text, int width, int indent, int laterWidth = 0);

int RunHelp(const CliArgs& args, CliSession& session, QTextStream& out, QTextStream& err);
int RunVersion(const CliArgs& args, CliSession& session, QTextStream& out, QTextStream& err);
