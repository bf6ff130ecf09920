/*
 * Converts between the detector's structures and the bytes a history record stores, and starts new
 * records. Pages are kept in their wire encoding, while the identity block is a plain memory copy.
 * Reading back checks the stored length first, so missing or cut data gives no value.
 */
#include "HistoryRecord.h"

#include <cstring>

#include <QSysInfo>
#include <QUuid>

#include "HistoryPlatform.h"
#include "LogCsv.h"
#include "ProfileFile.h"

namespace {

// Copies the object's memory as it stands, so T must be trivially copyable and its layout becomes
// part of the stored format. Changing DeviceInfo's size makes older identity blocks unreadable.
template <typename T>
QByteArray BytesOf(const T& value)
{
    return QByteArray(reinterpret_cast<const char*>(&value), int(sizeof value));
}

QByteArray WireBytes(const WirePage& wire)
{
    return QByteArray(reinterpret_cast<const char*>(wire.data()), int(wire.size()));
}

std::optional<WirePage> WireOf(const QByteArray& bytes)
{
    WirePage wire{};
    // An absent page is an empty array and fails this same test, so it needs no separate flag.
    if (bytes.size() != int(wire.size())) return std::nullopt;
    std::memcpy(wire.data(), bytes.constData(), wire.size());
    return wire;
}

}  // namespace

// A null pointer marks a part that was not read; its array stays empty.
HistorySnapshot HistorySnapshot::Of(const DeviceInfo* info, const SettingsPage* settings, const SensorPage* sensor)
{
    HistorySnapshot s;
    if (info) s.identity = BytesOf(*info);
    if (settings) s.settings = WireBytes(EncodeSettingsPage(*settings));
    if (sensor) s.sensor = WireBytes(EncodeSensorPage(*sensor));
    return s;
}

std::optional<DeviceInfo> HistorySnapshot::deviceInfo() const
{
    DeviceInfo info{};
    if (identity.size() != int(sizeof info)) return std::nullopt;
    std::memcpy(&info, identity.constData(), sizeof info);
    return info;
}

std::optional<SettingsPage> HistorySnapshot::settingsPage() const
{
    const auto wire = WireOf(settings);
    if (!wire) return std::nullopt;
    return SettingsPageFromWire(*wire);
}

std::optional<SensorPage> HistorySnapshot::sensorPage() const
{
    const auto wire = WireOf(sensor);
    if (!wire) return std::nullopt;
    return SensorPageFromWire(*wire);
}

// The bytes are decoded as Windows-1252, so 0xE9 becomes "é" whatever the computer's locale.
QString DetectorFieldText(const char* bytes, int size) { return DecodeWindows1252(DetectorText(bytes, size)); }

// Prefers the identity block and falls back to the settings page, which gives no model code, so
// modelCode then keeps its default. The sensor code comes from the sensor page in either case.
HistoryDetector DetectorFrom(const HistorySnapshot& snapshot, bool simulated)
{
    HistoryDetector d;
    d.simulated = simulated;
    if (const auto info = snapshot.deviceInfo()) {
        d.serialNumber = DetectorFieldText(info->SerialNumber, sizeof info->SerialNumber);
        d.modelCode = info->ModelCode;
        d.firmwareVersion = info->FirmwareVersion;
        d.hardwareVersion = info->HardwareVersion;
    } else if (const auto page = snapshot.settingsPage()) {
        d.serialNumber = DetectorFieldText(page->SerialNumber, sizeof page->SerialNumber);
        d.firmwareVersion = page->FirmwareVersion;
        d.hardwareVersion = page->HardwareVersion;
    }
    if (const auto sensor = snapshot.sensorPage()) d.sensorCode = sensor->SensorCode;
    return d;
}

// Fills in what is known when the record is made. The detector, snapshots and result are left to
// the caller, and time is the moment of this call in UTC.
HistoryRecord NewHistoryRecord(const QString& operation)
{
    HistoryRecord r;
    r.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    r.time = QDateTime::currentDateTimeUtc();
    r.host = QSysInfo::machineHostName();
    r.login = HistoryPlatform::UserLogin();
    r.toolVersion = QStringLiteral(LUMARO_TOOL_VERSION);
    r.operation = operation;
    return r;
}
