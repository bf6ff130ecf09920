#pragma once
// lumaro-cli gas-log and calibrate: the gas logger's run and its calibration
// over the same link code as the window.
#include <QTextStream>

#include "CliArgs.h"

// Live readings, one line a second, optionally into the logger's CSV file;
// ends after --seconds or on Ctrl-C. 0 when the run ended as asked, 1 when
// the detector could not be read, a fatal link result ended the run or the
// CSV file could not be written.
int RunGasLog(const CliArgs& args, QTextStream& out, QTextStream& err);

// One calibration step as the logger's buttons send it, watched to its end.
// 0 only when the detector reported the calibration as passed; 1 on NG,
// refusal, abort, time-out or Ctrl-C, with the reason.
int RunCalibrate(const CliArgs& args, QTextStream& out, QTextStream& err);
