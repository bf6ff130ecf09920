/*
 * Builds the 256-byte page images that a configuration or a restore writes, and reads and makes
 * configuration files. ConfigFileImage turns the bytes ReadConfigFile returns into an image, which
 * CheckConfigSensorType and ComposeConfiguredImage set against the detector's pages. One table
 * decides the source of each configured byte, while a restore goes by a mask of its own,
 * RestoredBytes. Table, map and mask are built on first use and stay constant afterwards.
 */
#include "ConfigFile.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include <QFile>
#include <QFileInfo>

#include "PlatformError.h"

namespace {

constexpr ConfigSource F = ConfigSource::File;
constexpr ConfigSource D = ConfigSource::Detector;
constexpr ConfigSource X = ConfigSource::Default;

}  // namespace

const std::vector<ConfigSourceRow>& ConfigSourceTable()
{
    // Each row starts where the one before it ends (1 + 6 = 7, the last 181 + 75 = 256), so a
    // changed width shifts all rows after it. The sensor page begins at 128, which puts its byte
    // 53 at 181.
    static const std::vector<ConfigSourceRow> rows = {
        {0, 1, "SettingsPage.Options", F},
        {1, 6, "SettingsPage.UserId", D},
        {7, 1, "SettingsPage.SelfTestInterval", F},
        {8, 8, "SettingsPage bytes 8-15", X},
        {16, 2, "SettingsPage 16-bit value at 16", F},
        {18, 2, "SettingsPage 16-bit value at 18", F},
        {20, 1, "SettingsPage.ModelFlags", F},
        {21, 10, "SettingsPage.SerialNumber", D},
        {31, 1, "SettingsPage.HardwareVersion", D},
        {32, 35, "SettingsPage bytes 32-66", X},
        {67, 16, "SettingsPage.LogoText", D},
        {83, 45, "SettingsPage bytes 83-127", X},
        {128, 2, "SensorPage.HighAlarm", F},
        {130, 2, "SensorPage.LowAlarm", F},
        {132, 4, "SensorPage.CalInterval", F},
        {136, 2, "SensorPage.BumpInterval", F},
        {138, 10, "SensorPage bytes 10-19", X},
        {148, 2, "SensorPage.SpanGas", F},
        {150, 2, "SensorPage.Base", F},
        {152, 2, "SensorPage.MaxReading", F},
        {154, 2, "SensorPage.DeadZone", F},
        {156, 1, "SensorPage.SensorCode", F},
        {157, 12, "SensorPage bytes 29-40 (first table)", F},
        {169, 12, "SensorPage bytes 41-52 (second table)", F},
        {181, 75, "SensorPage bytes 53-127", X},
    };
    return rows;
}

const std::array<ConfigSource, kConfigFileSize>& ConfigSourceMap()
{
    // The array starts out as File, the enumerator with value 0, so a byte that no row covered
    // would silently come from the file.
    static const std::array<ConfigSource, kConfigFileSize> map = [] {
        std::array<ConfigSource, kConfigFileSize> m{};
        for (const ConfigSourceRow& row : ConfigSourceTable())
            for (int i = row.offset; i < row.offset + row.width; ++i)
                m[std::size_t(i)] = row.source;
        return m;
    }();
    return map;
}

PageImage ConfigFileImage(const QByteArray& fileBytes)
{
    // The defaults must be in place before the copy: a file of 130 bytes gives the settings page
    // and HighAlarm, and everything from LowAlarm on keeps its default.
    PageImage image = DefaultPageImage();
    const auto n = std::min<qsizetype>(fileBytes.size(), kConfigFileSize);
    std::memcpy(&image, fileBytes.constData(), std::size_t(n));
    return image;
}

QByteArray ReadConfigFile(const QString& path)
{
    // A folder, FIFO or device would fail to read or block the operation.
    const QFileInfo info(path);
    // A path that does not exist passes this test, so that the open below reports it with the
    // system's reason.
    if (info.exists() && !info.isFile())
        throw FileError(ErrorKind::NotRegular, 0, QStringLiteral("not a regular file"), path);
    // The system's reason is in the message; the kind says the file is read,
    // so that the report gives no hint meant for a file being written.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(ErrorKind::Unreadable, 0, file.errorString(), path);
    const QByteArray bytes = file.read(kConfigFileSize);
    // A failed read can also return no bytes, so the error is checked before the size; otherwise
    // it would be reported as an empty file.
    if (file.error() != QFileDevice::NoError)
        throw FileError(ErrorKind::Unreadable, 0, file.errorString(), path);
    // An empty file would configure the detector with the built-in defaults.
    if (bytes.isEmpty())
        throw FileError(ErrorKind::Empty, 0, QStringLiteral("the file is empty (0 bytes)"), path);
    return bytes;
}

// SensorCode stands at offset 156, so the image of a file of 156 bytes or fewer is compared by the
// default code.
LinkResult CheckConfigSensorType(const PageImage& file, const PageImage& detector)
{
    return file.Sensor.SensorCode == detector.Sensor.SensorCode ? LR::Success : LR::WrongConfigFile;
}

PageImage ComposeConfiguredImage(const PageImage& file, const PageImage& detector)
{
    const PageImage defaults = DefaultPageImage();
    const auto* f = reinterpret_cast<const std::uint8_t*>(&file);
    const auto* d = reinterpret_cast<const std::uint8_t*>(&detector);
    const auto* x = reinterpret_cast<const std::uint8_t*>(&defaults);
    PageImage composed{};
    auto* n = reinterpret_cast<std::uint8_t*>(&composed);
    const auto& map = ConfigSourceMap();
    for (int i = 0; i < kConfigFileSize; ++i) {
        switch (map[std::size_t(i)]) {
        case ConfigSource::File: n[i] = f[i]; break;
        case ConfigSource::Detector: n[i] = d[i]; break;
        case ConfigSource::Default: n[i] = x[i]; break;
        }
    }
    return composed;
}

QByteArray ConfiguredLogoText(const PageImage& image)
{
    const char* logo = image.Settings.LogoText;
    // Without a zero byte the search ends at the field's end, so a text that fills the field needs
    // no terminator.
    const auto n = std::find(logo, logo + sizeof image.Settings.LogoText, '\0') - logo;
    return QByteArray(logo, n);
}

QByteArray ConfigFileFromPages(const PageImage& pages)
{
    // Ties the in-memory layout to the file size: a PageImage that grew would no longer fit the
    // table's offsets and the fixed-length copies.
    static_assert(sizeof(PageImage) == kConfigFileSize);
    return QByteArray(reinterpret_cast<const char*>(&pages), kConfigFileSize);
}

const std::array<bool, kConfigFileSize>& RestoredBytes()
{
    static const std::array<bool, kConfigFileSize> mask = [] {
        std::array<bool, kConfigFileSize> m{};
        for (int i = 0; i < kConfiguredSettingsBytes; ++i)
            m[std::size_t(i)] = true;
        for (int i = 0; i < kConfiguredSensorBytes; ++i)
            m[std::size_t(int(sizeof(SettingsPage)) + i)] = true;
        // These calls must follow the loops, whose leading 33 bytes take in the serial number (21
        // to 30) and the hardware version (31). The logo text, at 67 to 82, lies beyond those
        // bytes and has to be added.
        const auto set = [&](int offset, int width, bool value) {
            for (int i = offset; i < offset + width; ++i)
                m[std::size_t(i)] = value;
        };
        set(int(offsetof(SettingsPage, SerialNumber)), int(sizeof(SettingsPage::SerialNumber)), false);
        set(int(offsetof(SettingsPage, HardwareVersion)), 1, false);
        set(int(offsetof(SettingsPage, LogoText)), int(sizeof(SettingsPage::LogoText)), true);
        return m;
    }();
    return mask;
}

PageImage ComposeRestoredImage(const PageImage& snapshot, const PageImage& detector, RestoreTarget target)
{
    PageImage out = detector;
    const auto* from = reinterpret_cast<const unsigned char*>(&snapshot);
    auto* to = reinterpret_cast<unsigned char*>(&out);
    const auto& mask = RestoredBytes();
    for (std::size_t i = 0; i < mask.size(); ++i)
        if (mask[i])
            to[i] = from[i];
    // The mask includes the user ID and the logo text, so the loop has already replaced them with
    // the snapshot's; here the detector's own are put back.
    if (target == RestoreTarget::OtherDetector) {
        std::memcpy(out.Settings.UserId, detector.Settings.UserId, sizeof out.Settings.UserId);
        std::memcpy(out.Settings.LogoText, detector.Settings.LogoText, sizeof out.Settings.LogoText);
    }
    return out;
}
