/*
 * Loads a firmware image from disk, judges it and weighs its versions against a detector's.
 * LoadFirmwareFile settles existence, kind and size before it reads, then hands the bytes to
 * ReadFirmwareHeader for the fields and to CheckFirmwareImage for the result.
 * CompareFirmwareVersions takes such a header, and FirmwareFitResult turns its verdict into a link
 * result.
 */
#include "Firmware.h"

#include <QFile>
#include <QFileInfo>

namespace {

const std::uint8_t* Bytes(const QByteArray& a)
{
    return reinterpret_cast<const std::uint8_t*>(a.constData());
}

}  // namespace

FirmwareHeader ReadFirmwareHeader(const QByteArray& image)
{
    FirmwareHeader h;
    // The guard keeps the fixed offsets below inside the buffer; any other size yields the default
    // header, whose formatMark 0 fails the format check.
    if (image.size() != kFirmwareImageSize)
        return h;
    const std::uint8_t* b = Bytes(image);
    h.formatMark = b[2];
    h.version = b[3];
    h.minFirmware = b[5];
    h.minHardware = b[6];
    h.storedCrc = std::uint16_t((b[12] << 8) | b[13]);
    // The sum starts after the first block, which holds the stored CRC itself, and so covers 32640
    // bytes.
    h.bodyCrc = Crc16Xmodem(b + kFirmwareBlockSize, kFirmwareImageSize - kFirmwareBlockSize);
    return h;
}

LinkResult CheckFirmwareImage(const QByteArray& image)
{
    if (image.size() != kFirmwareImageSize)
        return LR::FirmwareFileSize;
    const FirmwareHeader h = ReadFirmwareHeader(image);
    if (h.formatMark != 1)
        return LR::FirmwareFormat;
    return h.bodyCrc == h.storedCrc ? LR::Success : LR::FirmwareCrc;
}

FirmwareFile LoadFirmwareFile(const QString& path)
{
    FirmwareFile f;
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) {
        f.readError = QStringLiteral("no such file");
        return f;
    }
    if (!info.isFile()) {
        f.readError = QStringLiteral("not a regular file");
        return f;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        f.readError = file.errorString();
        return f;
    }
    f.size = file.size();
    if (f.size != kFirmwareImageSize) {
        f.result = LR::FirmwareFileSize;
        return f;
    }
    QByteArray bytes = file.read(kFirmwareImageSize);
    if (bytes.size() != kFirmwareImageSize) {
        // A read error, or the file shrank after it was sized.
        f.readError = file.errorString();
        return f;
    }
    f.headerRead = true;
    f.header = ReadFirmwareHeader(bytes);
    f.result = CheckFirmwareImage(bytes);
    // The bytes are handed out only after a full pass; header stays filled for a rejected image
    // too.
    if (f.result == LR::Success)
        f.image = bytes;
    return f;
}

FirmwareFit CompareFirmwareVersions(const FirmwareHeader& image, const DeviceInfo& detector)
{
    // The minimums come first: a detector below one is DetectorTooOld even when its firmware is
    // newer than the image, so confirming a downgrade cannot let it through.
    if (image.minFirmware > detector.FirmwareVersion || image.minHardware > detector.HardwareVersion)
        return FirmwareFit::DetectorTooOld;
    if (detector.FirmwareVersion > image.version)
        return FirmwareFit::Downgrade;
    return FirmwareFit::Accepted;
}

LinkResult FirmwareFitResult(FirmwareFit fit, bool downgradeConfirmed)
{
    switch (fit) {
    case FirmwareFit::DetectorTooOld: return LR::FirmwareTooOld;
    case FirmwareFit::Downgrade: return downgradeConfirmed ? LR::Success : LR::FirmwareDowngradeDeclined;
    case FirmwareFit::Accepted: break;
    }
    return LR::Success;
}
