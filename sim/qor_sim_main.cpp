// qor-sim: serves one simulated detector on a pseudo-terminal. The first line
// printed is the slave device to open as the serial port; the detector is
// served until SIGINT or SIGTERM.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "SimDetector.h"
#include "SimPty.h"

namespace {

// Turns the command line into one running simulated detector. Options that shape the detector go
// to its constructor, faults are set on it afterwards, and calibration and test-gas settings are
// kept in locals until its state exists to receive them. Termination signals are blocked before
// the detector is built, and the device path is printed once everything is applied. The exit
// status is 0 after a signal or a help request, 1 when the detector fails to start, and 2 for a
// bad command line.
void Usage(FILE* to)
{
    std::fputs(
        "usage: qor-sim [options]\n"
        "  --no-pacing          answer at once instead of at 115200 baud\n"
        "  --model N            model code in the identity block (default 1)\n"
        "  --onoff              ON/OFF model (no life countdown)\n"
        "  --no-hibernation     hibernation not supported\n"
        "  --wake-frames N      wake frames before the detector answers (default 3)\n"
        "  --wake-delay MS      and at least this long after the first one\n"
        "  --idle S             seconds without a frame before it sleeps (default 30)\n"
        "  --awake              start awake\n"
        "  --seed N             seed of the fault and value generators\n"
        "  --cal-seconds S      duration of a calibration step (default 3)\n"
        "  --cal-fail           calibrations end in failure\n"
        "  --bump-gas C,A,R[,S] test gas of C tenths from A to R seconds after the first\n"
        "                       gas reading, rising and falling over S seconds (bump test)\n"
        "  --no-alarm           the alarm flags do not follow the test gas\n"
        "  --drop-rate P        chance that a reply byte is lost (0..1)\n"
        "  --garble-rate P      chance that a reply byte is damaged (0..1)\n"
        "  --nak CMD            answer command CMD (hex, e.g. 0x80) with NAK; repeatable\n"
        "  --error CMD          answer command CMD with an error status; repeatable\n"
        "  --ignore CMD         never answer command CMD; repeatable\n"
        "  --ignore-writes      acknowledge page writes and the logo's store, keep the old values\n"
        "  --silent             answer nothing, not even wake frames\n"
        "  --reply-delay MS     extra delay before every reply\n"
        "  --latency MS         round-trip latency: reply bytes reach the link this much later\n"
        "  --wrong-echo         data replies carry a wrong echo byte\n"
        "  --help               this text\n",
        to);
}

// Accepts the text only if all of it is a number within min and max, both included; on failure
// *out keeps its old value.
bool ParseLong(const char* text, long min, long max, long* out)
{
    char* end = nullptr;
    // Base 0 lets the prefix choose the notation: "0x80" gives 128, "128" gives the same, and
    // "010" is octal and gives 8.
    const long v = std::strtol(text, &end, 0);
    // The empty string needs its own test, because strtol then stops at the terminator just as it
    // does after a complete number.
    if (!text[0] || *end || v < min || v > max)
        return false;
    *out = v;
    return true;
}

bool ParseRate(const char* text, double* out)
{
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    // The range is written as a negated "inside" test so that NaN, which fails every comparison,
    // is rejected as well.
    if (!text[0] || *end || !(v >= 0.0 && v <= 1.0))
        return false;
    *out = v;
    return true;
}

// "C,A,R[,S]": concentration in tenths, applied and removed at, ramp seconds.
bool ParseExposure(const char* text, SimGasExposure* out)
{
    // The fourth entry stays 0 when S is left out, which makes the gas step up and down without a
    // ramp.
    double v[4] = {0, 0, 0, 0};
    int n = 0;
    const char* p = text;
    for (;;) {
        char* end = nullptr;
        v[n] = std::strtod(p, &end);
        // No number was found at this position, which also catches an empty field or a trailing
        // comma, as in "500,2,30,".
        if (end == p)
            return false;
        ++n;
        if (*end == '\0')
            break;
        // Stopping at four fields keeps a fifth from being stored past the end of v.
        if (*end != ',' || n == 4)
            return false;
        p = end + 1;
    }
    // Three fields are required. The concentration must fit 16 bits before it is cast below, and
    // the gas cannot be removed before it is applied.
    if (n < 3 || !(v[0] >= -32768 && v[0] <= 32767) || !(v[1] >= 0) || !(v[2] >= v[1]) || !(v[3] >= 0 && v[3] <= 3600))
        return false;
    // Nothing is written to *out until all checks have passed. With "500,2,30,5" the reading heads
    // for 500 tenths (50.0 units) from 2 s, arrives at 7 s, starts back at 30 s and is at clean
    // air again at 35 s.
    out->enabled = true;
    // The cast drops any fraction, so 12.9 is stored as 12 tenths.
    out->concentration = std::int16_t(v[0]);
    out->appliedAt = v[1];
    out->removedAt = v[2];
    out->rampSeconds = v[3];
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    SimDetector::Options options;
    SimFaults faults;
    // -1 marks the option as not given, so that the detector's own default stays; 0 is a valid
    // duration.
    int calSeconds = -1;
    bool calFail = false;
    SimGasExposure exposure;
    bool noAlarm = false;

    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Null for the last argument. Branches that take a value check for this and then advance i
        // past it; the plain switches leave the next argument to be read as an option.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        // Returns the exit status, so a branch can report the problem and leave main in a single
        // statement.
        auto bad = [&]() {
            std::fprintf(stderr, "qor-sim: bad or missing value for %s\n", a.c_str());
            Usage(stderr);
            return 2;
        };
        long n = 0;
        if (a == "--help" || a == "-h") {
            Usage(stdout);
            return 0;
        } else if (a == "--no-pacing") {
            options.pacing = false;
        } else if (a == "--onoff") {
            options.onOffModel = true;
        } else if (a == "--no-hibernation") {
            options.hibernation = false;
        } else if (a == "--awake") {
            options.startAwake = true;
        } else if (a == "--cal-fail") {
            calFail = true;
        } else if (a == "--no-alarm") {
            noAlarm = true;
        } else if (a == "--bump-gas") {
            if (!value || !ParseExposure(value, &exposure))
                return bad();
            ++i;
        } else if (a == "--silent") {
            faults.silent = true;
        } else if (a == "--wrong-echo") {
            faults.wrongEcho = true;
        } else if (a == "--ignore-writes") {
            faults.ignoreWrites = true;
        } else if (a == "--model" || a == "--wake-frames" || a == "--wake-delay" || a == "--idle" ||
                   a == "--seed" || a == "--cal-seconds" || a == "--reply-delay" || a == "--latency" || a == "--nak" ||
                   a == "--error" || a == "--ignore") {
            // The limits keep the casts below from losing bits: 255 for values stored in one byte,
            // 0x7FFFFFFF for the seed, and 3600000 for the times and the wake frame count.
            const long max = (a == "--model" || a == "--nak" || a == "--error" || a == "--ignore") ? 255
                             : a == "--seed" ? 0x7FFFFFFF : 3600000;
            if (!value || !ParseLong(value, 0, max, &n))
                return bad();
            ++i;
            // The three command options insert into a set of commands instead of assigning, so
            // "--nak 0x80 --nak 0x90" makes both commands answer with NAK.
            if (a == "--model") options.modelCode = std::uint8_t(n);
            else if (a == "--wake-frames") options.wakeFramesNeeded = int(n);
            else if (a == "--wake-delay") options.wakeDelayMs = int(n);
            else if (a == "--idle") options.idleSeconds = int(n);
            else if (a == "--seed") options.seed = std::uint32_t(n);
            else if (a == "--cal-seconds") calSeconds = int(n);
            else if (a == "--reply-delay") faults.replyDelayMs = int(n);
            else if (a == "--latency") options.latencyMs = int(n);
            else if (a == "--nak") faults.nakCommands.insert(std::uint8_t(n));
            else if (a == "--error") faults.errorCommands.insert(std::uint8_t(n));
            else faults.silentCommands.insert(std::uint8_t(n));
        } else if (a == "--drop-rate" || a == "--garble-rate") {
            double rate = 0;
            if (!value || !ParseRate(value, &rate))
                return bad();
            ++i;
            (a == "--drop-rate" ? faults.dropRate : faults.garbleRate) = rate;
        } else {
            // Errors and the usage text go to stderr, leaving stdout for the device path that a
            // calling script reads.
            std::fprintf(stderr, "qor-sim: unknown option %s\n", a.c_str());
            Usage(stderr);
            return 2;
        }
    }

    // Before the serving thread starts, so that it inherits the mask.
    SimBlockTerminationSignals();
    try {
        SimDetector detector(options);
        detector.setFaults(faults);
        // Runs before the path is printed, so a client that waits for that line finds these
        // settings already in place.
        detector.withState([&](SimState& s) {
            if (calSeconds >= 0)
                s.calibrationSeconds = calSeconds;
            s.calibrationWillPass = !calFail;
            s.gasExposure = exposure;
            // Must follow the copy of the exposure, which would otherwise put alarmTrips back to
            // its default of true.
            s.gasExposure.alarmTrips = !noAlarm;
        });
        std::printf("%s\n", detector.slavePath().toLocal8Bit().constData());
        // Output to a pipe is normally buffered, so without the flush a reader would not see the
        // path while the program waits below.
        std::fflush(stdout);
        // Either signal ends the program the same way, so the number is not used; leaving the
        // block then destroys the detector.
        SimWaitForTerminationSignal();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qor-sim: %s\n", e.what());
        return 1;
    }
    return 0;
}
