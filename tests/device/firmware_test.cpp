// Firmware image files: the checks in their order, the header fields, and the
// comparison of the image's versions with the detector's.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "FirmwareFixture.h"

namespace {

TEST(FirmwareFile, ChecksInTheirOrder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* name;
        TestImage image;
        LinkResult expected;
    };
    TestImage shortFile;
    shortFile.size = 32767;
    TestImage longFile;
    longFile.size = 32769;
    TestImage mark0;
    mark0.formatMark = 0;  // CRC right: the mark alone decides
    TestImage mark2;
    mark2.formatMark = 2;
    TestImage markAndCrc;
    markAndCrc.formatMark = 2;
    markAndCrc.wrongCrc = true;  // the mark is checked before the CRC
    TestImage crc;
    crc.wrongCrc = true;
    TestImage empty;
    empty.size = 0;
    const Case cases[] = {
        {"good", TestImage{}, 0},    {"32767", shortFile, 129}, {"32769", longFile, 129}, {"empty", empty, 129},
        {"mark0", mark0, 131},       {"mark2", mark2, 131},     {"markAndCrc", markAndCrc, 131},
        {"crc", crc, 130},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".img"));
        ASSERT_TRUE(WriteTestFile(path, c.image.bytes()));
        const FirmwareFile f = LoadFirmwareFile(path);
        EXPECT_EQ(f.result, c.expected) << c.name;
        EXPECT_EQ(f.size, c.image.size) << c.name;
        // Only a file that passed every check hands out its bytes.
        if (c.expected == 0)
            EXPECT_EQ(f.image, c.image.bytes()) << c.name;
        else
            EXPECT_TRUE(f.image.isEmpty()) << c.name;
        EXPECT_EQ(f.headerRead, c.image.size == kFirmwareImageSize) << c.name;
    }
}

TEST(FirmwareFile, HeaderFields)
{
    TestImage t;
    t.version = 47;
    t.minFirmware = 21;
    t.minHardware = 3;
    const QByteArray bytes = t.bytes();
    const FirmwareHeader h = ReadFirmwareHeader(bytes);
    EXPECT_EQ(h.formatMark, 1);
    EXPECT_EQ(h.version, 47);
    EXPECT_EQ(h.minFirmware, 21);
    EXPECT_EQ(h.minHardware, 3);
    EXPECT_EQ(h.storedCrc, h.bodyCrc);
    EXPECT_EQ(h.storedCrc, (std::uint8_t(bytes[12]) << 8) | std::uint8_t(bytes[13]));
    // The CRC covers the body only: a change in the header keeps it right.
    QByteArray header = bytes;
    header[100] = char(header[100] ^ 0x55);
    EXPECT_EQ(CheckFirmwareImage(header), 0);
    QByteArray body = bytes;
    body[32767] = char(body[32767] ^ 0x01);
    EXPECT_EQ(CheckFirmwareImage(body), 130);
}

TEST(FirmwareFile, UnreadableFilesGive128)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString good = dir.filePath(QStringLiteral("good.img"));
    ASSERT_TRUE(WriteTestFile(good, TestImage{}.bytes()));

    // A FIFO would block a plain open until a writer came.
    const QString fifo = dir.filePath(QStringLiteral("fifo.img"));
#ifndef _WIN32
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
#endif
    const QString locked = dir.filePath(QStringLiteral("locked.img"));
    ASSERT_TRUE(WriteTestFile(locked, TestImage{}.bytes()));
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::Permissions{}));
    const bool rootReadsAnyway = QFile(locked).open(QIODevice::ReadOnly);

    for (const QString& path : {dir.filePath(QStringLiteral("missing.img")), QString(), dir.path(), fifo, locked}) {
        if (path == locked && rootReadsAnyway)
            continue;
        const FirmwareFile f = LoadFirmwareFile(path);
        EXPECT_EQ(f.result, 128) << path.toStdString();
        EXPECT_TRUE(f.image.isEmpty());
        EXPECT_FALSE(f.readError.isEmpty()) << path.toStdString();
    }
    EXPECT_EQ(LoadFirmwareFile(good).result, 0);
}

TEST(FirmwareFit, VersionsAgainstTheDetector)
{
    struct Case {
        std::uint8_t image, minFw, minHw;
        std::uint8_t detectorFw, detectorHw;
        FirmwareFit fit;
    };
    const Case cases[] = {
        {23, 0, 0, 23, 1, FirmwareFit::Accepted},        // same version: no question
        {30, 0, 0, 23, 1, FirmwareFit::Accepted},        // newer
        {22, 0, 0, 23, 1, FirmwareFit::Downgrade},       // older
        {30, 24, 0, 23, 1, FirmwareFit::DetectorTooOld}, // detector firmware below the minimum
        {30, 23, 2, 23, 2, FirmwareFit::Accepted},       // minimums met exactly
        {30, 0, 3, 23, 2, FirmwareFit::DetectorTooOld},  // hardware byte below the minimum
        {10, 0, 9, 23, 2, FirmwareFit::DetectorTooOld},  // too old wins over the downgrade
        {200, 0, 0, 250, 1, FirmwareFit::Downgrade},     // compared as unsigned bytes
        {250, 200, 0, 201, 1, FirmwareFit::Accepted},
    };
    for (const Case& c : cases) {
        TestImage t;
        t.version = c.image;
        t.minFirmware = c.minFw;
        t.minHardware = c.minHw;
        DeviceInfo info{};
        info.FirmwareVersion = c.detectorFw;
        info.HardwareVersion = c.detectorHw;
        EXPECT_EQ(CompareFirmwareVersions(ReadFirmwareHeader(t.bytes()), info), c.fit)
            << int(c.image) << " on " << int(c.detectorFw);
    }
    // The downgrade question answered both ways.
    EXPECT_EQ(FirmwareFitResult(FirmwareFit::Downgrade, true), 0);
    EXPECT_EQ(FirmwareFitResult(FirmwareFit::Downgrade, false), 132);
    EXPECT_EQ(FirmwareFitResult(FirmwareFit::Accepted, false), 0);
    EXPECT_EQ(FirmwareFitResult(FirmwareFit::DetectorTooOld, true), 133);
}

}  // namespace
