#pragma once
// One recorded operation of the instrument history: who did what to which
// detector, with what result, and what it read or wrote. Plain values; the
// store (HistoryStore) and the fleet server (HistoryServer) keep them.
#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include "GlobalUtils.h"

// The detector's identity block and both pages as they travel on the link:
// DeviceInfo as received (18 bytes), the settings and sensor pages in wire
// form (128 bytes each, multi-byte fields big-endian). A part that was not
// read is empty.
struct HistorySnapshot {
    QByteArray identity;
    QByteArray settings;
    QByteArray sensor;

    // From the in-memory records of the device layer; a null pointer leaves
    // that part empty.
    static HistorySnapshot Of(const DeviceInfo* info, const SettingsPage* settings, const SensorPage* sensor);

    bool empty() const { return identity.isEmpty() && settings.isEmpty() && sensor.isEmpty(); }
    // The parts decoded; empty when absent or not of their size.
    std::optional<DeviceInfo> deviceInfo() const;
    std::optional<SettingsPage> settingsPage() const;
    std::optional<SensorPage> sensorPage() const;

    bool operator==(const HistorySnapshot&) const = default;
};

// The detector an operation worked on. Numbers are -1 when not known.
struct HistoryDetector {
    QString serialNumber;
    int modelCode = -1;
    int firmwareVersion = -1;  // tens and units (23 is 2.3)
    int hardwareVersion = -1;
    int sensorCode = -1;
    bool simulated = false;   // the simulated detector, not an instrument

    bool operator==(const HistoryDetector&) const = default;
};

struct HistoryRecord {
    QString id;           // UUID text without braces, unique in every history
    QDateTime time;       // when the operation ended, UTC, milliseconds
    QDateTime started;    // when it began, UTC; invalid when not known
    QString host;         // the bench's host name
    QString login;        // the user's login on it
    QString toolVersion;
    QString operation;    // the operation's name, e.g. "ReadDevice"
    int result = 0;       // its LinkResult
    QString resultText;   // the text shown for it
    HistoryDetector detector;

    // What the operation found before it changed anything (for a read: what
    // it read), and what the detector held after a write (read back).
    HistorySnapshot before;
    HistorySnapshot after;

    // A downloaded log: its kind ("EventLog", "StatusLog"...), the image as
    // received and the CSV file written from it.
    QString logKind;
    QByteArray logImage;
    QString csvPath;

    // A firmware upgrade: the image's first block, the CRC of its body and
    // the detector's firmware version before and after.
    QByteArray firmwareHeader;
    int firmwareCrc = -1;
    int firmwareBefore = -1;
    int firmwareAfter = -1;

    // Span gas concentration in tenths before and after an operation that
    // sets it (calibration, span gas change).
    std::optional<int> spanGasBefore;
    std::optional<int> spanGasAfter;

    // Further named values of the operation that no page holds, numbers or
    // texts under stable keys: a calibration's cylinder (lot, expiry), its
    // zero and span counts, the technician, a bump test's peak and time to
    // alarm.
    QJsonObject values;
    // Number of a calibration certificate, unique in the history; empty for
    // none.
    QString certificate;

    bool operator==(const HistoryRecord&) const = default;
};

// A record of the named operation ending now: a fresh id, the time, this
// bench's host name and login and the tool's version.
HistoryRecord NewHistoryRecord(const QString& operation);

// The identity of a detector from what was read: the identity block when
// there is one, else the settings page; the sensor code from the sensor page.
HistoryDetector DetectorFrom(const HistorySnapshot& snapshot, bool simulated);

// The text of a detector's 8-bit text field (up to its first zero byte).
QString DetectorFieldText(const char* bytes, int size);
