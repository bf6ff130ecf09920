// The simulated detector's state model: framing rules, wake-up, the clock,
// and the dispatch of frames to the handler of their command group.
#include "SimModel.h"

#include <algorithm>

#include "SimHandlers.h"

SimReply SimReply::status(std::uint8_t code)
{
    SimReply r;
    r.bytes.append(char(code));
    r.bytes.append(char(FrameCheck(&code, 1)));
    return r;
}

SimReply SimReply::data(std::uint8_t echo, const QByteArray& body)
{
    SimReply r;
    r.isData = true;
    r.bytes.append(char(echo));
    r.bytes.append(body);
    r.bytes.append(char(FrameCheck(reinterpret_cast<const std::uint8_t*>(r.bytes.constData()),
                                   int(r.bytes.size()))));
    return r;
}

void SimReply::setEcho(std::uint8_t echo)
{
    if (bytes.size() < 2)
        return;
    bytes[0] = char(echo);
    const int n = int(bytes.size()) - 1;
    bytes[n] = char(FrameCheck(reinterpret_cast<const std::uint8_t*>(bytes.constData()), n));
}

SimModel::SimModel(const SimDetector::Options& opts, SimClock::time_point now)
    : state(MakeDefaultSimState(opts)),
      options(opts),
      lastFrame(now),
      rng(opts.seed),
      m_lifeTick(now)
{
    state.awake = opts.startAwake;
    for (std::size_t c = 0; c < liveBase.size(); ++c)
        liveBase[c] = state.channels[c].Value;
}

void SimModel::driftReadings()
{
    // A little noise around the starting values; none on the gas channel
    // while a calibration puts span gas on it.
    static constexpr int kSpread[3] = {2, 3, 2};
    for (std::size_t c = 0; c < liveBase.size(); ++c) {
        if (c == 0 && state.calibrationRunning)
            continue;
        SensorValue& v = state.channels[c];
        int value = liveBase[c] + int(rng() % (2 * kSpread[c] + 1)) - kSpread[c];
        if (c == 0)
            value = std::max(0, value);
        v.Value = std::int16_t(value);
        if (value > int(v.Peak))
            v.Peak = std::uint16_t(value);
    }
}

int SimModel::frameLength(const QByteArray& bytes, SimFrame::Kind* kind) const
{
    const std::uint8_t first = std::uint8_t(bytes[0]);
    *kind = SimFrame::Kind::Command;
    if (!state.awake) {
        // The receiver listens for wake frames only.
        if (first != Cmd::Probe)
            return 0;
        *kind = SimFrame::Kind::Probe;
        return 2;
    }
    if (logoExpected) {
        *kind = SimFrame::Kind::Logo;
        return 17;
    }
    if (first == Cmd::Probe) {
        *kind = SimFrame::Kind::Probe;
        return 2;
    }
    if (first == Cmd::WriteData)
        return announced >= 0 ? announced + 3 : 3;
    return SimHandlerFor(first) ? 3 : 0;
}

SimReply SimModel::wakeFrame(SimClock::time_point now, bool* newSequence)
{
    using namespace std::chrono_literals;
    *newSequence = false;
    if (m_wakeCount == 0 || now - m_lastWake > 200ms) {
        m_wakeCount = 0;
        m_firstWake = now;
        *newSequence = true;
    }
    m_lastWake = now;
    ++m_wakeCount;
    if (m_wakeCount < options.wakeFramesNeeded ||
        now - m_firstWake < std::chrono::milliseconds(options.wakeDelayMs))
        return SimReply::none();
    m_wakeCount = 0;
    state.awake = true;
    lastFrame = now;
    return SimReply::status(kSimAck);
}

SimReply SimModel::handle(const SimFrame& frame, SimClock::time_point now)
{
    lastFrame = now;
    const std::uint8_t cmd = frame.command();
    // An announcement holds only for the data frame right after it, and the
    // logo only for the frame right after 0x72.
    if (cmd != Cmd::AnnounceWrite && cmd != Cmd::WriteData)
        announced = -1;
    const bool logoFrame = frame.kind == SimFrame::Kind::Logo;
    logoExpected = false;
    if (logoFrame)
        return SimHandleLogoText(*this, frame, now);
    if (frame.kind == SimFrame::Kind::Probe)
        return SimReply::status(kSimAck);
    SimHandler handler = SimHandlerFor(cmd);
    return handler ? handler(*this, frame, now) : SimReply::none();
}

void SimModel::advance(SimClock::time_point now)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - m_lifeTick).count();
    if (seconds > 0) {
        const std::uint32_t s = std::uint32_t(seconds);
        state.info.LifeCounter = state.info.LifeCounter > s ? state.info.LifeCounter - s : 0;
        m_lifeTick += std::chrono::seconds(seconds);
        if (options.liveValues)
            driftReadings();
    }
    if (state.calibrationRunning && now >= calibrationEnd)
        finishCalibration(state.calibrationWillPass);
    if (state.awake && now - lastFrame > std::chrono::seconds(options.idleSeconds))
        goToSleep();
}

void SimModel::goToSleep()
{
    state.awake = false;
    area = SimArea::None;
    announced = -1;
    logoExpected = false;
    state.upgradeActive = false;
    m_wakeCount = 0;
}

void SimModel::stateChanged(bool wasAwake, SimClock::time_point now)
{
    if (state.awake && !wasAwake)
        lastFrame = now;
    if (!state.awake && wasAwake)
        goToSleep();
}
