#pragma once
// The gas channel's calibration status bits, and the verdict of a span or full
// calibration from them, as the tool sees them after the detector accepted the
// step. Shared by the calibration dialog's watch and the gas logger's, so that
// both decide by the same rule:
//  - until a reading shows the progress bit (bit 7), nothing decides: the
//    detector may raise it a moment after it took the step, and keeps the
//    fail bit (bit 3) of an earlier failed or aborted calibration until this
//    one ends; the watches wait for the bit up to their own limit;
//  - after it, the first reading with the progress bit clear ends the
//    calibration: failed with the fail bit set; with it clear, passed only
//    when no reading was lost (a failed poll or a lost connection) since the
//    last reading with the progress bit, as the detector may have ended,
//    failed or reset unseen in that gap;
//  - the fail bit beside the progress bit does not end it.
// The time limits are the watches' own.
#include <cstdint>

constexpr std::uint8_t kStatusCalibrationFail = 0x08;      // Status bit 3
constexpr std::uint8_t kStatusCalibrationProgress = 0x80;  // Status bit 7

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
