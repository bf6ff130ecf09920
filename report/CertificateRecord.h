#pragma once
// The certificate of a recorded calibration: what the record holds (the
// detector as found, the cylinder, the counts before and after, the outcome,
// the technician, the number), with the service shop from the settings file.
#include <optional>

#include "Certificate.h"
#include "HistoryRecord.h"

// None for a record that is not a calibration. The shop's name, address and
// logo come from settings; the technician is the one recorded (the settings'
// name only when the record names none).
std::optional<CertificateData> CertificateFromRecord(const HistoryRecord& record, const CertificateSettings& settings);

// "<serial>_CERT_<number>.pdf", the name proposed for a record's certificate.
QString CertificateFileName(const HistoryRecord& record);
