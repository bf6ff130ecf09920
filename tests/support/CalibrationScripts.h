#pragma once
// Random status sequences of a detector during a calibration, played by the
// simulated detector's calibration script, and whether the readings a
// calibration flow saw form a clean pass. Shared by the tests of both
// calibration flows (the sensor calibration dialog's watch and the gas
// logger's). Every gas reading of the tool plays one entry, so the played
// entries are the tool's readings, a silent or reset entry a lost one.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "CalibrationOracle.h"
#include "SimState.h"

namespace calscript {

using Step = SimCalibrationScriptStep;

inline const Step kOn{0x80};                         // calibrating
inline const Step kOnFail{0x88};                     // calibrating beside the fail bit of an earlier calibration
inline const Step kOff{0x00};                        // ended, passed (the detector stores it)
inline const Step kFail{0x08};                       // ended, failed
inline const Step kSilent{0x80, true};               // no reply
inline const Step kReset{0x00, false, true};         // the detector resets: asleep, calibration gone
// Before the detector begins: the fail bit of an earlier calibration still
// set, or both bits clear, the progress bit not raised yet.
inline const Step kKeptFail{0x08, false, false, true};
inline const Step kNotBegun{0x00, false, false, true};

// 0 to 3 readings before the detector begins (the fail bit kept from before,
// or nothing yet), then 1 to 12 readings. A script never ends silent: a
// detector silent for good only ends by the time limits, which the fixed
// cases cover.
inline std::vector<Step> RandomScript(std::mt19937& rng)
{
    const std::vector<Step> before = {kKeptFail, kKeptFail, kNotBegun};
    const std::vector<Step> choices = {kOn, kOn, kOn, kOnFail, kOff, kOff, kFail, kSilent, kReset};
    std::vector<Step> script;
    const int held = int(rng() % 4);
    for (int i = 0; i < held; ++i)
        script.push_back(before[rng() % before.size()]);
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

// The detector's whole course: the readings played, then the rest of the
// script it would have played had the flow kept reading (its last entry once
// more), up to a reset, after which no calibration is left. A flow that ended
// NG by the fail bit must not have cut short a course that is a clean pass.
inline std::vector<Step> Course(const std::vector<Step>& script, int played)
{
    std::vector<Step> course = Played(script, std::max(played, int(script.size())) + 1);
    const auto reset = std::find_if(course.begin(), course.end(), [](const Step& s) { return s.reset; });
    if (reset != course.end())
        course.erase(reset + 1, course.end());
    return course;
}

// "on off silent ..." for a failure message.
inline std::string Describe(const std::vector<Step>& steps)
{
    std::string out;
    for (const Step& s : steps) {
        if (!out.empty())
            out += ' ';
        if (s.held)
            out += (s.statusBits & 0x08) ? "kept-fail" : "not-begun";
        else if (s.reset)
            out += "reset";
        else if (s.silent)
            out += "silent";
        else
            out += (s.statusBits & 0x80) ? ((s.statusBits & 0x08) ? "on+fail" : "on") : ((s.statusBits & 0x08) ? "fail" : "off");
    }
    return out;
}

// Whether the played readings form a clean pass (caloracle::CleanPass).
inline bool CleanPass(const std::vector<Step>& played)
{
    std::vector<int> readings;
    for (const Step& s : played)
        readings.push_back(s.silent || s.reset ? caloracle::kLostReading : int(s.statusBits));
    return caloracle::CleanPass(readings);
}

}  // namespace calscript
