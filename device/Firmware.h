#pragma once
// Firmware image files: the checks an image must pass before it may be sent
// (size, format mark, CRC-16 of the body), the header fields the upgrade
// reads, and the comparison of the image's versions with the detector's.
#include <cstdint>

#include <QByteArray>
#include <QString>

#include "GlobalUtils.h"

constexpr int kFirmwareImageSize = 32768;
constexpr int kFirmwareBlockSize = 128;
constexpr int kFirmwareBlocks = kFirmwareImageSize / kFirmwareBlockSize;  // 256, numbered 0 to 255

// Header fields of an image (the first block, sent like every other block).
struct FirmwareHeader {
    std::uint8_t formatMark = 0;   // byte 2: must be 1
    std::uint8_t version = 0;      // byte 3: tens and units (23 is 2.3)
    std::uint8_t minFirmware = 0;  // byte 5: lowest detector firmware version accepted
    std::uint8_t minHardware = 0;  // byte 6: lowest DeviceInfo byte 1 accepted
    std::uint16_t storedCrc = 0;   // bytes 12 (high) and 13
    std::uint16_t bodyCrc = 0;     // CRC-16/XMODEM of bytes 128 to 32767
};

// The header of an image of exactly kFirmwareImageSize bytes.
FirmwareHeader ReadFirmwareHeader(const QByteArray& image);

// 0, or 129 (size), 131 (format mark) or 130 (CRC), checked in this order.
LinkResult CheckFirmwareImage(const QByteArray& image);

struct FirmwareFile {
    LinkResult result = LR::FirmwareFileUnreadable;
    QByteArray image;       // the file's bytes when result is 0, empty otherwise
    qint64 size = -1;       // the file's size; -1 when it could not be opened
    QString readError;      // why the file could not be opened or read (result 128)
    bool headerRead = false;  // the whole file was read and header holds its fields
    FirmwareHeader header;
};

// Opens, reads and checks an image file: 128 when it cannot be opened or read
// (also when it is no regular file, so that a FIFO or a device cannot block
// the caller), 129 when it is not exactly 32768 bytes long (nothing is read
// then), else the result of CheckFirmwareImage. No settings are touched.
FirmwareFile LoadFirmwareFile(const QString& path);

// How an image fits a detector.
enum class FirmwareFit {
    Accepted,        // same or newer version: sent without a question
    Downgrade,       // older than the detector's firmware: ask before sending
    DetectorTooOld,  // a detector version is below the image's minimum (133)
};
FirmwareFit CompareFirmwareVersions(const FirmwareHeader& image, const DeviceInfo& detector);

// The result of the check before an upgrade: 0, 133, or for a downgrade 0
// when the user confirmed it and 132 otherwise.
LinkResult FirmwareFitResult(FirmwareFit fit, bool downgradeConfirmed);
