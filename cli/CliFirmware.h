#pragma once
// lumaro-cli upgrade and image-info: the firmware image checks, the version
// comparison and the block transfer of the window, on a terminal or in a script.
#include <cstdint>

#include <QString>
#include <QTextStream>

#include "CliArgs.h"

class CliSession;

// image-info FILE: the checks and the header of an image, no detector.
int RunImageInfo(const CliArgs& args, QTextStream& out, QTextStream& err);

// upgrade FILE [--yes]: the checks, the versions shown, a downgrade asked on a
// terminal (or allowed by --yes), the transfer with progress; Ctrl-C cancels
// after the block in flight.
int RunUpgrade(const CliArgs& args, CliSession& session, QTextStream& out, QTextStream& err);

// One progress report: bar (a terminal line, redrawn in place) or a plain line.
// "[#######.............]  96/256 blocks  12288/32768 bytes  1.4 KiB/s  0:14 left"
QString UpgradeProgressText(std::int64_t done, std::int64_t total, double elapsedSeconds, bool bar);
