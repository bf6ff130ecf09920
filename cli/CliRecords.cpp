/*
 * Prints certificates, due lists and calibration series from the recorded history. RunCertificate
 * and RunDue read through a CliHistory, which settles on one source when it is built, while
 * PrintCalibrations gets its records from the caller. Each command loads the texts first, because
 * headings and values are looked up by message number. Results go to out, notes and failures to
 * err, so redirected output holds data only. Text from the history is escaped in tables and notes,
 * quoted in CSV and left as it is for JSON, where QJsonDocument does the escaping.
 */
#include "CliRecords.h"

#include <memory>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "CertificateRecord.h"
#include "CliOut.h"
#include "CliTexts.h"
#include "DeviceUtils.h"
#include "DueList.h"
#include "FileWriter.h"
#include "HistoryBrowse.h"
#include "HistoryServer.h"
#include "HistoryStore.h"
#include "LogCsv.h"
#include "MessageTable.h"
#include "PlatformError.h"
#include "SensorAgeing.h"
#include "Settings.h"

using CliOut::Failed;

namespace {

constexpr int kTextSerialNumber = 204;
constexpr int kTextCalibrationDue = 553;
constexpr int kTextBumpDue = 554;
constexpr int kTextLastCalibration = 438;
constexpr int kTextLastBumpTest = 439;
constexpr int kTextPassed = 584;
constexpr int kTextFailed = 585;

QString T(int n) { return MessageText(n); }

// The history the settings name: the fleet server when [HISTORY] Server= is
// set, else the bench's own file. A server that cannot be reached is said,
// and the bench's file read instead.
class CliHistory {
public:
    // The source is chosen once, here, and serves every later read. Both paths leave m_reader set,
    // so reader() never dereferences null; the reference it returns lives only as long as this
    // object.
    CliHistory(const CliArgs& args, QTextStream& err)
    {
        const QString server = HistoryServerSetting();
        if (!server.isEmpty()) {
            auto s = std::make_unique<HistoryServer>(server);
            QString error;
            // The server object is handed over only once connected. Otherwise it is destroyed at
            // the end of this block and the code below opens the bench's file.
            if (s->connect(&error)) {
                m_reader = std::move(s);
                return;
            }
            // Note prints its line as given, so the server's error text is escaped here.
            CliOut::Note(args, err, QStringLiteral("the history server cannot be reached, the bench's own history is "
                                                   "read instead: %1")
                                        .arg(EscapeControlCharacters(error)));
        }
        m_reader = std::make_unique<HistoryStore>(HistoryDatabasePath());
    }
    HistoryReader& reader() { return *m_reader; }

private:
    std::unique_ptr<HistoryReader> m_reader;
};

// Word and local day for the text table, such as the passed text followed by 2024-03-05. A missing
// result gives "-", so the column is never blank.
QString ResultWord(const std::optional<LastResult>& r)
{
    if (!r)
        return QStringLiteral("-");
    return T(r->passed ? kTextPassed : kTextFailed) + QLatin1Char(' ') +
           r->time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd"));
}

// A missing result becomes null rather than a missing key, so the keys are the same for every
// detector. The time is in UTC, unlike the local day in the table.
QJsonValue ResultJson(const std::optional<LastResult>& r)
{
    if (!r)
        return QJsonValue(QJsonValue::Null);
    return QJsonObject{{QStringLiteral("Passed"), r->passed},
                       {QStringLiteral("Time"), r->time.toUTC().toString(Qt::ISODate)}};
}

// A CSV field from the history (outside input), quoted as the logs' CSV
// files quote theirs.
QString CsvText(const QString& value) { return QString::fromUtf8(CsvField(value.toUtf8())); }

// Fixed words for CSV and JSON, independent of the language of the message texts. There is no
// default case: a status added to the enum comes out as "fine" until it gets a case here.
QString DueStatusWord(const DueDate& due)
{
    switch (due.status) {
    case DueStatus::NotSet: return QStringLiteral("not-set");
    case DueStatus::Unknown: return QStringLiteral("unknown");
    case DueStatus::Overdue: return QStringLiteral("overdue");
    case DueStatus::Soon: return QStringLiteral("soon");
    case DueStatus::Fine: break;
    }
    return QStringLiteral("fine");
}

// The local calendar day, empty when there is no valid date. DueCsv prints the empty field as it
// is; DueJson tests the date itself and writes null.
QString DueDay(const DueDate& due)
{
    return due.due.isValid() ? due.due.toLocalTime().toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QString DueCsv(const std::vector<DueEntry>& list)
{
    const QString crlf = QStringLiteral("\r\n");
    QString csv = QStringLiteral("SerialNumber,CalibrationDue,CalibrationStatus,BumpTestDue,BumpTestStatus,"
                                 "LastCalibration,LastCalibrationPassed,LastBumpTest,LastBumpTestPassed") + crlf;
    // Gives two fields in one string, time and 1 or 0. Without a result it is a lone comma, two
    // empty fields, so a row keeps the nine columns of the header: five single fields plus two
    // pairs. A detector with no dates and no results reads SN,,unknown,,unknown,,,, when both
    // states are unknown.
    const auto last = [](const std::optional<LastResult>& r) {
        return r ? r->time.toUTC().toString(Qt::ISODate) + QLatin1Char(',') + QLatin1String(r->passed ? "1" : "0")
                 : QStringLiteral(",");
    };
    for (const DueEntry& e : list) {
        csv += QStringList{CsvText(e.serialNumber), DueDay(e.due.calibration), DueStatusWord(e.due.calibration),
                           DueDay(e.due.bump), DueStatusWord(e.due.bump), last(e.calibration), last(e.bumpTest)}
                   .join(QLatin1Char(',')) +
               crlf;
    }
    return csv;
}

QJsonArray DueJson(const std::vector<DueEntry>& list)
{
    QJsonArray a;
    for (const DueEntry& e : list) {
        const auto due = [](const DueDate& d) {
            // Status, Due and Never are written for each date, with Due null when no valid date
            // exists, so a reader can tell the cases apart without testing for keys.
            return QJsonObject{{QStringLiteral("Status"), DueStatusWord(d)},
                               {QStringLiteral("Due"), d.due.isValid() ? QJsonValue(DueDay(d)) : QJsonValue(QJsonValue::Null)},
                               {QStringLiteral("Never"), d.never}};
        };
        a.append(QJsonObject{{QStringLiteral("SerialNumber"), e.serialNumber},
                             {QStringLiteral("Calibration"), due(e.due.calibration)},
                             {QStringLiteral("BumpTest"), due(e.due.bump)},
                             {QStringLiteral("LastCalibration"), ResultJson(e.calibration)},
                             {QStringLiteral("LastBumpTest"), ResultJson(e.bumpTest)},
                             {QStringLiteral("RecordTime"), e.recordTime.toUTC().toString(Qt::ISODate)}});
    }
    return a;
}

// Columns padded to their widest entry.
QString DueText(const std::vector<DueEntry>& list)
{
    // The headings are the first row, so they count towards the widths like data. Each row must
    // have as many cells as this one, because widths is sized from it and indexed by cell.
    std::vector<QStringList> rows{{T(kTextSerialNumber), T(kTextCalibrationDue), T(kTextBumpDue),
                                   T(kTextLastCalibration), T(kTextLastBumpTest)}};
    const auto text = [](int n) { return MessageText(n); };
    // The serial number is escaped before it is measured, so the width fits what is printed and a
    // line break in it cannot split the row.
    for (const DueEntry& e : list)
        rows.push_back({EscapeControlCharacters(e.serialNumber), DueValueText(e.due.calibration, text),
                        DueValueText(e.due.bump, text), ResultWord(e.calibration), ResultWord(e.bumpTest)});
    std::vector<qsizetype> widths(rows.front().size(), 0);
    for (const QStringList& row : rows)
        for (qsizetype i = 0; i < row.size(); ++i)
            widths[std::size_t(i)] = std::max(widths[std::size_t(i)], row[i].size());
    QString out;
    for (const QStringList& row : rows) {
        QString line;
        // Two spaces separate the columns: a column whose widest entry has 12 characters takes 14.
        // The last cell is not padded, which avoids spaces at the line's end.
        for (qsizetype i = 0; i < row.size(); ++i)
            line += i + 1 < row.size() ? row[i].leftJustified(widths[std::size_t(i)] + 2) : row[i];
        out += line + QLatin1Char('\n');
    }
    return out;
}

}  // namespace

int RunCertificate(const CliArgs& args, CliSession&, QTextStream& out, QTextStream& err)
{
    LoadCliTexts();
    CliHistory history(args, err);
    QString error;
    const std::optional<HistoryRecord> record = history.reader().find(args.operand, &error);
    // Tested before the record, so that a history that cannot be read is not reported as a missing
    // record.
    if (!error.isEmpty())
        return Failed(out, err, QStringLiteral("the history cannot be read: %1").arg(error));
    if (!record)
        return Failed(out, err, QStringLiteral("there is no record %1 in the history").arg(args.operand));
    const std::optional<CertificateData> data = CertificateFromRecord(*record, LoadCertificateSettings());
    // Both values go into a single arg call, which replaces the markers in one pass; a %2 inside
    // the operand is then printed as typed and not filled in.
    if (!data)
        return Failed(out, err, QStringLiteral("record %1 is not a calibration but %2; a certificate is made for a "
                                               "calibration only")
                                    .arg(args.operand, EscapeControlCharacters(record->operation)));

    // Problems met while making the PDF are passed on as notes and do not stop the certificate or
    // change the exit status.
    QStringList problems;
    const QByteArray pdf = CertificatePdf(*data, MessageText, &problems);
    for (const QString& p : problems)
        CliOut::Note(args, err, EscapeControlCharacters(p));
    // The PDF goes out as bytes through a device of its own, since the text stream would encode it
    // as text. The flush keeps text already in the stream ahead of it. This branch returns before
    // any path or JSON is printed, so nothing follows the PDF.
    if (args.outputPath == QLatin1String("-")) {
        out.flush();
        StandardOutputDevice device;
        device.write(pdf);
        if (device.failed())
            return Failed(out, err, CliOut::FailureLine(device.failureReason()));
        return kExitOk;
    }
    // Without -o the file goes into the current folder under a name made from the record; a path
    // given with -o is used as typed.
    const QString path = args.outputPath.isEmpty() ? QDir::current().filePath(CertificateFileName(*record))
                                                   : args.outputPath;
    try {
        // Only a FileError is turned into a message here; other exceptions travel on to RunCli,
        // which reports them.
        WriteFileAtomically(path, pdf);
    } catch (const FileError& e) {
        return Failed(out, err, PlatformErrorLine(e));
    }
    if (args.json) {
        CliOut::PrintJson(out, QJsonDocument(QJsonObject{{QStringLiteral("File"), path},
                                                         {QStringLiteral("Certificate"), record->certificate},
                                                         {QStringLiteral("Record"), record->id}}));
    } else {
        CliOut::PrintLine(out, path);
    }
    return kExitOk;
}

int RunDue(const CliArgs& args, CliSession&, QTextStream& out, QTextStream& err)
{
    LoadCliTexts();
    CliHistory history(args, err);
    QString error;
    const std::vector<DueEntry> list =
        DueList(history.reader(), QDateTime::currentDateTime(), args.withinDays, &error);
    // An error ends the command even if some entries were found, so a partial list is never
    // printed as the whole one.
    if (!error.isEmpty())
        return Failed(out, err, QStringLiteral("the history cannot be read: %1").arg(error));
    // JSON wins over CSV when both are set. An empty list still gives valid data in these forms,
    // [] or the header line alone; only the text form replaces the table with a note on err, which
    // --quiet suppresses.
    if (args.json)
        CliOut::PrintJson(out, QJsonDocument(DueJson(list)));
    else if (args.csv)
        CliOut::Write(out, DueCsv(list));
    else if (list.empty())
        CliOut::Note(args, err, QStringLiteral("no detector in the history is due within %1 days").arg(args.withinDays));
    else
        CliOut::Write(out, DueText(list));
    return kExitOk;
}

int PrintCalibrations(const CliArgs& args, const std::vector<HistoryRecord>& records, QTextStream& out,
                      QTextStream& err)
{
    LoadCliTexts();
    // The History window's own series.
    const AgeingSeries series = AgeingOf(records);
    // A reference into series, which must therefore stay alive and unchanged until the function
    // returns.
    const std::optional<QDate>& endOfLife = series.endOfLife;
    const auto localTime = [](const QDateTime& t) {
        return t.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    };
    // Empty when the series has no minimum, which leaves the last column blank in text and CSV.
    // JSON writes null instead.
    const QString minSpan = series.minSpanCount ? QString::number(*series.minSpanCount) : QString();
    // JSON returns from inside this block, so the notes at the end belong to text and CSV only; an
    // empty Calibrations array and a null EndOfLife tell the same.
    if (args.json) {
        QJsonArray points;
        for (const CalibrationPoint& p : series.points)
            points.append(QJsonObject{{QStringLiteral("Time"), p.time.toUTC().toString(Qt::ISODate)},
                                      {QStringLiteral("ZeroCount"), p.zeroCount},
                                      {QStringLiteral("SpanCount"), p.spanCount}});
        CliOut::PrintJson(
            out, QJsonDocument(QJsonObject{
                     {QStringLiteral("SerialNumber"), args.detector},
                     {QStringLiteral("MinSpanCount"),
                      series.minSpanCount ? QJsonValue(*series.minSpanCount) : QJsonValue(QJsonValue::Null)},
                     {QStringLiteral("Calibrations"), points},
                     {QStringLiteral("EndOfLife"), endOfLife ? QJsonValue(endOfLife->toString(QStringLiteral("yyyy-MM")))
                                                             : QJsonValue(QJsonValue::Null)}}));
        return kExitOk;
    }
    if (args.csv) {
        // The minimum is repeated in each row, so every row stands on its own. Times are local
        // here, in UTC in the JSON.
        QString csv = QStringLiteral("Time,ZeroCount,SpanCount,MinSpanCount\r\n");
        for (const CalibrationPoint& p : series.points)
            csv += QStringLiteral("%1,%2,%3,%4\r\n").arg(localTime(p.time)).arg(p.zeroCount).arg(p.spanCount).arg(minSpan);
        CliOut::Write(out, csv);
    } else if (!series.points.empty()) {
        // 19 is the length of a time such as 2024-03-05 14:07:09. The count columns are at least 6
        // wide and grow with their headings: leftJustified leaves a 9-character heading whole, and
        // the rows below then pad their counts to 9 as well.
        QString text = QStringLiteral("%1  %2  %3  %4\n")
                           .arg(QStringLiteral("Time").leftJustified(19), T(20).leftJustified(6), T(19).leftJustified(6), T(235));
        for (const CalibrationPoint& p : series.points)
            text += QStringLiteral("%1  %2  %3  %4\n")
                        .arg(localTime(p.time), QString::number(p.zeroCount).leftJustified(std::max<qsizetype>(6, T(20).size())),
                             QString::number(p.spanCount).leftJustified(std::max<qsizetype>(6, T(19).size())), minSpan);
        if (endOfLife)
            text += EndOfLifeText(*endOfLife, MessageText) + QLatin1Char('\n');
        CliOut::Write(out, text);
    }
    // An empty series gets only the first note. The second appears when there are too few points
    // for a forecast; with enough points and still no forecast, nothing is said. Neither changes
    // the exit status.
    if (series.points.empty())
        CliOut::Note(args, err, QStringLiteral("no passed calibration of %1 in the history").arg(EscapeControlCharacters(args.detector)));
    else if (!endOfLife && series.points.size() < std::size_t(kForecastMinCalibrations))
        CliOut::Note(args, err, QStringLiteral("the forecast of the sensor's end of life needs %1 calibrations")
                                    .arg(kForecastMinCalibrations));
    return kExitOk;
}
