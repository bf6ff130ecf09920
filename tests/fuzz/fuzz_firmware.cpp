// The firmware image check. Input: either an image as it stands, or (when it
// is shorter than an image) the makings of one: a header block, a body pattern
// repeated over the 32640 body bytes, the stored CRC made right, and then the
// input's last bytes as changes to apply (offset, XOR value), so that most
// images differ from a correct one in a few bytes only.
//
// Properties: an image is accepted only when it is 32768 bytes long, its
// format mark is 1 and its stored CRC equals the CRC-16/XMODEM of its body,
// computed here from its definition; every other image gets the result of the first
// check it fails (size, mark, CRC); the header fields are the image's bytes;
// an image file loads with the same result, and keeps its bytes only when
// accepted; the version comparison never lets a detector below an image's
// minimum through.
#include <array>

#include "Firmware.h"
#include "FuzzSupport.h"

namespace {

// CRC-16/XMODEM from its definition: polynomial 0x1021, most significant bit
// first, initial value 0, no final XOR; the table holds the bitwise result
// for each byte value.
__attribute__((no_sanitize("coverage"))) std::uint16_t ReferenceCrc16Xmodem(const std::uint8_t* p, std::size_t n)
{
    static const auto table = [] {
        std::array<std::uint16_t, 256> t{};
        for (int v = 0; v < 256; ++v) {
            std::uint16_t crc = std::uint16_t(v << 8);
            for (int b = 0; b < 8; ++b)
                crc = (crc & 0x8000) ? std::uint16_t((crc << 1) ^ 0x1021) : std::uint16_t(crc << 1);
            t[std::size_t(v)] = crc;
        }
        return t;
    }();
    std::uint16_t crc = 0;
    for (std::size_t i = 0; i < n; ++i)
        crc = std::uint16_t((crc << 8) ^ table[((crc >> 8) ^ p[i]) & 0xFF]);
    return crc;
}

QByteArray MakeImage(const std::uint8_t* data, std::size_t size)
{
    QByteArray image(kFirmwareImageSize, '\0');
    auto* b = reinterpret_cast<std::uint8_t*>(image.data());
    CopyPadded(b, kFirmwareBlockSize, data, size, 0);
    // Changes: the last bytes of the input, three per change.
    const std::size_t changes = size > 130 ? std::min<std::size_t>((size - 130) / 3, 8) : 0;
    const std::size_t patternEnd = size - changes * 3;
    const std::uint8_t* pattern = data + std::min<std::size_t>(kFirmwareBlockSize, patternEnd);
    const std::size_t patternSize = patternEnd > kFirmwareBlockSize ? patternEnd - kFirmwareBlockSize : 0;
    for (int i = kFirmwareBlockSize; i < kFirmwareImageSize; ++i)
        b[i] = patternSize ? std::uint8_t(pattern[std::size_t(i) % patternSize] + (i >> 7)) : std::uint8_t(i * 31);
    const std::uint16_t crc = ReferenceCrc16Xmodem(b + kFirmwareBlockSize, kFirmwareImageSize - kFirmwareBlockSize);
    b[12] = std::uint8_t(crc >> 8);
    b[13] = std::uint8_t(crc);
    for (std::size_t c = 0; c < changes; ++c) {
        const std::uint8_t* ch = data + patternEnd + c * 3;
        const int offset = ((ch[0] << 8) | ch[1]) % kFirmwareImageSize;
        b[offset] ^= ch[2];
    }
    return image;
}

FirmwareHeader CheckImage(const QByteArray& image)
{
    const auto* b = reinterpret_cast<const std::uint8_t*>(image.constData());
    LinkResult expected = LR::FirmwareFileSize;
    if (image.size() == kFirmwareImageSize) {
        const std::uint16_t stored = std::uint16_t((b[12] << 8) | b[13]);
        const std::uint16_t body = ReferenceCrc16Xmodem(b + kFirmwareBlockSize, kFirmwareImageSize - kFirmwareBlockSize);
        expected = b[2] != 1 ? LR::FirmwareFormat : stored != body ? LR::FirmwareCrc : LR::Success;

        const FirmwareHeader h = ReadFirmwareHeader(image);
        FUZZ_CHECK(h.formatMark == b[2] && h.version == b[3] && h.minFirmware == b[5] && h.minHardware == b[6],
                   "the header fields are bytes 2, 3, 5 and 6");
        FUZZ_CHECK(h.storedCrc == stored && h.bodyCrc == body, "the stored CRC is bytes 12-13 and the body CRC is right");
    }
    const LinkResult r = CheckFirmwareImage(image);
    FUZZ_CHECK(r == expected, "the image check gives " + std::to_string(expected) + ", not " + std::to_string(r));
    return image.size() == kFirmwareImageSize ? ReadFirmwareHeader(image) : FirmwareHeader{};
}

void CheckFile(const QByteArray& image)
{
    const QString path = ScratchFolder() + QStringLiteral("image.img");
    WriteScratchFile(path, image);
    const FirmwareFile f = LoadFirmwareFile(path);
    FUZZ_CHECK(f.result == CheckFirmwareImage(image), "a file loads with the result of its bytes");
    FUZZ_CHECK(f.size == image.size(), "the file's size is known");
    FUZZ_CHECK(f.result == LR::Success ? f.image == image : f.image.isEmpty(), "only an accepted image is kept");
}

void CheckFit(const FirmwareHeader& h, const std::uint8_t* data, std::size_t size)
{
    DeviceInfo info{};
    CopyPadded(&info, sizeof info, data, size, size > sizeof info ? size - sizeof info : 0);
    const FirmwareFit fit = CompareFirmwareVersions(h, info);
    const bool tooOld = h.minFirmware > info.FirmwareVersion || h.minHardware > info.HardwareVersion;
    FUZZ_CHECK((fit == FirmwareFit::DetectorTooOld) == tooOld, "a detector below a minimum is refused, and only then");
    if (!tooOld)
        FUZZ_CHECK((fit == FirmwareFit::Downgrade) == (info.FirmwareVersion > h.version), "an older image is a downgrade");
    for (bool confirmed : {false, true}) {
        const LinkResult r = FirmwareFitResult(fit, confirmed);
        const bool go = fit == FirmwareFit::Accepted || (fit == FirmwareFit::Downgrade && confirmed);
        FUZZ_CHECK((r == LR::Success) == go, "an upgrade goes on only when the image fits or the downgrade is confirmed");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FUZZ_CHECK(ReferenceCrc16Xmodem(reinterpret_cast<const std::uint8_t*>("123456789"), 9) == 0x31C3,
               "the reference CRC gives the check value of CRC-16/XMODEM");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray raw(reinterpret_cast<const char*>(data), qsizetype(size));
    CheckImage(raw);
    if (size >= kFirmwareImageSize)
        return 0;
    const QByteArray image = MakeImage(data, size);
    CheckFit(CheckImage(image), data, size);
    // Through a real file for one input in eight, so that the loader is
    // covered without the file system setting the pace.
    if (size > 0 && (data[0] & 7) == 0)
        CheckFile(size > 3 && data[1] == 0xA5 ? raw : image);
    return 0;
}
