#pragma once
// The verdict of a span or full calibration from the gas channel's status
// bits, as the tool sees them after the detector accepted the step. Shared by
// the calibration dialog's watch and the gas logger's, so that both report a
// pass by the same rule:
//  - a reading with the progress bit (bit 7) clear and the fail bit (bit 3)
//    set ends the calibration as failed;
//  - a reading with both bits clear ends it as passed only after a reading
//    with the progress bit set, and only when no reading was lost (a failed
//    poll or a lost connection) since the last such reading: the detector may
//    have ended, failed or reset unseen in that gap, so the end is failed;
//  - a clear reading before the progress bit was ever seen says nothing: the
//    detector has not begun (or not yet shown) its calibration;
//  - the fail bit beside the progress bit does not end it: the detector
//    keeps the bit of an earlier failed or aborted calibration until this
//    one ends.
// The time limits are the watches' own.
#include <cstdint>

class CalibrationBits {
public:
    enum class Verdict { Running, Passed, Failed };

    // A new calibration step was accepted.
    void Reset() { *this = CalibrationBits{}; }
    // One reading of the gas channel's Status.
    Verdict Reading(std::uint8_t status);
    // A reading that did not come (failed read, lost connection).
    Verdict Lost();

    Verdict verdict() const { return m_verdict; }
    bool progressSeen() const { return m_progressSeen; }
    // Failed by a reading with the fail bit (else by an end that may have
    // been hidden by lost readings).
    bool failBitSeen() const { return m_failBitSeen; }

private:
    Verdict m_verdict = Verdict::Running;
    bool m_failBitSeen = false;
    bool m_progressSeen = false;
    bool m_lostSinceProgress = false;
};
