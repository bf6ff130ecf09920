/*
 * Prints a command's results and messages and reports whether they arrived. The printing functions
 * go through Write, which flushes at once; on a StandardOutputDevice that flush ends in writeData,
 * which keeps the first failure for good. Failed and UsageError also return the exit status, so a
 * command can print and return in one statement.
 */
#include "CliOut.h"

#include "CliArgs.h"
#include "CliHelp.h"
#include "CliPlatform.h"
#include "DeviceUtils.h"

namespace CliOut {

bool Write(QTextStream& out, const QString& text)
{
    out << text;
    out.flush();
    // Checked after the flush, since until then the text may only sit in the stream's buffer. A
    // stream on a string or another device gives a null cast and is judged by its status alone.
    const bool ok = out.status() == QTextStream::Ok;
    if (auto* device = dynamic_cast<StandardOutputDevice*>(out.device()))
        return ok && !device->failed();
    return ok;
}

bool PrintLine(QTextStream& out, const QString& line) { return Write(out, line + QLatin1Char('\n')); }

QString FailureLine(const QString& reason)
{
    return QStringLiteral("the output could not be written: %1").arg(reason);
}

bool PrintJson(QTextStream& out, const QJsonDocument& doc)
{
    return Write(out, QString::fromUtf8(doc.toJson(QJsonDocument::Indented)));
}

int Failed(QTextStream& out, QTextStream& err, const QString& line)
{
    out.flush();
    err << "lumaro-cli: " << EscapeControlCharacters(line) << '\n';
    err.flush();
    return kExitFailed;
}

int UsageError(QTextStream& err, const CliArgs& args, const QString& error)
{
    err << CliUsageErrorLine(error, args.commandWord) << '\n';
    err.flush();
    return kExitUsage;
}

void Note(const CliArgs& args, QTextStream& err, const QString& line)
{
    if (!ShowsProgress(args))
        return;
    err << line << '\n';
    err.flush();
}

}  // namespace CliOut

StandardOutputDevice::StandardOutputDevice() { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }

qint64 StandardOutputDevice::writeData(const char* data, qint64 size)
{
    // After a failure nothing more is written: the data would arrive with a
    // gap in it.
    if (m_failed)
        return -1;
    // Reports all or nothing, so no partial count is returned.
    if (CliPlatform::WriteStandardOutput(data, size, m_reason))
        return size;
    m_failed = true;
    return -1;
}
