#pragma once
// Records as the operations will make them, for the history's tests, its
// helper process and its benchmark.
#include <cstring>

#include <QJsonObject>
#include <QString>

#include "GlobalUtils.h"
#include "CalibrationRecord.h"
#include "HistoryRecord.h"

namespace history_samples {

inline DeviceInfo Identity(const QString& serial, std::uint8_t firmware = 23)
{
    DeviceInfo info{};
    info.ModelCode = kExpectedModel;
    info.HardwareVersion = 3;
    info.FirmwareVersion = firmware;
    info.LifeCounter = 40'000'000u;
    const QByteArray bytes = serial.toLatin1();
    std::memcpy(info.SerialNumber, bytes.constData(), std::min<size_t>(sizeof info.SerialNumber, size_t(bytes.size())));
    return info;
}

// A Read Device of the detector with the given serial number: identity and
// both pages, ended at timeMs.
inline HistoryRecord Read(const QString& serial, qint64 timeMs, std::int16_t lowAlarm = 100)
{
    HistoryRecord r = NewHistoryRecord(QStringLiteral("ReadDevice"));
    r.time = QDateTime::fromMSecsSinceEpoch(timeMs, Qt::UTC);
    r.started = QDateTime::fromMSecsSinceEpoch(timeMs - 160, Qt::UTC);
    r.resultText = QStringLiteral("Read Device ... OK");
    PageImage pages = DefaultPageImage();
    pages.Sensor.LowAlarm = std::uint16_t(lowAlarm);
    const QByteArray bytes = serial.toLatin1();
    std::memcpy(pages.Settings.SerialNumber, bytes.constData(),
                std::min<size_t>(sizeof pages.Settings.SerialNumber, size_t(bytes.size())));
    const DeviceInfo info = Identity(serial);
    r.before = HistorySnapshot::Of(&info, &pages.Settings, &pages.Sensor);
    r.detector = DetectorFrom(r.before, false);
    return r;
}

// A record with every part filled, texts included that would break a
// statement built by pasting them in.
inline HistoryRecord Everything(const QString& serial, qint64 timeMs)
{
    HistoryRecord r = Read(serial, timeMs);
    r.operation = QStringLiteral("WriteDevice'); DROP TABLE records; --");
    r.result = 146;
    r.resultText = QStringLiteral("Schreiben fehlgeschlagen: \"Modell\" ≠ 1; ; 'x'");
    r.login = QStringLiteral("o'brien");
    PageImage after = DefaultPageImage();
    after.Sensor.HighAlarm = 200;
    after.Sensor.SpanGas = -100;
    r.after = HistorySnapshot::Of(nullptr, &after.Settings, &after.Sensor);
    r.logKind = QStringLiteral("EventLog");
    r.logImage = QByteArray(1024, '\0');
    for (int i = 0; i < r.logImage.size(); ++i) r.logImage[i] = char(i * 7);
    r.csvPath = QStringLiteral("C:\\Logs\\%1_EVENT_240102030405.CSV").arg(serial);
    r.firmwareHeader = QByteArray(128, '\x01');
    r.firmwareCrc = 0xBEEF;
    r.firmwareBefore = 23;
    r.firmwareAfter = 30;
    r.spanGasBefore = 250;
    r.spanGasAfter = -5;
    r.values = QJsonObject{{QStringLiteral("CylinderLot"), QStringLiteral("L-2291")},
                           {QStringLiteral("CylinderExpiry"), QStringLiteral("2026-03-31")},
                           {QStringLiteral("SpanCountBefore"), 5476},
                           {QStringLiteral("PeakReading"), 12.5}};
    r.certificate = QStringLiteral("QC-%1-%2").arg(serial).arg(timeMs);
    r.detector.simulated = true;
    return r;
}

// A full calibration of the detector with the given serial number, ended at
// timeMs: its sensor page as found (span count spanBefore) and after (span
// count spanAfter, MinSpanCount minSpan), a cylinder, a calibration interval
// of calDays.
inline HistoryRecord Calibration(const QString& serial, qint64 timeMs, int spanBefore, int spanAfter, bool passed = true,
                                 int minSpan = 1822, int calDays = 90)
{
    const HistoryRecord read = Read(serial, timeMs);
    PageImage pages = DefaultPageImage();
    if (const auto s = read.before.settingsPage())
        pages.Settings = *s;
    pages.Sensor.CalInterval = std::uint32_t(calDays) * 86400u;
    pages.Sensor.SensorCode = 1;
    pages.Sensor.ZeroCount = 819;
    pages.Sensor.SpanCount = std::uint16_t(spanBefore);
    pages.Sensor.MinSpanCount = std::uint16_t(minSpan);
    pages.Sensor.SpanGas = 250;
    const DeviceInfo info = Identity(serial);
    CalibrationRun run;
    run.started = QDateTime::fromMSecsSinceEpoch(timeMs - 185'000, Qt::UTC);
    run.ended = QDateTime::fromMSecsSinceEpoch(timeMs, Qt::UTC);
    run.before = HistorySnapshot::Of(&info, &pages.Settings, &pages.Sensor);
    SensorPage after = pages.Sensor;
    after.ZeroCount = 822;
    after.SpanCount = std::uint16_t(spanAfter);
    run.after = HistorySnapshot::Of(nullptr, nullptr, &after);
    run.cylinder = TestGasCylinder{250, QStringLiteral("LOT-88A17"), QDate(2030, 1, 31)};
    run.passed = passed;
    run.outcome = passed ? QStringLiteral("passed") : QStringLiteral("failed");
    run.reason = passed ? QStringLiteral("Calibration ... OK") : QStringLiteral("Calibration ... NG");
    run.technician = QStringLiteral("J. Brandt");
    return MakeCalibrationRecord(run);
}

}  // namespace history_samples
