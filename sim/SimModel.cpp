// The simulated detector's state model: wake-up, the clock, calibration and
// the EEPROM image of the pages and logs.
#include "SimModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Holds the detector's state and moves it on with the time passed in by the caller. Wake frames
// bring it out of sleep, frameArrived restarts the idle time, and advance runs the life counter,
// reading noise, timed calibration and the return to sleep. Scripted calibration and gas exposure
// move on only when their play methods are called. Both write to channel 0, as do the noise and
// the timed calibration, so flags decide which may act. Changes to pages or logs must be followed
// by mirrorToEeprom to appear in the EEPROM image.
SimModel::SimModel(const SimOptions& opts, SimClock::time_point now)
    : state(MakeDefaultSimState(opts)),
      options(opts),
      lastFrame(now),
      rng(opts.seed),
      m_lifeTick(now)
{
    state.awake = opts.startAwake;
    // The starting values stay fixed as the centre of the noise, so readings do not wander off
    // over time.
    for (std::size_t c = 0; c < liveBase.size(); ++c)
        liveBase[c] = state.channels[c].Value;
}

void SimModel::driftReadings()
{
    // A little noise around the starting values; none on the gas channel
    // while a calibration puts span gas on it.
    static constexpr int kSpread[3] = {2, 3, 2};
    for (std::size_t c = 0; c < liveBase.size(); ++c) {
        if (c == 0 && (state.calibrationRunning || state.gasExposure.enabled))
            continue;
        SensorValue& v = state.channels[c];
        // A spread of 3 draws 0 to 6 and shifts it to -3 to 3. The cast to int comes before the
        // subtraction, which would wrap in unsigned arithmetic.
        int value = liveBase[c] + int(rng() % (2 * kSpread[c] + 1)) - kSpread[c];
        if (c == 0)
            value = std::max(0, value);
        v.Value = std::int16_t(value);
        if (value > int(v.Peak))
            v.Peak = std::uint16_t(value);
    }
}

SimReply SimModel::wakeFrame(SimClock::time_point now, bool* newSequence)
{
    using namespace std::chrono_literals;
    *newSequence = false;
    // A pause of more than 200 ms starts the count again. A count of 0 covers the first frame and
    // the first one after waking or falling asleep.
    if (m_wakeCount == 0 || now - m_lastWake > 200ms) {
        m_wakeCount = 0;
        m_firstWake = now;
        *newSequence = true;
    }
    m_lastWake = now;
    ++m_wakeCount;
    // Both the frame count and the time must be reached. With 3 frames and 500 ms required and a
    // frame each 100 ms, the third is too early and the sixth, at 500 ms, wakes it.
    if (m_wakeCount < options.wakeFramesNeeded ||
        now - m_firstWake < std::chrono::milliseconds(options.wakeDelayMs))
        return SimReply::none();
    m_wakeCount = 0;
    state.awake = true;
    // Without this the idle time would still run from before the sleep, and advance could end the
    // session at once.
    lastFrame = now;
    return SimReply::status(kSimAck);
}

void SimModel::frameArrived(const SimFrame& frame, SimClock::time_point now)
{
    lastFrame = now;
    // A logo frame gives 0 here, so it cancels an announcement as well.
    const std::uint8_t cmd = frame.command();
    // An announcement holds only for the data frame right after it, and the
    // logo only for the frame right after 0x72.
    if (cmd != Cmd::AnnounceWrite && cmd != Cmd::WriteData)
        announced = -1;
    logoExpected = false;
}

void SimModel::advance(SimClock::time_point now)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - m_lifeTick).count();
    if (seconds > 0) {
        const std::uint32_t s = std::uint32_t(seconds);
        // Counts down and stops at 0 instead of wrapping.
        state.info.LifeCounter = state.info.LifeCounter > s ? state.info.LifeCounter - s : 0;
        // Moves on by whole seconds, not to now, so the rest carries over: after 2.7 s, 2 are
        // counted and 0.7 stays for the next call.
        m_lifeTick += std::chrono::seconds(seconds);
        if (options.liveValues)
            driftReadings();
    }
    // A script ends its calibration through its own readings, so calibrationEnd is not valid while
    // one is active.
    if (state.calibrationRunning && !state.calibrationScriptActive && now >= calibrationEnd)
        finishCalibration(state.calibrationWillPass);
    if (state.awake && now - lastFrame > std::chrono::seconds(options.idleSeconds))
        goToSleep();
}

// Ends what belongs to the conversation: selection, announcement, expected logo and upgrade. A
// calibration is left alone, and advance still finishes a timed one during sleep.
void SimModel::goToSleep()
{
    state.awake = false;
    area = SimArea::None;
    announced = -1;
    logoExpected = false;
    state.upgradeActive = false;
    m_wakeCount = 0;
}

// For changes made to the state from outside: the caller passes the awake flag from before. Waking
// restarts the idle time, and falling asleep goes through goToSleep to clear the conversation.
void SimModel::stateChanged(bool wasAwake, SimClock::time_point now)
{
    if (state.awake && !wasAwake)
        lastFrame = now;
    if (!state.awake && wasAwake)
        goToSleep();
}

// Copies one way, into the image: settings at 0, sensor page at 128, up to 384 bytes of event log
// at 256 and up to 896 of status log at 640. A shorter log leaves the older bytes behind it in
// place.
void SimModel::mirrorToEeprom()
{
    SimState& s = state;
    std::memcpy(s.eeprom.data(), s.settingsWire.data(), 128);
    std::memcpy(s.eeprom.data() + 128, s.sensorWire.data(), 128);
    std::memcpy(s.eeprom.data() + 256, s.eventLog.constData(), std::size_t(std::min<qsizetype>(s.eventLog.size(), 384)));
    std::memcpy(s.eeprom.data() + 640, s.statusLog.constData(), std::size_t(std::min<qsizetype>(s.statusLog.size(), 896)));
}

void SimModel::dropCalibration()
{
    // gasBeforeCalibration is meaningful only while a calibration runs; restoring it otherwise
    // would bring back an old reading.
    if (!state.calibrationRunning)
        return;
    state.calibrationRunning = false;
    state.channels[0].Value = gasBeforeCalibration;
}

void SimModel::endCalibrationScript()
{
    dropCalibration();
    state.calibrationScriptActive = false;
    state.channels[0].Status = std::uint8_t(state.channels[0].Status & ~0x88);
}

bool SimModel::playCalibrationScript()
{
    SimState& s = state;
    // Past the end the last step repeats: with 3 steps, the fourth and later readings use step 2.
    // The script must not be empty, as size() - 1 would wrap.
    const std::size_t at = std::min(std::size_t(s.calibrationScriptReadings), s.calibrationScript.size() - 1);
    const SimCalibrationScriptStep step = s.calibrationScript[at];
    ++s.calibrationScriptReadings;
    if (step.reset) {
        endCalibrationScript();
        goToSleep();
        return false;
    }
    const bool inProgress = step.statusBits & 0x80;
    const bool failed = step.statusBits & 0x08;
    // The first step without the in-progress bit finishes the calibration, unless it is held. The
    // running flag keeps repeats of the last step from finishing it again.
    if (!inProgress && !step.held && s.calibrationRunning)
        finishCalibration(!failed);
    SensorValue& gas = s.channels[0];
    // Comes after finishCalibration, which changes the same two bits, so the host sees exactly
    // those of the script; the decimals are kept.
    gas.Status = std::uint8_t((gas.Status & ~0x88) | (step.statusBits & 0x88));
    return !step.silent;
}

void SimModel::finishCalibration(bool passed)
{
    SimState& s = state;
    SensorValue& gas = s.channels[0];
    s.calibrationRunning = false;
    gas.Status = std::uint8_t(gas.Status & ~0x80);
    gas.Value = gasBeforeCalibration;
    // A failed run sets the failed bit and leaves the sensor page with its old counts and stamp.
    if (!passed) {
        gas.Status = std::uint8_t(gas.Status | 0x08);
        return;
    }
    gas.Status = std::uint8_t(gas.Status & ~0x08);
    SensorPage page = SensorPageFromWire(s.sensorWire);
    page.LastCalStamp = s.info.LifeCounter;
    page.SpanCount = std::uint16_t(5380 + rng() % 160);
    // Only a full calibration renews the zero count; a span one keeps the count from the page.
    if (s.lastCalibrationStep == Cmd::CalibrateFull)
        page.ZeroCount = std::uint16_t(810 + rng() % 25);
    s.sensorWire = EncodeSensorPage(page);
    mirrorToEeprom();
}

namespace {

constexpr std::uint8_t kSimO2SensorCode = 4;

// Share of the full gas at time t of an exposure: rising from appliedAt,
// falling from removedAt, each over the ramp (at once without one).
double ExposureLevel(const SimGasExposure& e, double t)
{
    auto ramp = [&](double from) {
        if (e.rampSeconds <= 0)
            return t >= from ? 1.0 : 0.0;
        return std::clamp((t - from) / e.rampSeconds, 0.0, 1.0);
    };
    return std::min(ramp(e.appliedAt), 1.0 - ramp(e.removedAt));
}

// A reading (10^-decimals units) against an alarm level in tenths: negative
// below, 0 at, positive above.
int CompareWithLevel(std::int64_t value, int decimals, std::uint16_t tenths)
{
    std::int64_t scale = 1;
    for (int d = 0; d < decimals; ++d)
        scale *= 10;
    // Both sides are scaled up instead of divided, so no digit is lost: 1234 with 2 decimals
    // against 123 tenths compares 12340 with 12300 and gives 1.
    const std::int64_t diff = value * 10 - std::int64_t(tenths) * scale;
    return diff < 0 ? -1 : diff > 0 ? 1 : 0;
}

}  // namespace

void SimModel::playGasExposure(SimClock::time_point now)
{
    SimState& s = state;
    const SimGasExposure& e = s.gasExposure;
    SensorValue& gas = s.channels[0];
    // The exposure starts at the first gas reading after it is set, and the value found then
    // serves as clean air.
    if (!s.gasExposureStarted) {
        s.gasExposureStarted = true;
        s.gasExposureReadings = 0;
        gasExposureStart = now;
        gasCleanAir = gas.Value;
    }
    // In per-reading mode t counts 0, 1, 2 and so on, so the exposure's times are numbers of
    // readings instead of seconds.
    const double t = e.perReading ? double(s.gasExposureReadings++)
                                  : std::chrono::duration<double>(now - gasExposureStart).count();
    const int decimals = gas.Status & 3;
    // A concentration of 500 becomes 50 without decimals and 5000 with two.
    double full = e.concentration;  // tenths, into the channel's decimals
    for (int d = 0; d < decimals; ++d)
        full *= 10;
    full /= 10;
    // Moves from clean air towards the full value, so a concentration below clean air makes the
    // reading fall.
    const double value = gasCleanAir + (full - gasCleanAir) * ExposureLevel(e, t);
    gas.Value = std::int16_t(std::clamp(std::lround(value), -32768L, 32767L));
    if (gas.Value > 0 && std::uint16_t(gas.Value) > gas.Peak)
        gas.Peak = std::uint16_t(gas.Value);

    const SensorPage page = SensorPageFromWire(s.sensorWire);
    bool low = false, high = false;
    if (e.alarmTrips) {
        const int toLow = CompareWithLevel(gas.Value, decimals, page.LowAlarm);
        // An O2 sensor alarms on too little oxygen: at or below its low level.
        low = page.SensorCode == kSimO2SensorCode ? toLow <= 0 : toLow >= 0;
        high = CompareWithLevel(gas.Value, decimals, page.HighAlarm) >= 0;
    }
    // Replaces only the low and high alarm bits. With alarmTrips off both are cleared, and the
    // other bits stay as they were.
    gas.Alarms = std::uint8_t((gas.Alarms & ~0x0C) | (low ? 0x04 : 0) | (high ? 0x08 : 0));
}
