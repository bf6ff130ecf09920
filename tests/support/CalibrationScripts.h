#pragma once
// Random status sequences of a detector during a calibration, played by the
// simulated detector's calibration script, and what such a sequence allows a
// calibration flow to report. Shared by the tests of both calibration flows
// (the sensor calibration dialog's watch and the gas logger's).
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "SimState.h"

namespace calscript {

using Step = SimCalibrationScriptStep;

inline const Step kOn{0x80};                         // calibrating
inline const Step kOnFail{0x88};                     // calibrating and failed at once: contradictory
inline const Step kOff{0x00};                        // ended, passed (the detector stores it)
inline const Step kFail{0x08};                       // ended, failed
inline const Step kSilent{0x80, true};               // no reply
inline const Step kReset{0x00, false, true};         // the detector resets: asleep, calibration gone
inline const Step kDropped{0x00, false, false, false};  // bits clear, nothing stored

// 1 to 12 readings. A script never ends silent: a detector silent for good
// only ends by the time limits, which the fixed cases cover. dropped adds
// readings that clear the bits without storing anything.
inline std::vector<Step> RandomScript(std::mt19937& rng, bool dropped)
{
    std::vector<Step> choices = {kOn, kOn, kOn, kOnFail, kOff, kOff, kFail, kSilent, kReset};
    if (dropped)
        choices.push_back(kDropped);
    std::vector<Step> script;
    const int n = 1 + int(rng() % 12);
    for (int i = 0; i < n; ++i)
        script.push_back(choices[rng() % choices.size()]);
    if (script.back().silent)
        script.back() = kOff;
    return script;
}

// The readings the detector played, in order: after the script's end its last
// entry repeats.
inline std::vector<Step> Played(const std::vector<Step>& script, int played)
{
    std::vector<Step> seen(script.begin(), script.begin() + std::min<int>(played, int(script.size())));
    while (int(seen.size()) < played)
        seen.push_back(script.back());
    return seen;
}

// "on off silent ..." for a failure message.
inline std::string Describe(const std::vector<Step>& steps)
{
    std::string out;
    for (const Step& s : steps) {
        if (!out.empty())
            out += ' ';
        if (s.reset)
            out += "reset";
        else if (s.silent)
            out += "silent";
        else if (!s.stores && !(s.statusBits & 0x88))
            out += "dropped";
        else
            out += (s.statusBits & 0x80) ? ((s.statusBits & 0x08) ? "on+fail" : "on") : ((s.statusBits & 0x08) ? "fail" : "off");
    }
    return out;
}

// What the detector said allows a pass: before any reset, an answered reading
// with the progress bit set is followed by an answered reading with both bits
// clear, with no answered reading between them that showed the fail bit
// without the progress bit. Whether the detector stored a passed calibration
// is the detector's own state, which the tests read besides.
inline bool PassAllowed(const std::vector<Step>& played)
{
    bool progressSeen = false;
    for (const Step& s : played) {
        if (s.reset)
            return false;
        if (s.silent)
            continue;
        if (s.statusBits & 0x80)
            progressSeen = true;
        else if (progressSeen && !(s.statusBits & 0x08))
            return true;
        else
            progressSeen = false;
    }
    return false;
}

}  // namespace calscript
