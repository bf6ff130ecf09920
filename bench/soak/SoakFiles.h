#pragma once
// The files the kill soak has written over and over: for each kind of file
// the tool writes, the content of generation g, made by the product's own
// composition code, so that the writer and the checker agree byte for byte
// on what a complete file of that generation holds.
#include <cstdint>
#include <cstring>

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include "EventLog.h"
#include "GasLog.h"
#include "GlobalUtils.h"
#include "Languages.h"
#include "LogCsv.h"
#include "StatusLog.h"

namespace soakfiles {

enum class Kind { Settings, EventLog, StatusLog, Eeprom, GasCsv, History, Count };

inline const char* Name(Kind k)
{
    switch (k) {
    case Kind::Settings: return "settings";
    case Kind::EventLog: return "event-log";
    case Kind::StatusLog: return "status-log";
    case Kind::Eeprom: return "eeprom";
    case Kind::GasCsv: return "gas-csv";
    case Kind::History: return "history";
    case Kind::Count: break;
    }
    return "?";
}

inline bool KindNamed(const QString& name, Kind& kind)
{
    for (int i = 0; i < int(Kind::Count); ++i)
        if (name == QLatin1String(Name(Kind(i)))) {
            kind = Kind(i);
            return true;
        }
    return false;
}

// The name under which the tool keeps each kind.
inline QString FileName(Kind k)
{
    switch (k) {
    case Kind::Settings: return QStringLiteral("LUMARO.INI");
    case Kind::EventLog: return QStringLiteral("QS00012345_EVENT_261230100000.CSV");
    case Kind::StatusLog: return QStringLiteral("QS00012345_STATUS_261230100000.CSV");
    case Kind::Eeprom: return QStringLiteral("EEPROM_261230100000.CSV");
    case Kind::GasCsv: return QStringLiteral("QS00012345_DAT_261230100000.CSV");
    case Kind::History: return QStringLiteral("LUMARO.DB");
    case Kind::Count: break;
    }
    return {};
}

inline std::uint8_t Byte(std::uint32_t g, std::uint32_t i)
{
    std::uint32_t x = g * 2654435761u ^ (i + 0x9E3779B9u) * 40503u;
    x ^= x >> 13;
    x *= 0x5bd1e995u;
    x ^= x >> 15;
    return std::uint8_t(x);
}

inline QDateTime Now() { return QDateTime(QDate(2026, 12, 30), QTime(10, 0, 0)); }

inline DeviceInfo Info(std::uint32_t g)
{
    DeviceInfo info{};
    info.ModelCode = kExpectedModel;
    info.HardwareVersion = 101;
    info.FirmwareVersion = 23;
    info.LifeCounter = 40'000'000u;
    const QByteArray serial = QByteArray::number(g).rightJustified(9, '0').right(9).prepend('G');
    std::memcpy(info.SerialNumber, serial.constData(), sizeof info.SerialNumber);
    return info;
}

inline SettingsPage Page(std::uint32_t g)
{
    SettingsPage page{};
    const QByteArray id = QByteArray::number(g % 1000000).rightJustified(6, '0');
    std::memcpy(page.UserId, id.constData(), sizeof page.UserId);
    return page;
}

inline LogImage Image(std::uint32_t g, int size)
{
    LogImage image{};
    image.Length = size;
    for (int i = 0; i < size; ++i)
        image.Data[i] = Byte(g, std::uint32_t(i));
    return image;
}

inline QByteArray EventCsv(std::uint32_t g)
{
    return EventLogCsv(ParseEventLog(Image(g, 384)), Info(g), Page(g), g % 2 == 1, Now());
}

inline QByteArray StatusCsv(std::uint32_t g)
{
    return StatusLogCsv(ParseStatusLog(Image(g, 896)), Info(g), Page(g), Now());
}

inline QByteArray EepromImage(std::uint32_t g)
{
    QByteArray image(2048, 0);
    for (int i = 0; i < image.size(); ++i)
        image[i] = char(Byte(g, std::uint32_t(i)));
    return image;
}

inline QByteArray EepromCsv(std::uint32_t g) { return EepromDumpCsv(EepromImage(g)); }

// The settings written in generation g: a [SOAK] section of GEN, FillKeys
// values FILL00 ... (10 to 2000 characters each, as a value reads back up to
// 2047 characters; up to 200 KB in all, so that writes take a while) and END.
constexpr int kFillKeys = 100;

inline QString FillKey(int i) { return QStringLiteral("FILL%1").arg(i, 2, 10, QLatin1Char('0')); }

inline QByteArray Fill(std::uint32_t g, int key)
{
    const int size = 10 + int((g * 7919u + std::uint32_t(key) * 104729u) % 1990u);
    QByteArray fill(size, 'x');
    for (int i = 0; i < size; ++i)
        fill[i] = char('a' + Byte(g, std::uint32_t(key * 4096 + i)) % 26);
    return fill;
}

inline QString GasText(int n) { return QStringLiteral("Text %1").arg(n); }

inline QList<QByteArray> GasHeader(std::uint32_t g)
{
    QList<QByteArray> lines;
    for (const QString& line : GasLogCsvHeader(Page(g), GasText))
        lines << EncodeForFiles(line);
    return lines;
}

inline int GasRows(std::uint32_t g) { return 20 + int(g % 200); }

inline QByteArray GasRow(std::uint32_t g, int i)
{
    GasReading r;
    r.sensor = {std::int16_t(Byte(g, std::uint32_t(i)) * 3), std::uint16_t(Byte(g, 7u * std::uint32_t(i))), 1, 0};
    r.battery = {405, 410, 2, 0};
    r.temperature = {std::int16_t(200 + i % 50), 250, 1, 0};
    r.batteryRead = r.temperatureRead = true;
    r.seconds = i;
    r.time = Now().addSecs(i);
    return EncodeForFiles(GasLogCsvRow(r));
}

// The whole gas CSV of generation g: its header and all its rows.
inline QByteArray GasCsv(std::uint32_t g)
{
    QByteArray out;
    for (const QByteArray& line : GasHeader(g))
        out += line + "\r\n";
    for (int i = 0; i < GasRows(g); ++i)
        out += GasRow(g, i) + "\r\n";
    return out;
}

// A record id of the history's form (a UUID's text) that sorts by generation.
inline QString HistoryId(std::uint32_t g)
{
    return QStringLiteral("5e0a0000-0000-4000-8000-%1").arg(qulonglong(g), 12, 10, QLatin1Char('0'));
}

}  // namespace soakfiles
