#pragma once
// Firmware images for tests: a body pattern that differs per seed, the header
// fields set as asked and the CRC made right (or wrong on request), written
// to real files when a test needs one.
#include <cstdint>

#include <QByteArray>
#include <QFile>
#include <QString>

#include "Firmware.h"

struct TestImage {
    std::uint8_t formatMark = 1;
    std::uint8_t version = 30;
    std::uint8_t minFirmware = 0;
    std::uint8_t minHardware = 0;
    int seed = 1;
    bool wrongCrc = false;
    int size = kFirmwareImageSize;

    QByteArray bytes() const
    {
        QByteArray img(size, 0);
        for (int i = 0; i < size; ++i)
            img[i] = char((i * 13 + seed * 7 + (i >> 7) * seed) & 0xFF);
        if (size < 14)
            return img;
        img[2] = char(formatMark);
        img[3] = char(version);
        img[5] = char(minFirmware);
        img[6] = char(minHardware);
        if (size >= kFirmwareBlockSize) {
            std::uint16_t crc = Crc16Xmodem(reinterpret_cast<const std::uint8_t*>(img.constData()) + 128,
                                            std::size_t(size - 128));
            if (wrongCrc)
                crc ^= 0x0101;
            img[12] = char(crc >> 8);
            img[13] = char(crc & 0xFF);
        }
        return img;
    }
};

inline bool WriteTestFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}
