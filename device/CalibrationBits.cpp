#include "CalibrationBits.h"

CalibrationBits::Verdict CalibrationBits::Reading(std::uint8_t status)
{
    if (m_verdict != Verdict::Running)
        return m_verdict;
    if (status & kStatusCalibrationProgress) {
        // A fail bit beside the progress bit may be left from an earlier
        // calibration: the reading that ends this one tells its outcome.
        m_progressSeen = true;
        m_lostSinceProgress = false;
    } else if (!m_progressSeen) {
        // Not begun yet, or not shown yet: a fail bit here is the earlier one.
    } else if (status & kStatusCalibrationFail) {
        m_verdict = Verdict::Failed;
        m_failBitSeen = true;
    } else {
        m_verdict = m_lostSinceProgress ? Verdict::Failed : Verdict::Passed;
    }
    return m_verdict;
}

CalibrationBits::Verdict CalibrationBits::Lost()
{
    if (m_verdict == Verdict::Running && m_progressSeen)
        m_lostSinceProgress = true;
    return m_verdict;
}
