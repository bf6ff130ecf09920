/*
 * Holds the detector link's shared basics: check byte, page byte order, default page contents, CRC
 * and result texts. A page from a reply passes through a Decode function, which cuts it out, and a
 * FromWire function, which lays it over the struct and reverses the multi-byte fields; the Encode
 * functions go the other way. Both directions use the same offset lists, which must match the
 * struct layouts. The swapping assumes a little-endian host.
 */
#include "GlobalUtils.h"

#include <cstring>

// The count picks one of three formulas: one byte, two bytes, or an XOR over three or more. An
// empty or negative count gives 0 without reading bytes.
std::uint8_t FrameCheck(const std::uint8_t* bytes, int count)
{
    if (count <= 0)
        return 0;
    if (count == 1) {
        const std::uint8_t c = bytes[0];
        // Bits 2-5 move up to 4-7, bits 6-7 drop to 2-3 and bits 0-1 stay. For 0xC5 that is 0x10 |
        // 0x01 | 0x0C = 0x1D, and adding 7 gives 0x24.
        const std::uint8_t mixed = static_cast<std::uint8_t>(((c << 2) & 0xF0) | (c & 0x03) | ((c >> 4) & 0x0C));
        return static_cast<std::uint8_t>(mixed + 7);
    }
    // The sum wraps at 8 bits: 0x01 and 0x02 give 0x3B + 0xCA = 0x105, so 0x05. The differing
    // masks make the byte order count.
    if (count == 2)
        return static_cast<std::uint8_t>((bytes[0] ^ 0x3A) + (bytes[1] ^ 0xC8));
    std::uint8_t x = 0;
    for (int i = 0; i < count; ++i)
        x ^= bytes[i];
    // The rotation is 1, 2, 3 or 5, never 0. Bytes 01 02 04 XOR to 0x07; rotated right by 3 that
    // is 0xE0, and the final XOR gives 0x89.
    const int k = (count % 4 == 0) ? 5 : count % 4;
    const std::uint8_t rotated = static_cast<std::uint8_t>((x >> k) | (x << (8 - k)));
    return static_cast<std::uint8_t>(rotated ^ 0x69);
}

LinkResult CheckModel(std::uint8_t modelCode, std::uint8_t expected)
{
    return modelCode == expected ? LR::Success : LR::WrongModel;
}

std::uint32_t StampLimit(std::uint8_t modelFlags)
{
    return (modelFlags & kModelFlagOnOff) ? kStampLimitOnOff : kStampLimitCountdown;
}

namespace {

// Offsets of the big-endian fields of each page.
constexpr int kSettings16[] = {16, 18, 56, 58, 60, 62};
// Each number is the offset of a field's first byte. Bytes not listed are copied as they stand, so
// a new multi-byte field needs an entry here or it stays in wire order.
constexpr int kSettings32[] = {40, 44, 48, 52};
constexpr int kSensor16[] = {0, 2, 8, 20, 22, 24, 26, 60, 62, 64, 66, 88, 90};
constexpr int kSensor32[] = {4, 68, 72, 76, 80, 84};

// Swaps in place and is its own inverse, which is why decoding and encoding share it. The 32-bit
// value 63072000 arrives as 03 C2 67 00 and becomes 00 67 C2 03.
template <std::size_t N16, std::size_t N32>
void ReverseFields(std::uint8_t* page, const int (&f16)[N16], const int (&f32)[N32])
{
    for (int off : f16)
        std::swap(page[off], page[off + 1]);
    for (int off : f32) {
        std::swap(page[off], page[off + 3]);
        std::swap(page[off + 1], page[off + 2]);
    }
}

} // namespace

SettingsPage SettingsPageFromWire(const WirePage& wire)
{
    SettingsPage page;
    // Decoding copies sizeof page bytes and encoding wire.size(), so the struct and the wire page
    // must be equally large.
    std::memcpy(&page, wire.data(), sizeof page);
    ReverseFields(reinterpret_cast<std::uint8_t*>(&page), kSettings16, kSettings32);
    return page;
}

SensorPage SensorPageFromWire(const WirePage& wire)
{
    SensorPage page;
    std::memcpy(&page, wire.data(), sizeof page);
    ReverseFields(reinterpret_cast<std::uint8_t*>(&page), kSensor16, kSensor32);
    return page;
}

SettingsPage DecodeSettingsPage(const std::uint8_t* blockReply)
{
    WirePage wire;
    // The page starts after two leading bytes, so blockReply must hold at least wire.size() + 2
    // bytes; no length is passed to check that.
    std::memcpy(wire.data(), blockReply + 2, wire.size());
    return SettingsPageFromWire(wire);
}

SensorPage DecodeSensorPage(const std::uint8_t* blockReply)
{
    WirePage wire;
    std::memcpy(wire.data(), blockReply + 2, wire.size());
    return SensorPageFromWire(wire);
}

WirePage EncodeSettingsPage(const SettingsPage& page)
{
    WirePage wire;
    std::memcpy(wire.data(), &page, wire.size());
    // Only the copy is swapped; the caller's page stays in host order.
    ReverseFields(wire.data(), kSettings16, kSettings32);
    return wire;
}

WirePage EncodeSensorPage(const SensorPage& page)
{
    WirePage wire;
    std::memcpy(wire.data(), &page, wire.size());
    ReverseFields(wire.data(), kSensor16, kSensor32);
    return wire;
}

PageImage DefaultPageImage()
{
    PageImage image;
    // Clears the whole image first, so fields not set below are 0. The values are in host order
    // and need the Encode functions before they go on the wire.
    std::memset(&image, 0, sizeof image);

    SettingsPage& s = image.Settings;
    s.Options = 1;
    // Both text fields are filled to their full width without a closing zero, so readers must go
    // by the field size.
    std::memset(s.UserId, ' ', sizeof s.UserId);
    s.SelfTestInterval = 20;
    s.Reserved16 = 3080;
    s.Reserved18 = 2861;
    std::memset(s.SerialNumber, '0', sizeof s.SerialNumber);
    s.LifeRemaining = 63072000u;
    s.LastTestStamp = 0xFFFFFFFFu;

    SensorPage& p = image.Sensor;
    p.HighAlarm = 150;
    p.LowAlarm = 100;
    p.SpanGas = 250;
    p.MaxReading = 1000;
    p.DeadZone = 15;
    p.SensorCode = 1;
    std::memset(p.Table1, 100, sizeof p.Table1);
    p.ZeroCount = 819;
    p.SpanCount = 5476;
    p.MinSpanCount = 1822;
    p.Reserved66 = 7823;
    p.LastCalStamp = 0xFFFFFFFFu;
    p.LastBumpStamp = 0xFFFFFFFFu;
    p.Reserved80 = 0xFFFFFFFFu;
    p.Reserved84 = 0xFFFFFFFFu;
    p.Tau = 255;
    return image;
}

// Takes the sum so far and one byte, so data can be fed in pieces. Starting from 0, byte 0x01
// gives 0x1021; a following 0x00 looks up entry 0x10, 0x1231, and XORs it with 0x2100 to give
// 0x3331.
std::uint16_t Crc16Update(std::uint16_t crc, std::uint8_t byte)
{
    // Built on the first call and kept; C++ makes this initialization happen once even with
    // several threads.
    static const auto table = [] {
        std::array<std::uint16_t, 256> t{};
        for (int i = 0; i < 256; ++i) {
            std::uint16_t v = static_cast<std::uint16_t>(i << 8);
            for (int b = 0; b < 8; ++b)
                v = static_cast<std::uint16_t>((v & 0x8000) ? (v << 1) ^ 0x1021 : (v << 1));
            t[i] = v;
        }
        return t;
    }();
    return static_cast<std::uint16_t>(table[((crc >> 8) ^ byte) & 0xFF] ^ (crc << 8));
}

std::uint16_t Crc16Xmodem(const std::uint8_t* data, std::size_t count)
{
    std::uint16_t crc = 0;
    for (std::size_t i = 0; i < count; ++i)
        crc = Crc16Update(crc, data[i]);
    return crc;
}

QString LinkResultMeaning(LinkResult r)
{
    switch (r) {
    case LR::Success: return QStringLiteral("success");
    case LR::FirmwareFileUnreadable: return QStringLiteral("the firmware image file cannot be opened or read");
    case LR::FirmwareFileSize: return QStringLiteral("the firmware image file is not 32768 bytes long");
    case LR::FirmwareCrc: return QStringLiteral("the firmware image CRC does not match");
    case LR::FirmwareFormat: return QStringLiteral("the firmware image format mark is not 1");
    case LR::FirmwareDowngradeDeclined: return QStringLiteral("the firmware downgrade was declined");
    case LR::FirmwareTooOld: return QStringLiteral("the detector is too old for this firmware image");
    case LR::Cancelled: return QStringLiteral("the operation was cancelled");
    case LR::FirmwareEndFailed: return QStringLiteral("the closing command of the firmware upgrade failed");
    case LR::WrongModel: return QStringLiteral("the detector is of another model");
    case LR::WrongConfigFile: return QStringLiteral("the configuration file does not belong to this detector");
    case LR::NoWakeUp: return QStringLiteral("the detector did not answer the wake-up");
    case LR::PortError: return QStringLiteral("the serial port signalled an error during a write or read");
    case LR::NoResponse: return QStringLiteral("no response from the detector");
    case LR::Nak: return QStringLiteral("the detector refused the command (NAK)");
    case LR::Error: return QStringLiteral("the detector answered with an error");
    case LR::CheckError: return QStringLiteral("check byte error in the reply");
    case LR::TurnOffFailed: return QStringLiteral("the detector did not turn off");
    case LR::CalibrationFailed: return QStringLiteral("the detector did not start the calibration");
    case LR::HibernateFailed: return QStringLiteral("the detector did not hibernate");
    case LR::VerifyFailed: return QStringLiteral("the detector does not hold what was written");
    case LR::BackupFailed:
        return QStringLiteral("the detector could not be read before the write; nothing was written");
    case LR::WindowsVersion: return QStringLiteral("this system version is not supported by the bridge search");
    case LR::NoBridge: return QStringLiteral("no USB-to-UART bridge found");
    default:
        // Reached only by numbers without a case of their own above, so a named result keeps its
        // own text.
        if (r >= 1 && r <= 9)
            return QStringLiteral("the bridge library reported status %1").arg(r);
        return QStringLiteral("unknown result");
    }
}
