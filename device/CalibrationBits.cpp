#include "CalibrationBits.h"

#include "GasLog.h"

CalibrationBits::Verdict CalibrationBits::Reading(std::uint8_t status)
{
    if (m_verdict != Verdict::Running)
        return m_verdict;
    if (status & kStatusCalibrationFail) {
        m_verdict = Verdict::Failed;
        m_failBitSeen = true;
    } else if (status & kStatusCalibrationProgress) {
        m_progressSeen = true;
        m_lostSinceProgress = false;
    } else if (m_progressSeen) {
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
