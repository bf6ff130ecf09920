#pragma once
// Whether the gas readings a calibration flow took form a clean pass, the
// only sequence it may report as OK. Written apart from the flows' own rule,
// as the tests' oracle: each entry is a reading's Status, or kLostReading
// for a reading that did not come (no reply, a lost connection, a reset).
#include <vector>

namespace caloracle {

constexpr int kLostReading = -1;

// Before the first answered reading with the progress bit (bit 7) set,
// nothing decides: the detector has not begun, or still holds the fail bit
// (bit 3) of an earlier calibration. After it, the end is the first answered
// reading with the progress bit clear. Clean when that reading has the fail
// bit clear and no reading was lost between the last progress reading and it
// (a fail bit beside the progress bit is left from before and says nothing).
inline bool CleanPass(const std::vector<int>& readings)
{
    int lastProgress = -1;
    for (int i = 0; i < int(readings.size()); ++i) {
        const int r = readings[std::size_t(i)];
        if (r == kLostReading)
            continue;
        if (r & 0x80) {
            lastProgress = i;
            continue;
        }
        if (lastProgress < 0)
            continue;
        if (r & 0x08)
            return false;
        for (int k = lastProgress + 1; k < i; ++k)
            if (readings[std::size_t(k)] == kLostReading)
                return false;
        return true;
    }
    return false;
}

}  // namespace caloracle
