// Configuration from a file without the link: the table of sources, the
// composition of the new image, the sensor-type check and reading the file.
#include <gtest/gtest.h>

#include <cstring>

#include <QFile>
#include <QTemporaryDir>

#include "ConfigFile.h"
#include "PlatformError.h"

namespace {

const std::uint8_t* Bytes(const PageImage& image)
{
    return reinterpret_cast<const std::uint8_t*>(&image);
}

PageImage Filled(std::uint8_t value)
{
    PageImage image;
    std::memset(&image, value, sizeof image);
    return image;
}

}  // namespace

TEST(ConfigFile, SourceTableCoversEveryByteOnceInOrder)
{
    int next = 0;
    for (const ConfigSourceRow& row : ConfigSourceTable()) {
        EXPECT_EQ(row.offset, next) << row.field;
        EXPECT_GT(row.width, 0) << row.field;
        next = row.offset + row.width;
    }
    EXPECT_EQ(next, kConfigFileSize);
}

TEST(ConfigFile, ComposedImageTakesEachByteFromItsSource)
{
    const PageImage file = Filled(0xF1);
    const PageImage detector = Filled(0xD1);
    const PageImage defaults = DefaultPageImage();
    const PageImage composed = ComposeConfiguredImage(file, detector);

    // The identity stays the detector's; alarm levels, intervals, sensor
    // constants, tables and option bytes come from the file.
    const struct {
        int offset;
        int width;
        ConfigSource source;
    } expected[] = {
        {0, 1, ConfigSource::File},       {1, 6, ConfigSource::Detector},  {7, 1, ConfigSource::File},
        {8, 8, ConfigSource::Default},    {16, 5, ConfigSource::File},     {21, 11, ConfigSource::Detector},
        {32, 35, ConfigSource::Default},  {67, 16, ConfigSource::Detector}, {83, 45, ConfigSource::Default},
        {128, 10, ConfigSource::File},    {138, 10, ConfigSource::Default}, {148, 33, ConfigSource::File},
        {181, 75, ConfigSource::Default},
    };
    int covered = 0;
    for (const auto& range : expected) {
        for (int i = range.offset; i < range.offset + range.width; ++i) {
            const std::uint8_t want = range.source == ConfigSource::File       ? 0xF1
                                      : range.source == ConfigSource::Detector ? 0xD1
                                                                               : Bytes(defaults)[i];
            EXPECT_EQ(Bytes(composed)[i], want) << "image byte " << i;
            EXPECT_EQ(ConfigSourceMap()[std::size_t(i)], range.source) << "image byte " << i;
            ++covered;
        }
    }
    EXPECT_EQ(covered, kConfigFileSize);

    // Inside the extents that reach the detector the defaults are zero.
    for (int i : {8, 15, 32, 138, 147})
        EXPECT_EQ(Bytes(composed)[i], 0) << i;
}

TEST(ConfigFile, FileImageKeepsDefaultsBeyondAShortFile)
{
    const PageImage defaults = DefaultPageImage();
    const QByteArray full(300, char(0x33));
    const PageImage fromFull = ConfigFileImage(full);
    EXPECT_EQ(Bytes(fromFull)[0], 0x33);
    EXPECT_EQ(Bytes(fromFull)[255], 0x33);

    const PageImage fromHalf = ConfigFileImage(QByteArray(128, char(0x33)));
    EXPECT_EQ(Bytes(fromHalf)[127], 0x33);
    EXPECT_EQ(std::memcmp(&fromHalf.Sensor, &defaults.Sensor, sizeof defaults.Sensor), 0);
    EXPECT_EQ(fromHalf.Sensor.SensorCode, 1);

    const PageImage fromEmpty = ConfigFileImage({});
    EXPECT_EQ(std::memcmp(&fromEmpty, &defaults, sizeof defaults), 0);
}

TEST(ConfigFile, SensorTypeMustMatchTheDetector)
{
    PageImage file = DefaultPageImage();
    PageImage detector = DefaultPageImage();
    EXPECT_EQ(CheckConfigSensorType(file, detector), 0);
    detector.Sensor.SensorCode = 2;
    EXPECT_EQ(CheckConfigSensorType(file, detector), 147);
    file.Sensor.SensorCode = 2;
    EXPECT_EQ(CheckConfigSensorType(file, detector), 0);
}

TEST(ConfigFile, LogoTextEndsAtItsFirstZeroByte)
{
    PageImage image = DefaultPageImage();
    EXPECT_EQ(ConfiguredLogoText(image), QByteArray());
    std::memcpy(image.Settings.LogoText, "ACME\0XY", 7);
    EXPECT_EQ(ConfiguredLogoText(image), QByteArray("ACME"));
    std::memcpy(image.Settings.LogoText, "0123456789ABCDEF", 16);
    EXPECT_EQ(ConfiguredLogoText(image), QByteArray("0123456789ABCDEF"));
}

TEST(ConfigFile, ReadsAtMost256BytesAndNamesAFileItCannotRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("unit.bin");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(1000, char(7)));
    }
    EXPECT_EQ(ReadConfigFile(path), QByteArray(256, char(7)));

    const struct {
        QString path;
        ErrorKind kind;
    } failures[] = {
        {dir.filePath("missing.bin"), ErrorKind::Unreadable},
        {dir.path(), ErrorKind::NotRegular},
        {dir.filePath("empty.bin"), ErrorKind::Empty},
    };
    QFile(dir.filePath("empty.bin")).open(QIODevice::WriteOnly);
    for (const auto& c : failures) {
        try {
            ReadConfigFile(c.path);
            ADD_FAILURE() << "no error for " << c.path.toStdString();
        } catch (const FileError& e) {
            EXPECT_EQ(e.domain(), ErrorDomain::File);
            EXPECT_EQ(e.where(), c.path);
            EXPECT_FALSE(e.message().isEmpty());
            EXPECT_EQ(e.kind(), c.kind);
        }
    }
}
