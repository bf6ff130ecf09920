#pragma once
// What the sensor tools' windows do with a calibration or a bump test once it
// has ended: its record goes to the history of the run, and a calibration's
// certificate is saved where the user says.
#include "CalibrationRecord.h"
#include "Captions.h"

class Prompts;

// Names the technician ([CERTIFICATE] Technician=, else the login) and
// whether the detector is the simulated one (as the session records it),
// makes the record and submits it to the history session; the record as
// submitted.
HistoryRecord SubmitCalibrationRecord(CalibrationRun run);
HistoryRecord SubmitBumpTestRecord(BumpTestRecordRun run);

// The certificate of a calibration record: the save dialog in the folder
// remembered for certificates, then the PDF in the window's language. A file
// that cannot be written, or a logo that cannot be read, is said in a message
// box. Returns the path written, empty when cancelled or failed.
QString SaveCertificate(Prompts& prompts, const HistoryRecord& record, const TextLookup& text);
