#pragma once
// Configuration from a file: a 256-byte page image (settings page then sensor
// page, in-memory form) whose alarm levels, intervals, sensor constants and
// option bytes replace the detector's, while the detector keeps its identity
// (user ID, serial number, hardware version, logo text).
#include <array>
#include <cstdint>
#include <vector>

#include <QByteArray>
#include <QString>

#include "GlobalUtils.h"

constexpr int kConfigFileSize = 256;
// The leading bytes of each page that the configuration writes (write mode 2).
constexpr int kConfiguredSettingsBytes = 33;
constexpr int kConfiguredSensorBytes = 53;

// Where a byte of the new page image comes from.
enum class ConfigSource : std::uint8_t { File, Detector, Default };

// One row of the composition: image offset, width, field and source.
struct ConfigSourceRow {
    int offset;
    int width;
    const char* field;
    ConfigSource source;
};

// The rows, in order, covering all 256 bytes of the image once.
const std::vector<ConfigSourceRow>& ConfigSourceTable();
// The source of each byte of the image, from the table.
const std::array<ConfigSource, kConfigFileSize>& ConfigSourceMap();

// The page image a file holds: its first 256 bytes over DefaultPageImage, so
// a shorter file keeps the defaults for its missing bytes and bytes after
// the 256th are ignored.
PageImage ConfigFileImage(const QByteArray& fileBytes);

// Reads the first 256 bytes of the configuration file (fewer when it is
// shorter). Throws FileError naming the path: Unreadable when the file cannot
// be opened or read, NotRegular for a folder, pipe or device, Empty for a
// file of 0 bytes.
QByteArray ReadConfigFile(const QString& path);

// 0 when the file's sensor type code equals the detector's, 147 otherwise.
LinkResult CheckConfigSensorType(const PageImage& file, const PageImage& detector);

// The new page image: each byte from the file, the detector's pages or the
// defaults, as the table gives it.
PageImage ComposeConfiguredImage(const PageImage& file, const PageImage& detector);

// The logo text written after the configuration: the image's LogoText up to
// its first zero byte, at most 16 characters.
QByteArray ConfiguredLogoText(const PageImage& image);

// The configuration file of a detector's pages: the page image byte for
// byte, so that configuring that detector from it writes what it holds.
QByteArray ConfigFileFromPages(const PageImage& pages);

// The bytes of the page image that the tool's own writes change and that a
// restore therefore puts back: the leading extents of the configuration's
// write (the settings page up to byte 32, the sensor page up to byte 52)
// except the detector's serial number and hardware version, and the logo
// text. Identity, counters and stamps are not among them.
const std::array<bool, kConfigFileSize>& RestoredBytes();

// The image a restore writes: the restored bytes from the snapshot's pages,
// every other byte as the detector holds it now. A snapshot of another
// detector leaves this one its user ID and logo text too, as a configuration
// file does.
enum class RestoreTarget { SameDetector, OtherDetector };
PageImage ComposeRestoredImage(const PageImage& snapshot, const PageImage& detector,
                               RestoreTarget target = RestoreTarget::SameDetector);
