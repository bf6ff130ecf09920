#pragma once
// lumaro-cli's commands on the calibration records of the instrument
// history: the certificate of a recorded calibration and the list of
// detectors due for calibration or a bump test.
#include <vector>

#include <QTextStream>

#include "CliArgs.h"
#include "HistoryRecord.h"

class CliSession;

// certificate ID [-o FILE.pdf]: the PDF of a recorded calibration, in the
// working folder's language. 0 when written; 1 for a record that is not
// there or not a calibration, or a file that cannot be written.
int RunCertificate(const CliArgs& args, CliSession& session, QTextStream& out, QTextStream& err);

// due [--within DAYS] [--json|--csv]: every detector of the history whose
// calibration or bump test is due within DAYS or overdue, from its newest
// record. 0 also for an empty list; 1 when the history cannot be read.
int RunDue(const CliArgs& args, CliSession& session, QTextStream& out, QTextStream& err);

// history --detector SERIAL --calibrations: the sensor's ageing from the
// detector's records (any order), as the History window's chart shows it: the
// passed calibrations with their counts, the MinSpanCount line and, from three
// calibrations on, the forecast of its end of life. Text, --csv or --json.
int PrintCalibrations(const CliArgs& args, const std::vector<HistoryRecord>& records, QTextStream& out,
                      QTextStream& err);
