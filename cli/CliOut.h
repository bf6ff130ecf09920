#pragma once
// The standard output of lumaro-cli. Every command prints through
// CliOut::Write / CliOut::PrintLine on the stream that RunCli hands it. The
// stream sits on a device over the process's standard output that remembers
// the first write the system refused (a full disk, a closed pipe, a closed
// descriptor); main() then ends with exit status 1 and says so on standard
// error, so that a caller never takes a cut-off output for the whole data.
#include <QIODevice>
#include <QJsonDocument>
#include <QString>
#include <QTextStream>

#include "CliArgs.h"

namespace CliOut {

// Writes text to out and hands it on to the system at once. False when it
// could not be written in full; the failure stays recorded on the device.
bool Write(QTextStream& out, const QString& text);
bool PrintLine(QTextStream& out, const QString& line);

// "the output could not be written: <the system's reason>"
QString FailureLine(const QString& reason);

// Prints a JSON document, indented.
bool PrintJson(QTextStream& out, const QJsonDocument& doc);

// A failed command: what out holds is flushed first, then line goes to err as
// one line after "lumaro-cli: ", with control characters escaped whatever a
// path or a system message in it holds. Returns the exit status of a failed
// operation.
int Failed(QTextStream& out, QTextStream& err, const QString& line);

// A command line or a request that cannot be carried out as given (a bad
// operand, a question without a terminal): the one line of a usage error on
// err, naming the command's help. Returns the exit status of a usage error.
int UsageError(QTextStream& err, const CliArgs& args, const QString& error);

// Progress and notes for the user, on err, one line each; nothing with
// --quiet. The caller escapes what came from outside.
void Note(const CliArgs& args, QTextStream& err, const QString& line);

// Whether progress shows (no --quiet).
inline bool ShowsProgress(const CliArgs& args) { return !args.quiet; }

}  // namespace CliOut

// Standard output as a Qt device, unbuffered (the text stream buffers). A
// write that the system does not take in full fails and is remembered.
class StandardOutputDevice : public QIODevice {
public:
    StandardOutputDevice();
    bool failed() const { return m_failed; }
    const QString& failureReason() const { return m_reason; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override;

private:
    bool m_failed = false;
    QString m_reason;
};
