/*
 * Holds the vocabulary of the command line as three constant tables (options, commands, exit
 * statuses) and builds the texts that describe it. A command's row carries its word, operand
 * counts, option set, help and the function that runs it, so parsing, dispatch and help can work
 * from the same row. The lookups scan a table from the top and hand out pointers or references to
 * its rows. The synopsis functions walk kOptions and pick the rows whose bits are in a command's
 * set, so table order is the order shown. No call depends on an earlier one.
 */
#include "CliTable.h"

#include <QStringList>

#include "CliFirmware.h"
#include "CliGas.h"
#include "CliHistory.h"
#include "CliHelp.h"
#include "CliLogs.h"
#include "CliRecords.h"
#include "CliRun.h"
#include "CliSensor.h"
#include "CliService.h"

namespace {

using O = CliOption;

// --port and --simulate; --full, --zero and --span.
constexpr int kPortGroup = 1;
// A group number means nothing beyond being shared: rows with the same one, other than 0, are
// alternatives, so a new group needs an unused number.
constexpr int kCalibrationGroup = 2;
// --json and --csv.
constexpr int kFormatGroup = 3;

// Each row gives the id, the short letter (0 for none), the long name, the value's name and a
// phrase for it (both null for a flag), a bool, the group and the help text. The bool is true on
// the rows that no command names in its own set: --port, --simulate, --json, --quiet, --help and
// --version. Rows of one group other than 0 share a bracket in a synopsis. Moving a row moves the
// option in the synopses that show it.
const CliOptionEntry kOptions[] = {
    {O::Port, 0, "port", "PATH", "a device path", true, kPortGroup, "Use the serial device PATH as the one bridge port."},
    {O::Simulate, 0, "simulate", nullptr, nullptr, true, kPortGroup, "Use the built-in simulated detector."},
    {O::Json, 0, "json", nullptr, nullptr, true, kFormatGroup, "Print the result as JSON (every command with a result)."},
    {O::Quiet, 'q', "quiet", nullptr, nullptr, true, 0, "No progress and no notes on standard error; errors still."},
    {O::Help, 'h', "help", nullptr, nullptr, true, 0, "Show the help: the list of commands, or the given command's."},
    {O::Version, 'V', "version", nullptr, nullptr, true, 0, "Show the version of lumaro-cli."},
    {O::Output, 'o', "output", "FILE", "a file name", false, 0,
     "The file to write; - is standard output."},
    {O::Yes, 0, "yes", nullptr, nullptr, false, 0, "Do not ask first (upgrade: send an older image too)."},
    {O::Seconds, 0, "seconds", "N", "a number of seconds", false, 0,
     "End the run after N seconds (1 to 2678400, 31 days)."},
    {O::NoBattery, 0, "no-battery", nullptr, nullptr, false, 0, "Do not read the battery."},
    {O::NoTemperature, 0, "no-temperature", nullptr, nullptr, false, 0, "Do not read the temperature."},
    {O::Full, 0, "full", nullptr, nullptr, false, kCalibrationGroup, "Full calibration: zero, then span (the default)."},
    {O::Zero, 0, "zero", nullptr, nullptr, false, kCalibrationGroup, "Zero calibration."},
    {O::Span, 0, "span", nullptr, nullptr, false, kCalibrationGroup, "Span calibration."},
    {O::Limit, 0, "limit", "SECONDS", "a number of seconds", false, 0,
     "The seconds in which the alarm must trip (1 to 3600; default [BUMPTEST] Limit= of LUMARO.INI, else 60)."},
    {O::Lot, 0, "lot", "LOT", "a lot number", false, 0,
     "The test gas cylinder's lot number, remembered for the sensor type."},
    {O::Expiry, 0, "expiry", "YYYY-MM-DD", "a date", false, 0,
     "The test gas cylinder's expiry date, remembered for the sensor type."},
    {O::ExpiredGasOk, 0, "expired-gas-ok", nullptr, nullptr, false, 0,
     "Use a test gas cylinder that has expired or whose expiry date is not known."},
    {O::Detector, 0, "detector", "SERIAL", "a serial number", false, 0,
     "Only the records of the detector with this serial number."},
    {O::Csv, 0, "csv", nullptr, nullptr, false, kFormatGroup, "Print the list as CSV (commas, lines ended by CR LF)."},
    {O::ToOtherDetector, 0, "to-other-detector", nullptr, nullptr, false, 0,
     "Restore a snapshot of another detector (another serial number) onto this one."},
    {O::Within, 0, "within", "DAYS", "a number of days", false, 0,
     "List what falls due within DAYS days, 0 to 3650 (default 14)."},
    {O::Calibrations, 0, "calibrations", nullptr, nullptr, false, 0,
     "The detector's calibrations: its counts and the sensor's end of life."},
};

// Rows of kCommands hold functions that take a session, but listing the ports needs none; the
// wrapper drops it so that RunPorts fits the common signature.
int RunPortsCommand(const CliArgs& args, CliSession&, QTextStream& out, QTextStream& err)
{
    return RunPorts(args, out, err);
}

// Drops the session in the same way, as image-info checks a file and needs no detector.
int RunImageInfoCommand(const CliArgs& args, CliSession&, QTextStream& out, QTextStream& err)
{
    return RunImageInfo(args, out, err);
}

// Shared by event-log, status-log and eeprom, which write a file and accept -o.
constexpr CliOptionSet kLogOptions = OptionSet(O::Output);
// Joined with | to the own options of calibrate and bump, so a change here reaches both: for bump
// the set becomes --limit, --lot, --expiry and --expired-gas-ok.
constexpr CliOptionSet kCylinderOptions = OptionSet(O::Lot, O::Expiry, O::ExpiredGasOk);

// Each row holds the word, the command, the operands as the synopsis shows them, their least and
// greatest number, the phrase for a required operand, the option set, whether the synopsis shows
// --json, a summary, the help text and the function to run. Commands without operands have ""
// there and not null, because CliCommandSynopsis reads the first character. The phrase is null
// where no operand is required, as for history (0 to 1). Rows may share a function:
// RunServiceCommand serves seven of them and tells them apart by args.command.
const CliCommandEntry kCommands[] = {
    {"ports", CliCommand::Ports, "", 0, 0, nullptr, 0, true,
     "List the bridge ports found: port number and device name.",
     "Searches the attached CP210x bridges (with --port: takes that device alone) and prints one line per port: "
     "its number, a blank and its device name. No port is opened.\n"
     "--json: [{\"Port\": n, \"Device\": \"...\"}, ...].",
     RunPortsCommand},
    {"info", CliCommand::Info, "", 0, 0, nullptr, 0, true, "Identify the detector and show its identity block.",
     "Wakes the detector (5 s), reads its identity block and checks its model.\n"
     "--json: the DeviceInfo object with the raw values of the record.",
     RunDevice},
    {"read", CliCommand::Read, "", 0, 0, nullptr, 0, true,
     "Show the identity block and both configuration pages.",
     "Identifies the detector, reads the settings page and the sensor page (each up to three times) and shows "
     "every field under its record's field name, in the words and sensor types of the working folder's "
     "LUMARO.INI, then when calibration and bump test are due (from the stamps and intervals the detector holds; "
     "Overdue, or Due soon within 7 days). What was read is shown also when a later step fails.\n"
     "--json: {\"DeviceInfo\": {...}, \"SettingsPage\": {...}, \"SensorPage\": {...}, \"Due\": {...}} with the "
     "raw values of the records; Due: {\"Calibration\", \"BumpTest\"}, each {\"Status\", \"Due\", \"Last\", "
     "\"Never\"}.",
     RunDevice},
    {"event-log", CliCommand::EventLog, "", 0, 0, nullptr, kLogOptions, true, "Save the event log as a CSV file.",
     "Downloads the event log and writes the CSV file of the window's Save Event Log: without -o under the "
     "proposed name <serial>_EVENT_YYMMDDHHNNSS.CSV in the current folder. Prints the path written; -o - writes "
     "the file to standard output instead. An empty log writes no file: exit status 0 and a note on standard "
     "error.\n"
     "--json: {\"File\": path, \"Records\": [...]}, one object per record, oldest first.",
     RunLogCommand},
    {"status-log", CliCommand::StatusLog, "", 0, 0, nullptr, kLogOptions, true, "Save the status log as a CSV file.",
     "Downloads the status log and writes the CSV file of the window's Status Reading: without -o under the "
     "proposed name <serial>_STATUS_YYMMDDHHNNSS.CSV in the current folder. Prints the path written; -o - writes "
     "the file to standard output instead. An empty log writes no file: exit status 0 and a note on standard "
     "error.\n"
     "--json: {\"File\": path, \"Records\": [...]}, one object per record, oldest first.",
     RunLogCommand},
    {"eeprom", CliCommand::Eeprom, "", 0, 0, nullptr, kLogOptions, true, "Save a dump of the EEPROM as a CSV file.",
     "Reads the EEPROM block by block (each up to three times) and writes the CSV file of the window's EEPROM "
     "Read: without -o under the proposed name EEPROM_YYMMDDHHNNSS.CSV in the current folder. Prints the path "
     "written; -o - writes the file to standard output instead.\n"
     "--json: {\"File\": path, \"Blocks\": 16}.",
     RunLogCommand},
    {"hibernate", CliCommand::Hibernate, "", 0, 0, nullptr, OptionSet(O::Yes), true,
     "Put a detector that supports it into hibernation.",
     "Reads the detector, refuses one that cannot hibernate, asks on a terminal unless --yes is given, then "
     "hibernates it. Without a terminal and without --yes nothing is sent (exit status 2).\n"
     "--json: {\"Hibernated\": true}.",
     RunServiceCommand},
    {"turn-off", CliCommand::TurnOff, "", 0, 0, nullptr, 0, true, "Turn the detector off.",
     "Identifies the detector and turns it off; a refusal of the detector is LinkResult 193.\n"
     "--json: {\"TurnedOff\": true}.",
     RunServiceCommand},
    {"test-output", CliCommand::TestOutput, "beep|rled|lled|vibrator", 1, 1, "an output (beep, rled, lled or vibrator)",
     0, true, "Switch on the beeper, the right LED, the left LED or the vibrator.",
     "Sends the output test and holds the link open for 1.8 s.\n"
     "--json: {\"Output\": NAME, \"Tested\": true}.",
     RunServiceCommand},
    {"logo", CliCommand::Logo, "TEXT", 1, 1, "the logo text", 0, true, "Write and store the logo text.",
     "Writes TEXT, at most 16 printable Latin-1 characters, and stores it. A text that starts with - follows --.\n"
     "--json: {\"LogoText\": TEXT, \"Written\": true}.",
     RunServiceCommand},
    {"reset-logs", CliCommand::ResetLogs, "", 0, 0, nullptr, OptionSet(O::Yes), true,
     "Clear the event log and the status log.",
     "Asks on a terminal unless --yes is given, then clears both logs of the detector. Without a terminal and "
     "without --yes nothing is sent (exit status 2).\n"
     "--json: {\"EventLogCleared\": true, \"StatusLogCleared\": true}.",
     RunServiceCommand},
    {"calibrate-start", CliCommand::CalibrateStart, "", 0, 0, nullptr, 0, true,
     "Start the detector's own zero and span calibration.",
     "Identifies the detector and starts its own calibration, whose progress is not followed (calibrate follows "
     "it); a refusal of the detector is LinkResult 194.\n"
     "--json: {\"CalibrationStarted\": true}.",
     RunServiceCommand},
    {"configure", CliCommand::Configure, "FILE.bin", 1, 1, "a configuration file", 0, true,
     "Configure the detector from a configuration file.",
     "Takes the file's alarm levels, intervals, span gas, sensor tables and flags, keeps the detector's user ID, "
     "serial number, hardware version and logo, writes both pages and reads them back a second later. Prints what "
     "the detector then holds, as read does. A file made for another sensor type is LinkResult 147 and nothing is "
     "written; a file that cannot be read ends the command before the detector is woken.\n"
     "--json: as read --json.",
     RunServiceCommand},
    {"upgrade", CliCommand::Upgrade, "FILE.img", 1, 1, "one image file", OptionSet(O::Yes), true,
     "Send a firmware image to the detector.",
     "Checks the image (size, format mark, CRC), shows its version and the detector's, and sends it block by "
     "block, the progress on standard error (a bar on a terminal, else a line every 32 blocks). An image older "
     "than the detector's firmware is asked about on a terminal; without a terminal it needs --yes. Ctrl-C "
     "cancels once the block in flight is acknowledged. Prints the firmware the detector then runs.\n"
     "--json: {\"Image\": {...as image-info...}, \"Detector\": {...as info...}, \"Upgraded\": true}.",
     RunUpgrade},
    {"image-info", CliCommand::ImageInfo, "FILE.img", 1, 1, "one image file", 0, true,
     "Check a firmware image and show its version.",
     "Shows each check of the image with ok or wrong, and its header; no detector is needed. An image that "
     "would be refused is exit status 1 with its result line.\n"
     "--json: {\"file\", \"result\", \"size\", \"formatMark\", \"storedCrc\", \"bodyCrc\", \"version\", "
     "\"minFirmware\", \"minHardware\"}.",
     RunImageInfoCommand},
    {"gas-log", CliCommand::GasLog, "", 0, 0, nullptr,
     OptionSet(O::Seconds, O::Output, O::NoBattery, O::NoTemperature), true, "Show live readings once a second.",
     "Reads the sensor, the battery and the temperature once a second over one connection, after a line naming "
     "the detector, until N seconds have passed or Ctrl-C or SIGTERM end the run (exit status 0). -o FILE also "
     "writes the window's gas reading CSV file; -o - writes the CSV to standard output, and the lines then go to "
     "standard error. A run that lost the detector for good is exit status 1.\n"
     "--json: one JSON object per line for each reading, {\"Seconds\", \"Time\", \"Gas\", \"Peak\", \"Flags\", "
     "\"Battery\", \"Temperature\"} (null for a value not read or over the range); the line naming the detector "
     "goes to standard error.",
     RunGasLog},
    {"calibrate", CliCommand::Calibrate, "", 0, 0, nullptr, OptionSet(O::Full, O::Zero, O::Span) | kCylinderOptions,
     true, "Calibrate the sensor and wait for the detector's result.",
     "Runs the gas logger's calibration (full by default) and watches it to the detector's result: the test gas "
     "cylinder and the values before, each step on standard error, then the values after and the reason. Exit "
     "status 0 only when the detector reported the calibration as passed. After Ctrl-C the detector finishes a "
     "calibration in progress on its own.\n"
     "The cylinder (concentration: the detector's span gas) is the one remembered for the sensor type in "
     "LUMARO.INI; --lot and --expiry give a new one, remembered from then on. A span or full calibration with a "
     "cylinder that has expired, or whose expiry date is not known, is refused before any step is sent (exit "
     "status 2) unless --expired-gas-ok is given; a zero calibration takes no test gas.\n"
     "--json: {\"Calibration\", \"Passed\", \"Outcome\", \"Reason\", \"Cylinder\", \"Before\", \"After\"}, also "
     "when it did not pass.",
     RunCalibrate},
    {"bump", CliCommand::Bump, "", 0, 0, nullptr, OptionSet(O::Limit) | kCylinderOptions, true,
     "Run a bump test: the alarm must trip with test gas applied.",
     "Reads the detector, then its gas reading once a second: apply the test gas until the reading reaches the "
     "low alarm level and the detector shows its LOW alarm, within the limit; then remove the gas until the "
     "reading is back below the level. Nothing is written to the detector. The phases and readings go to standard "
     "error; the result, the peak, the time to alarm and the cylinder to standard output. Exit status 0 only for "
     "a passed test. The cylinder is taken as for calibrate, and one that has expired or whose expiry date is not "
     "known is refused before the test starts (exit status 2) unless --expired-gas-ok is given.\n"
     "--json: {\"Passed\", \"Verdict\", \"Failure\", \"Reason\", \"Peak\", \"Unit\", \"SecondsToAlarm\", "
     "\"Seconds\", \"LowAlarm\", \"Limit\", \"Cylinder\"}.",
     RunBump},
    {"change-span", CliCommand::ChangeSpan, "VALUE", 1, 1, "one VALUE", 0, true,
     "Write the span gas concentration to the sensor page.",
     "Writes VALUE (0 to 100, at most one decimal) and prints the sensor type, the old value and the value read "
     "back a second later: [H2S] 25.0 => 50.5.\n"
     "--json: {\"OldSpanGas\", \"SpanGas\", \"SensorCode\", \"SensorType\"}.",
     RunChangeSpan},
    {"history", CliCommand::History, "[sync]", 0, 1, nullptr, OptionSet(O::Detector, O::Csv, O::Calibrations), true,
     "List the history's records, or sync them to the server.",
     "Lists the records of the bench's history ([HISTORY] Database= of LUMARO.INI, else LUMARO.DB in the working "
     "folder), newest first, one line each: the local time, the record's id, the operation, its result and the "
     "detector's serial number. --detector SERIAL lists one detector's records, --csv prints them as CSV. "
     "\"history sync\" sends the records not yet on the fleet server ([HISTORY] Server=) and prints how many went.\n"
     "--detector SERIAL --calibrations lists the detector's passed calibrations instead, oldest first, with the "
     "zero and span counts read after each and the MinSpanCount of the newest (the History window's chart), and "
     "from three calibrations on the forecast of the sensor's end of life; --csv: Time,ZeroCount,SpanCount,"
     "MinSpanCount.\n"
     "--json: [{\"Id\", \"Time\", \"Operation\", \"Result\", \"ResultText\", \"SerialNumber\", ...}, ...], "
     "the time local with its offset from UTC; history sync --json: {\"Sent\", \"Inserted\", \"Pending\"}; "
     "--calibrations --json: {\"SerialNumber\", \"MinSpanCount\", \"Calibrations\": [{\"Time\", \"ZeroCount\", "
     "\"SpanCount\"}, ...], \"EndOfLife\": \"2027-08\" or null}.",
     RunHistoryCommand},
    {"show", CliCommand::Show, "ID", 1, 1, "a record's id", 0, true, "Show one record of the history with its snapshot.",
     "Prints the record with the given id (as history lists it): what was done to which detector, by whom, with "
     "what result, then what the detector held before the operation (for a read: what it read) and after it, "
     "field by field as read shows them.\n"
     "--json: {\"Record\": {...as history --json...}, \"Before\": {...as read --json...}, \"After\": {...}}.",
     RunHistoryCommand},
    {"diff", CliCommand::Diff, "ID [ID2]", 1, 2, "a record's id", 0, true,
     "Compare a record's snapshot with another or the detector.",
     "Compares what the detector held when record ID was made (before its operation; for a read: what it read) "
     "with the snapshot of record ID2, or without ID2 with what the detector holds now (read over the link), "
     "field by field with names, units and words as read shows them. Prints the fields that differ, or that "
     "nothing does.\n"
     "--json: {\"From\": {...}, \"To\": {...}, \"Differences\": [{\"Record\", \"Field\", \"Unit\", \"Before\", "
     "\"After\"}, ...]}.",
     RunHistoryCommand},
    {"restore", CliCommand::Restore, "ID", 1, 1, "a record's id", OptionSet(O::Yes, O::ToOtherDetector), true,
     "Write back the configuration a record's snapshot holds.",
     "Reads the detector, shows what would change and asks on a terminal unless --yes is given (without a "
     "terminal it needs --yes), then writes back the settings the tool's own writes change (alarm levels, "
     "intervals, user ID, display options, span gas and sensor constants, model flags, logo) as they were before "
     "the operation of record ID (for a read: as it found them); serial number, counters and stamps stay as they "
     "are. The pages are read back and compared. A snapshot of another serial number is refused (exit status 2) "
     "unless --to-other-detector is given, one of another sensor type always (LinkResult 147).\n"
     "--json: {\"Record\": ID, \"Restored\": true, \"Changes\": [...as diff...]}.",
     RunRestoreCommand},
    {"save-config", CliCommand::SaveConfig, "FILE.bin", 1, 1, "a file name", 0, true,
     "Save the detector's configuration as a .bin file.",
     "Reads the detector and writes its pages as the configuration file that configure and the window's Read File "
     "read (256 bytes), so that configure with it changes nothing on this detector and gives others its setup. "
     "- writes the file to standard output.\n"
     "--json: {\"File\": path, \"SerialNumber\": \"...\"}.",
     RunRestoreCommand},
    {"set", CliCommand::Set, "FIELD=VALUE...", 1, 16, "FIELD=VALUE", 0, true,
     "Write settings by name, as Write Device does.",
     "Reads the detector, sets the named fields, checks them as the window does and writes them. The fields and "
     "their values are those read shows: HighAlarm and LowAlarm in the sensor's unit with at most one decimal, "
     "within the sensor type's range; CalInterval and BumpInterval in days (0 to 365); SelfTestInterval in hours "
     "(8 to 168); UserId, at most 6 letters, digits, blanks or -; Options as read shows them (the display item, "
     "then \"; \" and the flags) or as a number. The high alarm must not be below the low alarm. The pages are read "
     "back and compared; the fields that changed are printed.\n"
     "--json: {\"Changes\": [...as diff...]}.",
     RunRestoreCommand},
    {"certificate", CliCommand::Certificate, "ID", 1, 1, "the ID of a recorded calibration", OptionSet(O::Output),
     true, "Write the PDF certificate of a recorded calibration.",
     "Takes the calibration with the record ID from the history ([HISTORY] of LUMARO.INI: the server when one is "
     "set, else the bench's LUMARO.DB; calibrate prints the ID) and writes its one-page certificate in the "
     "language of LUMARO.INI, with the service shop of [CERTIFICATE]: without -o under the proposed name "
     "<serial>_CERT_<number>.pdf in the current folder. Prints the path written; -o - writes the PDF to standard "
     "output instead. A record that is not there or is not a calibration is exit status 1.\n"
     "--json: {\"File\", \"Certificate\", \"Record\"}.",
     RunCertificate},
    {"due", CliCommand::Due, "", 0, 0, nullptr, OptionSet(O::Within, O::Csv), true,
     "List the detectors whose calibration or bump test is due.",
     "Reads the history ([HISTORY] of LUMARO.INI: the server when one is set, else the bench's LUMARO.DB) and lists "
     "every detector whose calibration or bump test is overdue or due within DAYS days (--within, default 14), by "
     "the stamps and intervals of its newest record, with the results of its last calibration and bump test; no "
     "detector is needed. An empty list is exit status 0 with a note on standard error.\n"
     "--csv: a header line, then a line a detector, with the columns SerialNumber, CalibrationDue, "
     "CalibrationStatus, BumpTestDue, BumpTestStatus, LastCalibration, LastCalibrationPassed, LastBumpTest and "
     "LastBumpTestPassed.\n"
     "--json: [{\"SerialNumber\", \"Calibration\": {\"Status\", \"Due\", \"Never\"}, \"BumpTest\": {...}, "
     "\"LastCalibration\": {\"Passed\", \"Time\"} or null, \"LastBumpTest\", \"RecordTime\"}, ...].",
     RunDue},
    {"help", CliCommand::Help, "[COMMAND]", 0, 1, nullptr, 0, false,
     "Show the list of commands, or the help of one command.",
     "Without COMMAND the list of commands and the options of every command; with it the command's arguments, "
     "options and what it prints. COMMAND --help shows the same.",
     RunHelp},
    {"version", CliCommand::Version, "", 0, 0, nullptr, 0, true, "Show the version of lumaro-cli.",
     "Prints \"lumaro-cli\" and the version; --version and -V do the same.\n"
     "--json: {\"Version\": \"...\"}.",
     RunVersion},
};

// The last two numbers follow shell custom, 128 plus the signal: 130 for SIGINT (2) and 143 for
// SIGTERM (15). They are the values CliSession::interruptStatus reports, so a change has to be
// made in both places. gas-log is the exception: ended by a signal after it had readings, it
// counts as a success.
const CliExitStatus kExitStatuses[] = {
    {kExitOk, "success", "Success (gas-log: also a run ended by Ctrl-C or SIGTERM that had readings)."},
    {kExitFailed, "failed", "The operation failed; the reason is on standard error."},
    {kExitUsage, "bad arguments",
     "The command line cannot be used (an unknown command or option, a missing or wrong argument), or a command "
     "that asks first has no terminal to ask on and no --yes, or the test gas cylinder of calibrate or bump has "
     "expired or has no known expiry date and --expired-gas-ok is not given; nothing was sent."},
    {130, "Ctrl-C", "Stopped by Ctrl-C (SIGINT)."},
    {143, "SIGTERM", "Stopped by SIGTERM."},
};

}  // namespace

// The spans refer to the static arrays and copy nothing, so they and pointers to their rows stay
// valid for the whole run.
std::span<const CliCommandEntry> CliCommandTable() { return kCommands; }
std::span<const CliOptionEntry> CliOptionTable() { return kOptions; }
std::span<const CliExitStatus> CliExitStatusTable() { return kExitStatuses; }

// Matches the whole word with its case: "read" finds its row, while "Read", "rea" and an empty
// word give null, which the caller has to test for.
const CliCommandEntry* FindCliCommand(QStringView word)
{
    // The table's words are plain ASCII, so wrapping them as Latin-1 compares them with the UTF-16
    // word without building a QString for each row.
    for (const CliCommandEntry& c : kCommands)
        if (word == QLatin1String(c.word))
            return &c;
    return nullptr;
}

// Finds the row by its enum value. Each value stands in one row of kCommands, so the first hit is
// the sole one; null is left for a value without a row.
const CliCommandEntry* FindCliCommand(CliCommand command)
{
    for (const CliCommandEntry& c : kCommands)
        if (c.command == command)
            return &c;
    return nullptr;
}

// Returns a reference, so there is no null for a missing row and the fallback has to be a real
// one: the first, --port. A new CliOption needs its row in kOptions for its own names to appear.
const CliOptionEntry& CliOptionOf(CliOption option)
{
    for (const CliOptionEntry& o : kOptions)
        if (o.id == option)
            return o;
    return kOptions[0];  // every option has its row
}

// Gives both spellings where there are two: the row of --output becomes "-o, --output", while
// --json, which has no letter, stays "--json".
QString CliOptionNames(const CliOptionEntry& option)
{
    // The table stores the name without its dashes; they are added here and in
    // CliOptionShortestName.
    const QString longName = QStringLiteral("--") + QLatin1String(option.longName);
    // A shortName of 0 is false here and marks an option without a letter.
    return option.shortName ? QStringLiteral("-%1, %2").arg(QLatin1Char(option.shortName)).arg(longName) : longName;
}

// Picks the letter where there is one, which keeps a synopsis short: -o for --output, but
// --seconds in full.
QString CliOptionShortestName(const CliOptionEntry& option)
{
    return option.shortName ? QStringLiteral("-%1").arg(QLatin1Char(option.shortName))
                            : QStringLiteral("--") + QLatin1String(option.longName);
}

// Writes the options of a set in brackets, those of one group in a shared bracket with | between
// them. For calibrate that gives "[--full | --zero | --span] [--lot LOT] [--expiry YYYY-MM-DD]
// [--expired-gas-ok]". An empty set gives an empty string.
QString CliOptionsSynopsis(CliOptionSet options)
{
    QStringList parts;
    // The groups already written. Without this list each member in the set would write the whole
    // bracket again, three times for calibrate.
    QList<int> groupsDone;
    // Walking the table and not the set fixes the order: -o comes before --seconds because its row
    // does, however a command combines the bits.
    for (const CliOptionEntry& o : kOptions) {
        if (!(options & OptionBit(o.id)))
            continue;
        // Used for single options and for alternatives alike, so both show a value the same way:
        // "-o FILE" or "--seconds N".
        auto named = [](const CliOptionEntry& entry) {
            QString n = CliOptionShortestName(entry);
            // valueName is null for a flag; the test keeps a trailing blank out of the bracket.
            if (entry.valueName)
                n += QLatin1Char(' ') + QLatin1String(entry.valueName);
            return n;
        };
        // Group 0 means no group, so rows that share this number are not alternatives and each
        // gets its own bracket.
        if (o.group == 0) {
            parts << QStringLiteral("[%1]").arg(named(o));
            continue;
        }
        // The first member met writes the bracket for the whole group, so the group stands where
        // its first row in the set stands.
        if (groupsDone.contains(o.group))
            continue;
        groupsDone << o.group;
        QStringList alternatives;
        // Scans the whole table again because members need not be neighbours: --json and --csv
        // share a group with many rows between them. The set is tested again too, so history,
        // which names --csv but not --json, gets no --json here.
        for (const CliOptionEntry& other : kOptions)
            if (other.group == o.group && (options & OptionBit(other.id)))
                alternatives << named(other);
        // A group with a single member in the set has nothing to join and reads like a plain
        // option, as "[--csv]" does.
        parts << QStringLiteral("[%1]").arg(alternatives.join(QStringLiteral(" | ")));
    }
    // The blanks go between the parts only, so a caller adds the one before the text itself.
    return parts.join(QLatin1Char(' '));
}

// Builds the usage line from the word, the operands, the command's own options and --json. For
// gas-log that is "gas-log [-o FILE] [--seconds N] [--no-battery] [--no-temperature] [--json]".
QString CliCommandSynopsis(const CliCommandEntry& command)
{
    QString s = QLatin1String(command.word);
    // The first character of an empty string is its terminating zero, so a command without
    // operands gets neither the text nor the extra blank.
    if (*command.operands)
        s += QLatin1Char(' ') + QLatin1String(command.operands);
    // Its own options, then --json.
    if (command.options)
        s += QLatin1Char(' ') + CliOptionsSynopsis(command.options);
    // --json is in no command's own set, so it is asked for separately and gets its own bracket
    // even next to --csv, with which it shares a group: due ends in "[--csv] [--within DAYS]
    // [--json]". A row that listed it as an own option would show it twice. help is the one
    // command without it.
    if (command.hasResult)
        s += QLatin1Char(' ') + CliOptionsSynopsis(OptionBit(CliOption::Json));
    return s;
}

// Names the commands whose own set holds the option, in table order, as a phrase: --yes gives
// "hibernate, reset-logs, upgrade and restore", --csv gives "history and due", --within gives
// "due".
QString CliCommandsTaking(CliOption option)
{
    QStringList words;
    // Looks at the row's own options and not at hasResult, so --json, like --port, finds no
    // command and the result is an empty string.
    for (const CliCommandEntry& c : kCommands)
        if (c.options & OptionBit(option))
            words << QLatin1String(c.word);
    // With one word join returns it without a separator, with none it returns an empty string.
    // Both have to leave here, since takeLast needs a list that is not empty and the " and " needs
    // two words.
    if (words.size() < 2)
        return words.join(QString());
    // Takes the last word off the list so that the commas join the rest; of two words one is left,
    // and no comma appears.
    const QString last = words.takeLast();
    return words.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}
