/*
 * Loads a firmware image, reports its checks and, for an upgrade, sends it to the detector. Both
 * commands start from the same loaded file and stop with its result line when a check failed. An
 * upgrade then runs the compatibility check, whose hooks name the detector and settle a downgrade,
 * and starts the block transfer only after that check succeeds. Progress, notes and the question
 * go to standard error, so standard output holds just the report or one JSON document. The hooks
 * and the progress callback work on locals of the upgrade by reference, and the closing report is
 * built from these.
 */
#include "CliFirmware.h"

#include <chrono>
#include <cmath>

#include <QJsonDocument>
#include <QJsonObject>

#include "CliOut.h"
#include "CliPlatform.h"
#include "CliRun.h"
#include "DeviceUtils.h"
#include "RecordJson.h"
#include "Firmware.h"
#include "FirmwareUpgrade.h"
#include "SGDComms.h"

namespace {

// Upper case is applied to the digits before the prefix is joined, so the x stays small: 26 gives
// 0x001A.
QString Hex16(std::uint16_t v)
{
    return QStringLiteral("0x") + QString::number(v, 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

QString Verdict(bool ok)
{
    return ok ? QStringLiteral("ok") : QStringLiteral("wrong");
}

// The checks in the order the loader makes them; a check not reached is not shown.
QString ImageInfoText(const QString& path, const FirmwareFile& f)
{
    QString t;
    QTextStream s(&t);
    s << "File: " << path << '\n';
    // A negative size means there is no size to judge, so the read error is all that can be shown.
    if (f.size < 0) {
        s << "Read: failed (" << f.readError << ")\n";
        return t;
    }
    s << "Size: " << f.size << " bytes (" << Verdict(f.size == kFirmwareImageSize) << ")\n";
    if (!f.headerRead) {
        // With a wrong size the line above already names the cause; the read error is added only
        // when the size was right and reading still failed.
        if (f.size == kFirmwareImageSize)
            s << "Read: failed (" << f.readError << ")\n";
        return t;
    }
    const FirmwareHeader& h = f.header;
    s << "Format mark: " << h.formatMark << " (" << Verdict(h.formatMark == 1) << ")\n";
    s << "CRC-16: stored " << Hex16(h.storedCrc) << ", body " << Hex16(h.bodyCrc) << " ("
      << Verdict(h.storedCrc == h.bodyCrc) << ")\n";
    s << "Firmware version: " << FormatFirmwareVersion(h.version) << '\n';
    s << "Lowest detector firmware: " << FormatFirmwareVersion(h.minFirmware) << '\n';
    s << "Lowest hardware byte: " << h.minHardware << '\n';
    return t;
}

QJsonObject ImageInfoJson(const QString& path, const FirmwareFile& f)
{
    QJsonObject o{{QStringLiteral("file"), path}, {QStringLiteral("result"), int(f.result)}};
    // Values that were not obtained are left out of the object instead of being written as null,
    // so a consumer has to test for the key.
    if (f.size >= 0)
        o.insert(QStringLiteral("size"), double(f.size));
    if (!f.readError.isEmpty())
        o.insert(QStringLiteral("readError"), f.readError);
    if (f.headerRead) {
        const FirmwareHeader& h = f.header;
        o.insert(QStringLiteral("formatMark"), h.formatMark);
        o.insert(QStringLiteral("storedCrc"), h.storedCrc);
        o.insert(QStringLiteral("bodyCrc"), h.bodyCrc);
        o.insert(QStringLiteral("version"), FormatFirmwareVersion(h.version));
        o.insert(QStringLiteral("minFirmware"), FormatFirmwareVersion(h.minFirmware));
        o.insert(QStringLiteral("minHardware"), h.minHardware);
    }
    return o;
}

QString Clock(double seconds)
{
    // Rounded to whole seconds before the split into minutes, so 59.7 becomes 1:00 and not 0:60.
    // Negative input counts as zero. There is no hours part: 3600 gives 60:00.
    const long s = std::lround(std::max(0.0, seconds));
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

// Terminal bars are redrawn at most this often (and at the end).
constexpr double kBarInterval = 0.1;
// Plain lines are written every this many blocks.
constexpr int kLineBlocks = 32;

}  // namespace

QString UpgradeProgressText(std::int64_t done, std::int64_t total, double elapsedSeconds, bool bar)
{
    const std::int64_t blocks = done / kFirmwareBlockSize;
    const std::int64_t totalBlocks = total / kFirmwareBlockSize;
    // The average since the start, not the current speed. For example 12288 of 32768 bytes after
    // 8.5 s is about 1446 bytes/s, shown as 1.4 KiB/s, and the other 20480 bytes give 0:14 left.
    // With no time passed or nothing sent the rate is 0 and the time left stays open.
    const double rate = elapsedSeconds > 0 ? double(done) / elapsedSeconds : 0.0;
    const QString left = rate > 0 ? Clock(double(total - done) / rate) + QStringLiteral(" left")
                                  : QStringLiteral("-:-- left");
    const QString figures = QStringLiteral("%1/%2 blocks  %3/%4 bytes  %5 KiB/s  %6")
                                .arg(blocks)
                                .arg(totalBlocks)
                                .arg(done)
                                .arg(total)
                                .arg(rate / 1024.0, 0, 'f', 1)
                                .arg(left);
    if (!bar)
        return figures;
    constexpr int kWidth = 30;
    // Multiplied before dividing, since done / total alone would be 0 until the end: 12288 * 30 /
    // 32768 gives 11 filled places. A total of 0 draws an empty bar.
    const int filled = total > 0 ? int(done * kWidth / total) : 0;
    return QStringLiteral("[%1%2]  ").arg(QString(filled, QLatin1Char('#')), QString(kWidth - filled, QLatin1Char('.'))) +
           figures;
}

int RunImageInfo(const CliArgs& args, QTextStream& out, QTextStream& err)
{
    const FirmwareFile f = LoadFirmwareFile(args.operand);
    if (args.json)
        CliOut::PrintJson(out, QJsonDocument(ImageInfoJson(args.operand, f)));
    else
        CliOut::Write(out, ImageInfoText(args.operand, f));
    // The report is printed for a bad image too; the failure line and exit status follow it.
    return f.result == LR::Success ? kExitOk : CliOut::Failed(out, err, LinkResultLine(f.result));
}

int RunUpgrade(const CliArgs& args, CliSession& session, QTextStream& out, QTextStream& err)
{
    const FirmwareFile f = LoadFirmwareFile(args.operand);
    // Filled step by step. "Detector" is present only if the check got as far as identifying one.
    QJsonObject result{{QStringLiteral("Image"), ImageInfoJson(args.operand, f)}};
    if (f.result != LR::Success) {
        if (args.json)
            CliOut::PrintJson(out, QJsonDocument(result));
        else
            CliOut::Write(out, ImageInfoText(args.operand, f));
        return CliOut::Failed(out, err, LinkResultLine(f.result));
    }
    CliOut::Note(args, err, QStringLiteral("Image: %1, firmware %2")
                                .arg(EscapeControlCharacters(args.operand), FormatFirmwareVersion(f.header.version)));

    TComSGD& link = session.link;
    DirectOperationContext& ctx = session.ctx;

    // Set as soon as the question arises, so the JSON reports a downgrade even when it was
    // declined.
    bool downgrade = false;
    bool refusedWithoutTerminal = false;
    FirmwareCheckHooks hooks;
    hooks.identified = [&](const DeviceInfo& info) {
        result.insert(QStringLiteral("Detector"), DeviceInfoJson(info));
        CliOut::Note(args, err, QStringLiteral("Detector: %1, firmware %2, hardware %3")
                                    .arg(ShownRecordText(info.SerialNumber, sizeof info.SerialNumber),
                                         FormatFirmwareVersion(info.FirmwareVersion),
                                         FormatHardwareVersion(info.HardwareVersion)));
    };
    hooks.confirmDowngrade = [&](const FirmwareHeader& image, const DeviceInfo& detector) {
        downgrade = true;
        const QString older = QStringLiteral("The image (%1) is older than the detector's firmware (%2).")
                                  .arg(FormatFirmwareVersion(image.version), FormatFirmwareVersion(detector.FirmwareVersion));
        // Tested before the terminal, so that a script with --yes is never stopped by the lack of
        // one.
        if (args.yes) {
            CliOut::Note(args, err, older);
            CliOut::Note(args, err, QStringLiteral("Sending it anyway (--yes)."));
            return true;
        }
        if (!CliPlatform::StdinIsTerminal()) {
            refusedWithoutTerminal = true;
            return false;
        }
        // The question is asked also with --quiet.
        err << older << "\nSend it anyway? [y/N] ";
        // The question has no line end, so it is flushed to be visible before the read waits.
        err.flush();
        QString answer;
        // Only y or yes, in either case and with blanks around it, agrees; an empty line or a
        // failed read counts as no.
        const bool yes = CliPlatform::ReadInputLine(answer) &&
                         (answer.trimmed().compare(QLatin1String("y"), Qt::CaseInsensitive) == 0 ||
                          answer.trimmed().compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0);
        if (!yes)
            err << '\n';
        return yes;
    };

    LinkResult r = CheckFirmwareCompatibility(link, ctx, f.image, hooks);
    if (r == LR::Success) {
        const bool bar = CliPlatform::StderrIsTerminal();
        const auto start = std::chrono::steady_clock::now();
        // Below zero by more than the interval, so the first report is drawn at once.
        double lastBar = -1.0;
        bool barShown = false;
        int barWidth = 0;
        if (CliOut::ShowsProgress(args)) {
            ctx.onProgress = [&](std::int64_t done, std::int64_t total, const QString&) {
                const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                if (bar) {
                    // The last report skips the interval test, otherwise the bar could stop short
                    // of full.
                    if (done < total && elapsed - lastBar < kBarInterval)
                        return;
                    lastBar = elapsed;
                    barShown = true;
                    // Padded to the last line's width, so a shorter line leaves no tail.
                    const QString text = UpgradeProgressText(done, total, elapsed, true);
                    err << '\r' << text.leftJustified(barWidth);
                    // The unpadded length is enough: whatever lies beyond it on the screen is
                    // already blanks.
                    barWidth = int(text.size());
                } else {
                    const std::int64_t blocks = done / kFirmwareBlockSize;
                    // Gives lines at blocks 32, 64 and so on; block 0 is skipped and the final
                    // report is written whatever its number.
                    if (blocks == 0 || (blocks % kLineBlocks != 0 && done < total))
                        return;
                    err << UpgradeProgressText(done, total, elapsed, false) << '\n';
                }
                err.flush();
            };
        }
        CliOut::Note(args, err, QStringLiteral("Sending %1 blocks ...").arg(kFirmwareBlocks));
        r = RunFirmwareTransfer(link, ctx, f.image);
        // The bar leaves the cursor on its own line, so this ends it before any result text
        // follows.
        if (barShown) {
            err << '\n';
            err.flush();
        }
    } else if (r == LR::FirmwareDowngradeDeclined && ctx.Cancelled()) {
        // An interrupted read looks like a no to the hook; the cancel flag tells the two apart.
        r = LR::FirmwareCancelled;  // Ctrl-C at the question
    }
    result.insert(QStringLiteral("Downgrade"), downgrade);
    result.insert(QStringLiteral("Upgraded"), r == LR::Success);
    // Printed before the result is judged, so a failed or declined upgrade also yields its JSON,
    // with "Upgraded" false.
    if (args.json)
        CliOut::PrintJson(out, QJsonDocument(result));
    if (r != LR::Success) {
        QString line = LinkResultLine(r);
        // The result code is the same as for a typed no, so the flag from the hook adds the
        // reason.
        if (refusedWithoutTerminal)
            line += QStringLiteral(" (not sent: without a terminal to ask, an older image needs --yes)");
        return CliOut::Failed(out, err, line);
    }
    // The version named comes from the image's header.
    if (!args.json)
        CliOut::PrintLine(out, QStringLiteral("Upgrade complete: the detector runs firmware ") +
                                   FormatFirmwareVersion(f.header.version));
    return kExitOk;
}
