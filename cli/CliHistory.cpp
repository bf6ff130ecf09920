/*
 * Runs the commands that list, show, compare and sync the bench's instrument history, and those
 * that save, restore or set a detector's configuration. Records come from the history database
 * through OpenHistory and are turned into text, CSV or JSON. The two writing commands share one
 * path: WriteAndReadBack reads the detector, lets the command compose the new image, writes it and
 * reads it again, and ReportWrite then compares the images and prints the outcome. Errors go
 * through Failed or UsageError, whose return value becomes the exit status.
 */
#include "CliHistory.h"

#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "CliOut.h"
#include "CliRecords.h"
#include "CliRun.h"
#include "CliService.h"
#include "CliTexts.h"
#include "ConfigFile.h"
#include "ConnectionGuard.h"
#include "DeviceUtils.h"
#include "FileWriter.h"
#include "HistoryServer.h"
#include "HistoryStore.h"
#include "LogCsv.h"
#include "RecordJson.h"
#include "Sequences.h"
#include "ServiceFunctions.h"
#include "Settings.h"
#include "SettingsAssign.h"
#include "SnapshotDiff.h"

using CliOut::Failed;

namespace {

// Texts from the history are outside input: a detector's serial number, a
// host name, a result text. On a terminal their control characters are
// written out.
QString Shown(const QString& text) { return EscapeControlCharacters(text); }

// Times are kept in UTC and shown in the bench's local time.
QString LocalTimeText(const QDateTime& t) { return t.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }
QString LocalTimeIso(const QDateTime& t)
{
    // A local QDateTime prints in ISO form without its offset, so the time is first tied to the
    // offset valid at that moment. 12:00 UTC on a bench two hours ahead then reads 14:00:00+02:00
    // and stays unambiguous in JSON and CSV.
    const QDateTime local = t.toLocalTime();
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
}

// A negative number in a record means the value is not known. Zero is a real value and is kept.
QJsonValue NumberOrNull(int v) { return v < 0 ? QJsonValue(QJsonValue::Null) : QJsonValue(v); }

// --- the bench's history ---------------------------------------------------

// The history of the settings, opened for reading. A file that is not there
// yet is not made by a command that only reads: there is nothing in it.
struct OpenedHistory {
    // One of three states: store set and open; absent, with error saying that there are no records
    // yet; or neither, with error saying why opening failed. Callers test store, and absent only
    // where a history not yet begun is no failure.
    QString path;
    std::unique_ptr<HistoryStore> store;  // null when absent or not readable
    bool absent = false;
    QString error;
};

OpenedHistory OpenHistory()
{
    OpenedHistory h;
    h.path = HistoryDatabasePath();
    // Checked before a HistoryStore is made, so that a reading command on a new bench leaves no
    // database behind.
    if (!QFileInfo::exists(h.path)) {
        h.absent = true;
        h.error = QStringLiteral("the instrument history %1 holds no records yet").arg(h.path);
        return h;
    }
    h.store = std::make_unique<HistoryStore>(h.path);
    // A store that did not open is dropped, so a non-null store can be used without a further
    // test.
    if (!h.store->open(&h.error))
        h.store.reset();
    return h;
}

// Looks up one record by its id, blanks around it ignored, and opens the history anew for each
// call. The caller passes an empty error: it is also used to tell a failed lookup from an id that
// is not there.
std::optional<HistoryRecord> FindRecord(const QString& id, QString* error)
{
    OpenedHistory h = OpenHistory();
    if (!h.store) {
        *error = h.error;
        return std::nullopt;
    }
    std::optional<HistoryRecord> record = h.store->find(id.trimmed(), error);
    // The lookup went through but found nothing, so the text names the id and the database
    // searched.
    if (!record && error->isEmpty())
        *error = QStringLiteral("no record %1 in the instrument history %2").arg(Shown(id), h.path);
    return record;
}

// --- records as text, CSV and JSON -------------------------------------------

QJsonObject RecordJson(const HistoryRecord& r)
{
    // These keys are the columns of CsvHeader in the same order; a field added here belongs in
    // CsvHeader and CsvLine too. Texts go in as they are, since the JSON writer escapes control
    // characters itself.
    const HistoryDetector& d = r.detector;
    QJsonObject o{
        {QStringLiteral("Id"), r.id},
        {QStringLiteral("Time"), LocalTimeIso(r.time)},
        {QStringLiteral("Operation"), r.operation},
        {QStringLiteral("Result"), r.result},
        {QStringLiteral("ResultText"), r.resultText},
        {QStringLiteral("SerialNumber"), d.serialNumber},
        {QStringLiteral("ModelCode"), NumberOrNull(d.modelCode)},
        {QStringLiteral("FirmwareVersion"), NumberOrNull(d.firmwareVersion)},
        {QStringLiteral("HardwareVersion"), NumberOrNull(d.hardwareVersion)},
        {QStringLiteral("SensorCode"), NumberOrNull(d.sensorCode)},
        {QStringLiteral("Simulated"), d.simulated},
        {QStringLiteral("Host"), r.host},
        {QStringLiteral("Login"), r.login},
        {QStringLiteral("ToolVersion"), r.toolVersion},
    };
    return o;
}

// What a record holds besides its identity, for show.
QJsonObject RecordDetailsJson(const HistoryRecord& r)
{
    // Starts from the identity fields and adds a key only when the record holds a value for it, so
    // a reader can tell "not recorded" from an empty or zero value.
    QJsonObject o = RecordJson(r);
    if (r.started.isValid())
        o.insert(QStringLiteral("Started"), LocalTimeIso(r.started));
    if (!r.logKind.isEmpty())
        o.insert(QStringLiteral("LogKind"), r.logKind);
    if (!r.csvPath.isEmpty())
        o.insert(QStringLiteral("CsvPath"), r.csvPath);
    // Tested against zero and not for truth: a checksum of 0 is a recorded value, a negative one
    // is none.
    if (r.firmwareCrc >= 0)
        o.insert(QStringLiteral("FirmwareCrc"), r.firmwareCrc);
    if (r.firmwareBefore >= 0)
        o.insert(QStringLiteral("FirmwareBefore"), r.firmwareBefore);
    if (r.firmwareAfter >= 0)
        o.insert(QStringLiteral("FirmwareAfter"), r.firmwareAfter);
    if (r.spanGasBefore)
        o.insert(QStringLiteral("SpanGasBefore"), *r.spanGasBefore);
    if (r.spanGasAfter)
        o.insert(QStringLiteral("SpanGasAfter"), *r.spanGasAfter);
    if (!r.certificate.isEmpty())
        o.insert(QStringLiteral("Certificate"), r.certificate);
    if (!r.values.isEmpty())
        o.insert(QStringLiteral("Values"), r.values);
    return o;
}

// One line a record: local time, id, operation, result, serial number.
QString RecordLine(const HistoryRecord& r)
{
    return QStringLiteral("%1  %2  %3  %4  %5\n")
        .arg(LocalTimeText(r.time), Shown(r.id), Shown(r.operation))
        .arg(r.result)
        .arg(Shown(r.detector.serialNumber));
}

// Control characters are written out before the quoting of CsvField, so the order of the two calls
// matters: quotes and commas are judged on the text that really lands in the file.
QString CsvText(const QString& text) { return QString::fromUtf8(CsvField(Shown(text).toUtf8())); }

QString CsvHeader()
{
    // The column order is fixed by position only: CsvLine must list its fields in exactly this
    // order.
    return QStringLiteral("Id,Time,Operation,Result,ResultText,SerialNumber,ModelCode,FirmwareVersion,HardwareVersion,"
                          "SensorCode,Simulated,Host,Login,ToolVersion\r\n");
}

QString CsvLine(const HistoryRecord& r)
{
    // Unknown numbers become an empty cell, where the JSON form has null.
    const auto number = [](int v) { return v < 0 ? QString() : QString::number(v); };
    const HistoryDetector& d = r.detector;
    const QStringList fields{CsvText(r.id),          LocalTimeIso(r.time),     CsvText(r.operation),
                             QString::number(r.result), CsvText(r.resultText), CsvText(d.serialNumber),
                             number(d.modelCode),    number(d.firmwareVersion), number(d.hardwareVersion),
                             number(d.sensorCode),   d.simulated ? QStringLiteral("1") : QStringLiteral("0"),
                             CsvText(r.host),        CsvText(r.login),          CsvText(r.toolVersion)};
    return fields.join(QLatin1Char(',')) + QStringLiteral("\r\n");
}

// The parts a snapshot holds, as read shows them; its stamps dated from the
// snapshot's own time.
QString SnapshotText(const HistorySnapshot& s, const QDateTime& time)
{
    // The field texts take a whole image, yet a snapshot may hold one page only. The defaults fill
    // the other page, and the tests below on the snapshot itself keep that filling from being
    // shown as if it had been recorded.
    PageImage pages = DefaultPageImage();
    if (const auto settings = s.settingsPage())
        pages.Settings = *settings;
    if (const auto sensor = s.sensorPage())
        pages.Sensor = *sensor;
    // Stamps are worked out from a pair: the detector's clock in the snapshot and the local time
    // at which it was taken. Both must belong to the same snapshot, or the dates shown are
    // shifted.
    const std::uint32_t clock = SnapshotClock(s);
    const QDateTime local = time.toLocalTime();
    QString text;
    if (const auto info = s.deviceInfo())
        text += RecordTextBlock(QStringLiteral("DeviceInfo"), ShownFields(DeviceInfoFieldTexts(*info)));
    if (s.settingsPage())
        text += RecordTextBlock(QStringLiteral("SettingsPage"), ShownFields(SettingsPageFieldTexts(pages, clock, local)));
    if (s.sensorPage())
        text += RecordTextBlock(QStringLiteral("SensorPage"), ShownFields(SensorPageFieldTexts(pages, clock, local)));
    return text;
}

QJsonObject SnapshotJson(const HistorySnapshot& s)
{
    // A part the snapshot does not hold has no key at all, so no default values can be mistaken
    // for recorded ones.
    QJsonObject o;
    if (const auto info = s.deviceInfo())
        o.insert(QStringLiteral("DeviceInfo"), DeviceInfoJson(*info));
    if (const auto settings = s.settingsPage())
        o.insert(QStringLiteral("SettingsPage"), SettingsPageJson(*settings));
    if (const auto sensor = s.sensorPage())
        o.insert(QStringLiteral("SensorPage"), SensorPageJson(*sensor));
    return o;
}

QString RecordText(const HistoryRecord& r)
{
    // The text form spells out "unknown" where JSON has null and CSV an empty cell. The version
    // formatters take an unsigned byte, so a negative version must be sorted out before the cast:
    // -1 would turn into 255.
    const auto number = [](int v) { return v < 0 ? QStringLiteral("unknown") : QString::number(v); };
    const HistoryDetector& d = r.detector;
    FieldTexts fields{
        {QStringLiteral("Id"), Shown(r.id)},
        {QStringLiteral("Time"), LocalTimeText(r.time)},
        {QStringLiteral("Operation"), Shown(r.operation)},
        {QStringLiteral("Result"), QStringLiteral("%1 %2").arg(r.result).arg(QuotedRecordText(r.resultText))},
        {QStringLiteral("SerialNumber"), QuotedRecordText(d.serialNumber)},
        {QStringLiteral("ModelCode"), number(d.modelCode)},
        {QStringLiteral("FirmwareVersion"), d.firmwareVersion < 0 ? number(-1) : FormatFirmwareVersion(std::uint8_t(d.firmwareVersion))},
        {QStringLiteral("HardwareVersion"), d.hardwareVersion < 0 ? number(-1) : FormatHardwareVersion(std::uint8_t(d.hardwareVersion))},
        {QStringLiteral("SensorCode"), number(d.sensorCode)},
        {QStringLiteral("Host"), QuotedRecordText(r.host)},
        {QStringLiteral("Login"), QuotedRecordText(r.login)},
        {QStringLiteral("ToolVersion"), Shown(r.toolVersion)},
    };
    // Mentioned only when true; a record of a real detector gets no such line.
    if (d.simulated)
        fields.emplace_back(QStringLiteral("Simulated"), QStringLiteral("yes"));
    // The rest as its JSON keys and values, in one line each.
    const QJsonObject details = RecordDetailsJson(r);
    // The list picks the optional keys and sets their order, because a QJsonObject sorts its keys
    // by name. A key added to RecordDetailsJson shows up in the text form only when it is listed
    // here as well.
    for (const QString& key : {QStringLiteral("Started"), QStringLiteral("LogKind"), QStringLiteral("CsvPath"),
                               QStringLiteral("FirmwareCrc"), QStringLiteral("FirmwareBefore"),
                               QStringLiteral("FirmwareAfter"), QStringLiteral("SpanGasBefore"),
                               QStringLiteral("SpanGasAfter"), QStringLiteral("Certificate"), QStringLiteral("Values")}) {
        if (!details.contains(key))
            continue;
        const QJsonValue v = details.value(key);
        // An object becomes compact JSON on one line, a text is quoted, and the rest is printed as
        // a number.
        const QString text = v.isObject()   ? QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact))
                             : v.isString() ? QuotedRecordText(v.toString())
                                            : QString::number(v.toDouble());
        // Started is taken from the record again, so that it reads like the Time line and not in
        // the ISO form of the JSON.
        fields.emplace_back(key, key == QLatin1String("Started") ? LocalTimeText(r.started) : Shown(text));
    }
    QString text = RecordTextBlock(QStringLiteral("Record"), fields);
    // The heading appears only with a snapshot under it. Both snapshots are dated from the
    // record's one time.
    if (!r.before.empty())
        text += QStringLiteral("\nBefore (what the detector held when the operation began):\n") + SnapshotText(r.before, r.time);
    if (!r.after.empty())
        text += QStringLiteral("\nAfter (what the detector held when it ended):\n") + SnapshotText(r.after, r.time);
    return text;
}

// --- comparisons -------------------------------------------------------------

QJsonArray DiffJson(const std::vector<SnapshotDiffRow>& rows)
{
    QJsonArray a;
    // Values and unit stay in separate keys, so that a script need not split "15.0 ppm"; only
    // DiffText joins them.
    for (const SnapshotDiffRow& r : rows)
        a.append(QJsonObject{{QStringLiteral("Record"), r.record},
                             {QStringLiteral("Field"), r.field},
                             {QStringLiteral("Unit"), r.unit},
                             {QStringLiteral("Before"), r.before},
                             {QStringLiteral("After"), r.after}});
    return a;
}

QString WithUnit(const QString& value, const QString& unit)
{
    return unit.isEmpty() ? value : value + QLatin1Char(' ') + unit;
}

// "  SensorPage.HighAlarm: 15.0 ppm => 20.0 ppm", the values aligned.
QString DiffText(const std::vector<SnapshotDiffRow>& rows)
{
    // The field name is the record and field joined by a dot, as in SensorPage.HighAlarm, which
    // keeps fields of the same name on two pages apart. Aligning is left to RecordTextBlock.
    FieldTexts fields;
    for (const SnapshotDiffRow& r : rows)
        fields.emplace_back(r.record + QLatin1Char('.') + r.field,
                            WithUnit(r.before, r.unit) + QStringLiteral(" => ") + WithUnit(r.after, r.unit));
    return RecordTextBlock(QStringLiteral("Differences"), fields);
}

QString RecordTitle(const HistoryRecord& r)
{
    // Names a record in the titles of diff and restore and in the restore question. The four texts
    // go in with one arg call, so a percent sign in a serial number or id is not taken for a place
    // to fill.
    return QStringLiteral("record %1 (%2, %3, %4)")
        .arg(Shown(r.id), LocalTimeText(r.time), Shown(r.operation), QuotedRecordText(r.detector.serialNumber));
}

QJsonObject RecordSideJson(const HistoryRecord& r)
{
    // The short form of a record for one side of a comparison; the full one comes from show.
    return {{QStringLiteral("Id"), r.id},
            {QStringLiteral("Time"), LocalTimeIso(r.time)},
            {QStringLiteral("SerialNumber"), r.detector.serialNumber}};
}

// --- the detector ------------------------------------------------------------

QString SerialOf(const DeviceInfo& info) { return DetectorFieldText(info.SerialNumber, sizeof info.SerialNumber); }

HistorySnapshot SnapshotOf(const DeviceInfo& info, const PageImage& pages)
{
    // Packs a live reading into the form the history uses, so that DiffSnapshots can compare
    // detector and record alike. All three parts are present in it.
    return HistorySnapshot::Of(&info, &pages.Settings, &pages.Sensor);
}

// Identification and both pages over one connection.
LinkResult ReadDetector(CliSession& session, DeviceInfo& info, PageImage& pages)
{
    return RunDeviceOperation(session.link, Operations::ReadDevice, [&](TComSGD& l) {
        // Identification comes first, and the pages are read only when it succeeded; info and
        // pages are of use to the caller only on LR::Success.
        LinkResult r = IdentifyDevice(l, info);
        if (r == LR::Success)
            r = ReadPagesWithRetries(l, pages.Settings, pages.Sensor);
        return r;
    }, &session.ctx);
}

// A write with its read-back, over one connection of op: the detector is
// identified and read, compose builds the image to write from what it holds
// now (or gives the reason why nothing may be written), the leading extents of
// the write mode and, when it differs, the logo are written, and the pages are
// read back.
struct CheckedWrite {
    // Read in this order: when result is not Success the images may be partly filled; when refusal
    // is set, readBack was never read. Only with Success and an empty refusal do wanted and
    // readBack belong together.
    LinkResult result = LR::Success;
    QString refusal;  // nothing was written, and why
    DeviceInfo info{};
    PageImage before{}, wanted{}, readBack{};
};
using ComposeWrite = std::function<QString(const DeviceInfo& info, const PageImage& now, PageImage& wanted)>;

CheckedWrite WriteAndReadBack(CliSession& session, const DeviceOperation& op, int mode, const ComposeWrite& compose)
{
    CheckedWrite w;
    w.result = RunDeviceOperation(session.link, op, [&](TComSGD& l) {
        LinkResult r = IdentifyDevice(l, w.info);
        if (r == LR::Success)
            r = ReadPagesWithRetries(l, w.before.Settings, w.before.Sensor);
        if (r != LR::Success)
            return r;
        // The new image starts as a copy of what the detector holds now, so a compose function
        // that touches one field leaves all others at their current value.
        w.wanted = w.before;
        w.refusal = compose(w.info, w.before, w.wanted);
        // A refusal ends the operation with r still at Success, since the link itself worked. That
        // is why a caller has to test refusal as well as result.
        if (!w.refusal.isEmpty())
            return r;
        // The pages go first, and the logo only after they were written. The logo has a write of
        // its own and is left out when its bytes did not change, which spares the detector a
        // needless write and commit.
        r = WritePagesWithRetries(l, w.wanted, mode);
        if (r == LR::Success
            && std::memcmp(w.wanted.Settings.LogoText, w.before.Settings.LogoText, sizeof w.before.Settings.LogoText) != 0)
            r = WriteAndCommitLogo(l, ConfiguredLogoText(w.wanted));
        // Read last, after the logo, so that the comparison covers everything this operation
        // wrote.
        if (r == LR::Success)
            r = ReadPagesWithRetries(l, w.readBack.Settings, w.readBack.Sensor);
        return r;
    }, &session.ctx);
    return w;
}

// The fields the detector does not hold as written; empty when it holds
// every one.
QString Unverified(const CheckedWrite& w)
{
    // Both sides get the same identification and the same time, so a row can only come from the
    // pages. The left side is the image that was to be written and the right one what came back,
    // hence "written" for before and "read back" for after.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const auto rows = DiffSnapshots({SnapshotOf(w.info, w.wanted), now}, {SnapshotOf(w.info, w.readBack), now},
                                    SnapshotDiffScope::Restored);
    QStringList fields;
    for (const SnapshotDiffRow& r : rows)
        fields << QStringLiteral("%1 (written %2, read back %3)").arg(r.field, WithUnit(r.before, r.unit), WithUnit(r.after, r.unit));
    return fields.isEmpty() ? QString()
                            : QStringLiteral("the detector does not hold what was written: ") + fields.join(QStringLiteral(", "));
}

// What a checked write changed, or why it failed.
int ReportWrite(const CliArgs& args, CliSession& session, QTextStream& out, QTextStream& err, const CheckedWrite& w,
                QJsonObject json, const QString& doneLine)
{
    // A page the detector does not hold as written is named by the write path.
    if (w.result != LR::Success)
        return Failed(out, err, LinkResultLine(w.result, session.ctx));
    // The reason may be a full sentence or a clause. "Value too high." gets a new sentence after
    // it, "value too high" a semicolon, so the message reads well either way.
    if (!w.refusal.isEmpty())
        return CliOut::UsageError(err, args, w.refusal.endsWith(QLatin1Char('.')) ? w.refusal + QStringLiteral(" Nothing was written.")
                                                                                 : w.refusal + QStringLiteral("; nothing was written"));
    // Checked before anything is printed as done: a write that the link accepted but that does not
    // read back the same is a failure.
    const QString unverified = Unverified(w);
    if (!unverified.isEmpty())
        return Failed(out, err, unverified);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Compares the state before with the state read back and not with the wanted image, so the
    // list tells what really changed in the detector. It is empty when the values were there
    // already.
    const auto changes = DiffSnapshots({SnapshotOf(w.info, w.before), now}, {SnapshotOf(w.info, w.readBack), now},
                                       SnapshotDiffScope::Restored);
    if (args.json) {
        json.insert(QStringLiteral("Changes"), DiffJson(changes));
        CliOut::PrintJson(out, QJsonDocument(json));
    } else {
        CliOut::Write(out, doneLine + QLatin1Char('\n') + (changes.empty() ? QString() : DiffText(changes)));
    }
    return kExitOk;
}

// --- the commands ------------------------------------------------------------

int RunHistoryList(const CliArgs& args, QTextStream& out, QTextStream& err)
{
    OpenedHistory h = OpenHistory();
    std::vector<HistoryRecord> records;
    // A history not yet begun is no error for a list: the note goes out and an empty list follows,
    // so a script still gets [] or the CSV header and a good status. One that is there but cannot
    // be opened is a failure.
    if (h.absent) {
        CliOut::Note(args, err, h.error);
    } else if (!h.store) {
        return Failed(out, err, h.error);
    } else {
        // A read-only history can still be listed; the reason is only noted.
        if (h.store->isReadOnly())
            CliOut::Note(args, err, h.store->readOnlyReason());
        QString error;
        records = h.store->list(args.detector, 0, &error);
        // An empty result alone does not tell a failure from a detector without records, so error
        // decides.
        if (!error.isEmpty())
            return Failed(out, err, error);
    }
    // The calibration view prints the same records in its own way and takes over the output and
    // the status from here.
    if (args.calibrations)
        return PrintCalibrations(args, records, out, err);
    if (args.json) {
        QJsonArray a;
        for (const HistoryRecord& r : records)
            a.append(RecordJson(r));
        CliOut::PrintJson(out, QJsonDocument(a));
    } else if (args.csv) {
        QString text = CsvHeader();
        for (const HistoryRecord& r : records)
            text += CsvLine(r);
        CliOut::Write(out, text);
    } else {
        QString text;
        for (const HistoryRecord& r : records)
            text += RecordLine(r);
        CliOut::Write(out, text);
    }
    return kExitOk;
}

int RunHistorySync(const CliArgs& args, QTextStream& out, QTextStream& err)
{
    const QString server = HistoryServerSetting();
    // Without a server there is nowhere to send to, so this fails before the database is looked
    // at.
    if (server.isEmpty())
        return Failed(out, err, QStringLiteral("no fleet server: [HISTORY] Server= of LUMARO.INI is not set"));
    const QString path = HistoryDatabasePath();
    HistorySyncReport report;
    // With no database there is nothing to send. That counts as a sync that went well with zero
    // records, and the file is not created.
    if (QFileInfo::exists(path)) {
        HistoryStore store(path);
        report = SyncHistory(store, server);
    } else {
        report.ok = true;
        report.pending = 0;
    }
    // The count already sent is given with the error, as a sync may stop part of the way through.
    if (!report.ok)
        return Failed(out, err, QStringLiteral("history sync stopped after %1 sent: %2").arg(report.sent).arg(report.error));
    if (args.json) {
        CliOut::PrintJson(out, QJsonDocument(QJsonObject{{QStringLiteral("Sent"), report.sent},
                                                         {QStringLiteral("Inserted"), report.inserted},
                                                         {QStringLiteral("Pending"), report.pending}}));
    } else {
        CliOut::PrintLine(out, QStringLiteral("Records sent to the fleet server: %1 (%2 new); still pending: %3.")
                                   .arg(report.sent)
                                   .arg(report.inserted)
                                   .arg(report.pending));
    }
    return kExitOk;
}

int RunShow(const CliArgs& args, QTextStream& out, QTextStream& err)
{
    QString error;
    const auto record = FindRecord(args.operand, &error);
    if (!record)
        return Failed(out, err, error);
    if (args.json) {
        // Before and After are left out when the snapshot is empty, so a key that is present has
        // content.
        QJsonObject o{{QStringLiteral("Record"), RecordDetailsJson(*record)}};
        if (!record->before.empty())
            o.insert(QStringLiteral("Before"), SnapshotJson(record->before));
        if (!record->after.empty())
            o.insert(QStringLiteral("After"), SnapshotJson(record->after));
        CliOut::PrintJson(out, QJsonDocument(o));
    } else {
        CliOut::Write(out, RecordText(*record));
    }
    return kExitOk;
}

int RunDiff(const CliArgs& args, CliSession& session, QTextStream& out, QTextStream& err)
{
    // Needs at least one operand. The first record is found and checked before the detector is
    // asked, so a mistyped id costs no link traffic.
    QString error;
    const auto from = FindRecord(args.operands.at(0), &error);
    if (!from)
        return Failed(out, err, error);
    // Records are compared by what the detector held when their operation began; the after
    // snapshot plays no part here, for either side.
    if (from->before.empty())
        return Failed(out, err, QStringLiteral("record %1 holds no snapshot to compare").arg(Shown(from->id)));
    // The second side comes from another record or from the detector in the cradle. Both branches
    // fill the same three values, so the output below need not know which it was.
    SnapshotAt to;
    QString toTitle;
    QJsonValue toJson;
    if (args.operands.size() > 1) {
        const auto other = FindRecord(args.operands.at(1), &error);
        if (!other)
            return Failed(out, err, error);
        if (other->before.empty())
            return Failed(out, err, QStringLiteral("record %1 holds no snapshot to compare").arg(Shown(other->id)));
        to = {other->before, other->time};
        toTitle = RecordTitle(*other);
        toJson = RecordSideJson(*other);
    } else {
        DeviceInfo info{};
        PageImage now{};
        const LinkResult r = ReadDetector(session, info, now);
        if (r != LR::Success)
            return Failed(out, err, LinkResultLine(r));
        // The live reading gets the current time, while a record keeps its own, so the stamps of
        // each side are dated from the moment that side was read.
        to = {SnapshotOf(info, now), QDateTime::currentDateTimeUtc()};
        toTitle = QStringLiteral("the detector now (%1)").arg(QuotedRecordText(SerialOf(info)));
        toJson = QJsonObject{{QStringLiteral("Detector"), SerialOf(info)}};
    }
    // No scope is given here, unlike in the write path, where RestoreScope-like limits would hide
    // fields that a restore leaves alone.
    const auto rows = DiffSnapshots({from->before, from->time}, to);
    if (args.json) {
        CliOut::PrintJson(out, QJsonDocument(QJsonObject{{QStringLiteral("From"), RecordSideJson(*from)},
                                                         {QStringLiteral("To"), toJson},
                                                         {QStringLiteral("Differences"), DiffJson(rows)}}));
        return kExitOk;
    }
    QString text = QStringLiteral("From: %1\nTo:   %2\n").arg(RecordTitle(*from), toTitle);
    text += rows.empty() ? QStringLiteral("No differences.\n") : DiffText(rows);
    CliOut::Write(out, text);
    return kExitOk;
}

int RunRestore(const CliArgs& args, CliSession& session, QTextStream& out, QTextStream& err)
{
    // Asked first, so that a script without --yes fails before the detector is read and not at the
    // question.
    if (!MayAsk(args))
        return CliOut::UsageError(err, args, QStringLiteral("restore writes to the detector: give --yes, or run it on a terminal"));
    QString error;
    const auto record = FindRecord(args.operand, &error);
    if (!record)
        return Failed(out, err, error);
    // Both pages are needed, since the image to write is composed from the two together.
    const auto snapshot = SnapshotPages(record->before);
    if (!snapshot)
        return Failed(out, err, QStringLiteral("record %1 holds no snapshot of both pages: nothing to restore").arg(Shown(record->id)));
    // The serial number is taken from the snapshot and not from the record's own detector fields:
    // it has to name the detector whose values are about to be written.
    const QString recordSerial = DetectorFrom(record->before, false).serialNumber;

    // What the detector holds now, and what a restore would change: the
    // question shows it, and the write goes ahead only on the same detector
    // with the same values.
    DeviceInfo info{};
    PageImage now{};
    LinkResult r = ReadDetector(session, info, now);
    if (r != LR::Success)
        return Failed(out, err, LinkResultLine(r));
    const QString serial = SerialOf(info);
    // Values of another detector are written only when asked for by option. The message gives both
    // serial numbers, so that a wrong record and a wrong detector in the cradle can be told apart.
    if (serial != recordSerial && !args.toOtherDetector)
        return CliOut::UsageError(err, args, QStringLiteral("record %1 is of detector %2, this is %3: give --to-other-detector "
                                                            "to restore it onto this one; nothing was written")
                                                 .arg(Shown(record->id), QuotedRecordText(recordSerial), QuotedRecordText(serial)));
    // Holds for --to-other-detector as well: the option lifts the check of the serial number, not
    // the one of the sensor type.
    if (CheckConfigSensorType(*snapshot, now) != LR::Success)
        return Failed(out, err, LinkResultLine(LR::WrongConfigFile));
    const RestoreTarget target = serial == recordSerial ? RestoreTarget::SameDetector : RestoreTarget::OtherDetector;
    const QDateTime readTime = QDateTime::currentDateTimeUtc();
    // Compares the present image with the one a restore would give, composed by the same call as
    // for the write below. The question therefore lists only what a restore changes, and not every
    // field in which the record differs.
    const auto changes = DiffSnapshots({SnapshotOf(info, now), readTime},
                                       {SnapshotOf(info, ComposeRestoredImage(*snapshot, now, target)), readTime},
                                       SnapshotDiffScope::Restored);
    QJsonObject json{{QStringLiteral("Record"), record->id}};
    // Nothing would change, so the command ends well without a question and without a write.
    // Restored is false in the JSON, which lets a script tell this case from a real restore.
    if (changes.empty()) {
        json.insert(QStringLiteral("Restored"), false);
        json.insert(QStringLiteral("Changes"), QJsonArray());
        if (args.json)
            CliOut::PrintJson(out, QJsonDocument(json));
        else
            CliOut::PrintLine(out, QStringLiteral("Nothing to restore: the detector holds the values of %1.").arg(RecordTitle(*record)));
        return kExitOk;
    }
    // The list is needed for the question, and with --yes it is shown only where progress is. It
    // goes to standard error, which leaves standard output to the result.
    if (!args.yes || CliOut::ShowsProgress(args)) {
        err << QStringLiteral("Restore onto detector %1 the values of %2:\n").arg(QuotedRecordText(serial), RecordTitle(*record))
            << DiffText(changes);
        err.flush();
    }
    if (!args.yes && !AskOnTerminal(err, QStringLiteral("Write these values back to the detector?")))
        return Failed(out, err, QStringLiteral("Restore not confirmed; nothing was written."));

    // The detector is read again inside the write, because it may have been swapped or changed
    // while the question stood on the terminal. The reading shown to the user is used only for
    // comparing.
    const CheckedWrite w = WriteAndReadBack(session, Operations::Restore, 2, [&](const DeviceInfo& again, const PageImage& current, PageImage& wanted) {
        if (SerialOf(again) != serial)
            return QStringLiteral("another detector (%1) is in the cradle now").arg(QuotedRecordText(SerialOf(again)));
        // The values shown in the question are the ones replaced.
        const PageImage asAsked = ComposeRestoredImage(now, current);
        // Laying the earlier values over the current image changes nothing as long as the
        // restorable ones are the same. If an alarm read 15.0 for the question and is 20.0 now,
        // asAsked holds 15.0 and differs, and the restore is refused.
        if (std::memcmp(&asAsked, &current, sizeof current) != 0)
            return QStringLiteral("the detector's settings changed since they were read");
        // Composed from the fresh reading, so what a restore does not touch keeps its latest value
        // and not the one from before the question.
        wanted = ComposeRestoredImage(*snapshot, current, target);
        return QString();
    });
    // Set before the outcome is known, but printed by ReportWrite only after the write and its
    // check went well.
    json.insert(QStringLiteral("Restored"), true);
    return ReportWrite(args, session, out, err, w, json, QStringLiteral("Restored the values of %1.").arg(RecordTitle(*record)));
}

int RunSaveConfig(const CliArgs& args, CliSession& session, QTextStream& out, QTextStream& err)
{
    // The operand is the file to write, with a single "-" for standard output.
    const bool toStdout = args.operand == QLatin1String("-");
    if (toStdout && args.json)
        return CliOut::UsageError(err, args, QStringLiteral("--json and - would both write to standard output"));
    DeviceInfo info{};
    PageImage pages{};
    const LinkResult r = ReadDetector(session, info, pages);
    // The detector is read before the output is opened, so a failed reading leaves a file of that
    // name as it was.
    if (r != LR::Success)
        return Failed(out, err, LinkResultLine(r));
    // The writer may go to standard output without passing through this stream, so text still held
    // in its buffer has to go out first to keep the order.
    out.flush();
    FileWriter file = toStdout ? FileWriter::ToStandardOutput() : FileWriter(args.operand);
    file.write(ConfigFileFromPages(pages));
    file.commit();
    // No closing line here: it would end up inside the configuration that is being piped.
    if (toStdout)
        return kExitOk;
    if (args.json)
        CliOut::PrintJson(out, QJsonDocument(QJsonObject{{QStringLiteral("File"), args.operand},
                                                         {QStringLiteral("SerialNumber"), SerialOf(info)}}));
    else
        CliOut::PrintLine(out, QStringLiteral("Configuration of detector %1 saved: %2").arg(QuotedRecordText(SerialOf(info)), Shown(args.operand)));
    return kExitOk;
}

int RunSet(const CliArgs& args, CliSession& session, QTextStream& out, QTextStream& err)
{
    QString error;
    // The assignments are parsed before the link is used, so a malformed one is reported without
    // touching the detector.
    const std::vector<SettingsAssignment> assignments = ParseSettingsAssignments(args.operands, &error);
    if (!error.isEmpty())
        return CliOut::UsageError(err, args, error);
    // The values are applied inside the operation, onto the image just read, and fields not named
    // keep what the detector holds. A reason left in why becomes the refusal, and then nothing is
    // written, not even the assignments that were fine.
    const CheckedWrite w = WriteAndReadBack(session, Operations::WriteDevice, 0, [&](const DeviceInfo&, const PageImage&, PageImage& wanted) {
        QString why;
        ApplySettingsAssignments(assignments, wanted, &why);
        return why;
    });
    // The serial number comes from the identification made during the write. The line is built in
    // any case but printed only on success, so an info left empty by a failed link does not show.
    return ReportWrite(args, session, out, err, w, {}, QStringLiteral("Written to detector %1.").arg(QuotedRecordText(SerialOf(w.info))));
}

}  // namespace

int RunHistoryCommand(const CliArgs& args, CliSession& session, QTextStream& out, QTextStream& err)
{
    // Loaded before any command runs, as the messages below may need these texts.
    LoadCliTexts();
    switch (args.command) {
    case CliCommand::History:
        // History covers two commands: without an operand it lists the records, with one it syncs
        // them to the fleet server.
        return args.operand.isEmpty() ? RunHistoryList(args, out, err) : RunHistorySync(args, out, err);
    case CliCommand::Show:
        return RunShow(args, out, err);
    case CliCommand::Diff:
        return RunDiff(args, session, out, err);
    default:
        break;
    }
    // Reached only when the caller sends a command that does not belong here; it still ends with a
    // message and a failing status.
    return Failed(out, err, QStringLiteral("not a history command"));
}

int RunRestoreCommand(const CliArgs& args, CliSession& session, QTextStream& out, QTextStream& err)
{
    // The same first step as in RunHistoryCommand, since either function may be the only one
    // called in a run.
    LoadCliTexts();
    switch (args.command) {
    case CliCommand::Restore:
        return RunRestore(args, session, out, err);
    case CliCommand::SaveConfig:
        return RunSaveConfig(args, session, out, err);
    case CliCommand::Set:
        return RunSet(args, session, out, err);
    default:
        break;
    }
    // A new command routed here needs its own case above, or it ends in this error before anything
    // is read or written.
    return Failed(out, err, QStringLiteral("not a restore command"));
}
