#pragma once
// The calibration certificate: one A4 page of PDF made with Qt's own PDF
// writer, from a plain record of the calibration, in the chosen language's
// texts. Needs a QGuiApplication for its fonts; a program without a window
// creates one on the offscreen platform (QT_QPA_PLATFORM=offscreen set before
// the QGuiApplication is constructed, unless the user set a platform).
#include <cstdint>
#include <functional>
#include <optional>

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include "Settings.h"

struct CertificateData {
    // The service shop.
    QString shop;
    QStringList address;  // one entry a line
    QString logoPath;     // PNG or SVG; empty for none
    QString number;       // the certificate number

    // The detector.
    QString serialNumber;
    QString model;
    QString firmware;    // "3.5"
    QString sensorType;  // the sensor type's name
    QString userId;
    QString unit;        // the sensor type's unit

    QDateTime time;  // of the calibration; shown in local time

    // The test gas cylinder.
    std::int32_t concentration = 0;  // tenths of the unit
    QString lot;
    QDate expiry;  // invalid when unknown

    // Readings, as the detector gave them (without the unit); empty ones are left out.
    QString zeroReading;
    QString spanReading;
    // Counts of the sensor page before and after the calibration.
    struct Counts {
        std::optional<int> before;
        std::optional<int> after;
    };
    Counts zeroCount, spanCount, minSpanCount;

    bool passed = false;
    QDate nextDue;  // the next calibration; invalid when the detector holds no interval
    QString technician;
};

// Shop, address, logo and (when set) the technician from the settings file.
void ApplyCertificateSettings(CertificateData& data, const CertificateSettings& settings);

// The PDF bytes of the certificate. problems receives what could not be
// honoured (a logo that cannot be read), in English; the certificate is made
// without it.
QByteArray CertificatePdf(const CertificateData& data, const std::function<QString(int)>& text = {},
                          QStringList* problems = nullptr);

// Writes the certificate to path; the file appears only when complete.
// Throws FileError when it cannot be written.
void WriteCertificatePdf(const CertificateData& data, const QString& path,
                         const std::function<QString(int)>& text = {}, QStringList* problems = nullptr);
