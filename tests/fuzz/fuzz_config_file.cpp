// Configuration from a file. Input: the detector's page image (256 bytes,
// zero where the input is shorter), then the configuration file's bytes (any
// length, also none).
//
// Properties: the file's image is its first 256 bytes over the defaults; the
// composed image keeps the detector's identity (user ID, serial number,
// hardware version, logo text), takes the file's alarm levels, intervals,
// sensor constants, option and model flags and tables, and the defaults
// elsewhere (written down here from the composition table, not from the
// code's own); the sensor type check passes exactly when the codes agree; the
// logo text is the detector's up to its first zero byte; a real file reads
// back its first 256 bytes, and an empty one is refused.
#include <cstring>

#include "ConfigFile.h"
#include "FuzzSupport.h"
#include "PlatformError.h"

namespace {

enum Source { F, D, X };

struct Span {
    int offset;
    int width;
    Source source;
};

constexpr Span kComposition[] = {
    {0, 1, F},    {1, 6, D},    {7, 1, F},    {8, 8, X},    {16, 4, F},   {20, 1, F},   {21, 10, D},
    {31, 1, D},   {32, 35, X},  {67, 16, D},  {83, 45, X},  {128, 10, F}, {138, 10, X}, {148, 9, F},
    {157, 24, F}, {181, 75, X},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    PageImage detector;
    CopyPadded(&detector, sizeof detector, data, size, 0);
    const QByteArray fileBytes = size > sizeof detector
                                     ? QByteArray(reinterpret_cast<const char*>(data) + sizeof detector,
                                                  qsizetype(size - sizeof detector))
                                     : QByteArray();

    const PageImage defaults = DefaultPageImage();
    const PageImage file = ConfigFileImage(fileBytes);
    const auto* f = reinterpret_cast<const std::uint8_t*>(&file);
    const auto* x = reinterpret_cast<const std::uint8_t*>(&defaults);
    for (int i = 0; i < kConfigFileSize; ++i) {
        const std::uint8_t want = i < fileBytes.size() ? std::uint8_t(fileBytes[i]) : x[i];
        FUZZ_CHECK(f[i] == want, "byte " + std::to_string(i) + " of the file's image is the file's or the default");
    }

    const PageImage composed = ComposeConfiguredImage(file, detector);
    const auto* n = reinterpret_cast<const std::uint8_t*>(&composed);
    const auto* d = reinterpret_cast<const std::uint8_t*>(&detector);
    int covered = 0;
    for (const Span& s : kComposition) {
        FUZZ_CHECK(s.offset == covered, "the composition covers the image in order");
        const std::uint8_t* from = s.source == F ? f : s.source == D ? d : x;
        for (int i = s.offset; i < s.offset + s.width; ++i)
            FUZZ_CHECK(n[i] == from[i], "composed byte " + std::to_string(i) + " comes from its source");
        covered += s.width;
    }
    FUZZ_CHECK(covered == kConfigFileSize, "the composition covers all 256 bytes");
    FUZZ_CHECK(std::memcmp(composed.Settings.UserId, detector.Settings.UserId, 6) == 0 &&
                   std::memcmp(composed.Settings.SerialNumber, detector.Settings.SerialNumber, 10) == 0 &&
                   composed.Settings.HardwareVersion == detector.Settings.HardwareVersion &&
                   std::memcmp(composed.Settings.LogoText, detector.Settings.LogoText, 16) == 0,
               "the detector keeps its identity");
    FUZZ_CHECK(composed.Sensor.SensorCode == file.Sensor.SensorCode, "the sensor type code is the file's");

    const LinkResult check = CheckConfigSensorType(file, detector);
    FUZZ_CHECK((check == LR::Success) == (file.Sensor.SensorCode == detector.Sensor.SensorCode),
               "the sensor type check passes exactly when the codes agree");
    FUZZ_CHECK(check == LR::Success || check == LR::WrongConfigFile, "a failed sensor type check gives 147");

    const QByteArray logo = ConfiguredLogoText(composed);
    FUZZ_CHECK(logo.size() <= 16 && !logo.contains('\0'), "the logo text has at most 16 bytes and no zero byte");
    FUZZ_CHECK(std::memcmp(logo.constData(), detector.Settings.LogoText, std::size_t(logo.size())) == 0 &&
                   (logo.size() == 16 || detector.Settings.LogoText[logo.size()] == '\0'),
               "the logo text is the detector's up to its first zero byte");

    // Through a real file for one input in eight.
    if (size > 0 && (data[0] & 7) == 0) {
        const QString path = ScratchFolder() + QStringLiteral("config.bin");
        WriteScratchFile(path, fileBytes);
        bool refused = false;
        try {
            FUZZ_CHECK(ReadConfigFile(path) == fileBytes.left(kConfigFileSize), "a file reads its first 256 bytes");
        } catch (const FileError& e) {
            refused = e.kind() == ErrorKind::Empty;
        }
        FUZZ_CHECK(refused == fileBytes.isEmpty(), "an empty file, and only that, is refused");
    }
    return 0;
}
