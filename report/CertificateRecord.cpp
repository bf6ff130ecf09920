/*
 * Turns a history record into the plain data a certificate is printed from, and proposes a file
 * name for it. The calibration details decide whether there is a certificate at all; shop settings
 * go in first, then recorded values are laid over them. Readings are not filled in, so the
 * certificate omits them.
 */
#include "CertificateRecord.h"

#include "CalibrationRecord.h"
#include "DeviceUtils.h"

namespace {

// The detector's text fields up to their first zero byte.
template <std::size_t N>
QString FieldText(const char (&bytes)[N])
{
    return DetectorFieldText(bytes, int(N));
}

}  // namespace

std::optional<CertificateData> CertificateFromRecord(const HistoryRecord& record, const CertificateSettings& settings)
{
    const std::optional<CalibrationDetails> cal = CalibrationOf(record);
    if (!cal)
        return std::nullopt;
    CertificateData d;
    ApplyCertificateSettings(d, settings);
    // Must follow ApplyCertificateSettings, which may set the technician itself and would
    // otherwise overwrite the recorded name.
    if (!cal->technician.isEmpty())
        d.technician = cal->technician;
    d.number = record.certificate;
    d.serialNumber = record.detector.serialNumber;
    // A negative code means unknown and leaves the model empty; 0 still prints, as "QOR (0)".
    if (record.detector.modelCode >= 0)
        d.model = QStringLiteral("QOR (%1)").arg(record.detector.modelCode);
    if (record.detector.firmwareVersion >= 0)
        d.firmware = FormatFirmwareVersion(std::uint8_t(record.detector.firmwareVersion));
    if (const std::optional<SettingsPage> page = record.before.settingsPage())
        d.userId = FieldText(page->UserId);
    d.sensorType = cal->sensorType;
    d.unit = cal->unit;
    d.time = record.time.toLocalTime();
    if (cal->cylinder) {
        d.concentration = cal->cylinder->concentration;
        d.lot = cal->cylinder->lot;
        d.expiry = cal->cylinder->expiry;
    }
    // Either side may be missing on its own; its counts then stay unset, which differs from a
    // count of 0.
    if (cal->before) {
        d.zeroCount.before = cal->before->zeroCount;
        d.spanCount.before = cal->before->spanCount;
        d.minSpanCount.before = cal->before->minSpanCount;
    }
    if (cal->after) {
        d.zeroCount.after = cal->after->zeroCount;
        d.spanCount.after = cal->after->spanCount;
        d.minSpanCount.after = cal->after->minSpanCount;
    }
    d.passed = cal->passed;
    d.nextDue = cal->nextDue;
    return d;
}

QString CertificateFileName(const HistoryRecord& record)
{
    // With serial QS1 and number A/7 the result is "QS1_CERT_A_7.pdf", so no path separator
    // survives.
    QString name = record.detector.serialNumber + QStringLiteral("_CERT_") + record.certificate + QStringLiteral(".pdf");
    // Only letters, digits and a few marks reach a file name.
    for (QChar& c : name)
        if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('_') && c != QLatin1Char('.'))
            c = QLatin1Char('_');
    return name;
}
