#pragma once
// Small text, number and file helpers shared by the settings file, the
// settings view and the CSV writers.
#include <cstdint>

#include <QByteArray>
#include <QString>
#include <QStringList>

enum class FieldKind { Integer, Decimal };

// Canonical text of a number field: digits up to the first other byte, "0"
// when there is none. Integers beyond the signed 32-bit range saturate.
QString NormalizeField(FieldKind kind, const QString& text);

// Splits text at delimiter into exactly count texts (missing ones empty).
QStringList SplitFields(const QString& text, const QString& delimiter, int count);

// Pads (left side true: in front) with fill to width, or cuts to width.
QString PadLeft(bool leftSide, int width, QChar fill, const QString& text);

// Waits the given seconds. On the thread of a running event loop it keeps
// processing events; elsewhere it sleeps.
void DelaySeconds(float seconds);

QString FormatHardwareVersion(std::uint8_t v);
QString FormatFirmwareVersion(std::uint8_t v);

struct LifeTime {
    std::uint32_t Months;
    std::uint32_t Days;
};
LifeTime SplitLifeTime(std::uint32_t seconds);
QString FormatLifeTime(std::uint32_t seconds);  // uses MessageTable texts 1 and 2
QString FormatDuration(std::int32_t seconds);

// The text with every control character written out, so that a path or an
// argument taken from outside cannot break or forge a one-line message: tab,
// line feed and carriage return as \t, \n, \r, other control characters and
// the line and paragraph separators as \xHH or \uHHHH. Nothing else changes.
QString EscapeControlCharacters(const QString& text);

