#pragma once
// lumaro-cli gas-log and calibrate: the gas logger's run and its calibration
// over the same link code as the window.
#include <QTextStream>

#include "CliArgs.h"

class CliSession;

// Live readings, one line a second, optionally into the logger's CSV file;
// ends after --seconds or on Ctrl-C or SIGTERM, its normal ends. 0 when the
// run had readings and ended with the detector answering; 1 when the
// detector could not be read, a fatal link result ended the run, the detector
// was lost for good (the run ended while it did not answer: its readings had
// stopped and the wake-ups every 3 s since went unanswered) or the CSV file
// could not be written; 130 or 143 when a signal stopped it before the first
// reading.
int RunGasLog(const CliArgs& args, CliSession& session, QTextStream& out, QTextStream& err);

// One calibration step as the logger's buttons send it, watched to its end.
// 0 only when the detector reported the calibration as passed; 1 on NG,
// refusal, abort, time-out or a lost detector, with the reason (130 or 143
// after Ctrl-C or SIGTERM).
int RunCalibrate(const CliArgs& args, CliSession& session, QTextStream& out, QTextStream& err);
