#pragma once
// lumaro-cli gas-log, calibrate and bump: the gas logger's run, its
// calibration and the bump test over the same link code as the window.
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
// refusal, abort, time-out or a lost detector, with the reason; 2 when a span
// or full calibration would take a test gas cylinder that is not usable and
// --expired-gas-ok is not given (nothing sent); 130 or 143 after Ctrl-C or
// SIGTERM.
int RunCalibrate(const CliArgs& args, CliSession& session, QTextStream& out, QTextStream& err);

// The guided bump test: the detector read, the test gas cylinder checked,
// then RunBumpTest with its phases and readings on standard error and the
// result on standard output. 0 only for a passed test; 1 for a failed or
// incomplete one or a detector that could not be read; 2 for a cylinder that
// is not usable without --expired-gas-ok (nothing sent); 130 or 143 after
// Ctrl-C or SIGTERM.
int RunBump(const CliArgs& args, CliSession& session, QTextStream& out, QTextStream& err);
