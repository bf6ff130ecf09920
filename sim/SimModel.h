#pragma once
// The simulated detector's state model: its state and the session state the
// command handlers share, wake-up, the clock and calibration. It knows neither
// the handlers nor the transport; both work on it. Not thread-safe by itself:
// its owner holds the lock.
#include <array>
#include <bitset>
#include <cstdint>
#include <random>

#include <QByteArray>

#include "SimFrames.h"
#include "SimState.h"

constexpr int kSimEventLogSize = 384;
constexpr int kSimStatusLogSize = 896;
constexpr int kSimFirmwareSize = 32768;
constexpr int kSimFirmwareBlocks = 256;

// The area that block reads (0x80) and writes (0x90/0x91) act on.
enum class SimArea { None, SettingsPage, SensorPage, EventLog, StatusLog, Eeprom, Firmware };

class SimModel {
public:
    SimModel(const SimOptions& options, SimClock::time_point now);

    SimState state;
    SimCounters counters;

    // A wake frame while asleep; newSequence is set on the first of a run of
    // wake frames.
    SimReply wakeFrame(SimClock::time_point now, bool* newSequence);
    // A valid frame while awake, before its handler runs: the frame keeps
    // the detector awake and ends an announcement or a pending logo that it
    // does not continue.
    void frameArrived(const SimFrame& frame, SimClock::time_point now);
    // Life counter, calibration timer, idle sleep.
    void advance(SimClock::time_point now);
    void goToSleep();
    // After the owner changed state directly.
    void stateChanged(bool wasAwake, SimClock::time_point now);

    // Session state the handlers share.
    SimOptions options;
    SimArea area = SimArea::None;
    int announced = -1;          // bytes announced by the last 0x90, -1 none
    bool logoExpected = false;   // 0x72 accepted: the next frame is the raw logo
    std::bitset<kSimFirmwareBlocks> firmwareReceived;
    std::int16_t gasBeforeCalibration = 0;
    SimClock::time_point gasExposureStart;  // the first gas reading of the exposure
    std::int16_t gasCleanAir = 0;           // the gas reading before the exposure
    std::array<std::int16_t, 3> liveBase{};  // centre of the drifting readings
    SimClock::time_point lastFrame;
    SimClock::time_point calibrationEnd;
    std::mt19937 rng;

    void finishCalibration(bool passed);
    // A calibration that ends without storing anything (abort of a script, a
    // reset): the span gas leaves the sensor.
    void dropCalibration();
    void endCalibrationScript();
    // The next scripted reading of the gas channel, applied to the state;
    // false when the read is to go unanswered.
    bool playCalibrationScript();
    // The gas reading and alarm flags of the scripted exposure at a gas
    // reading taken at now.
    void playGasExposure(SimClock::time_point now);
    void driftReadings();
    // The EEPROM holds the pages and logs; the detector's own writes keep it so.
    void mirrorToEeprom();

private:
    SimClock::time_point m_lifeTick;
    SimClock::time_point m_firstWake;
    SimClock::time_point m_lastWake;
    int m_wakeCount = 0;
};

SimState MakeDefaultSimState(const SimOptions& options);

// Big-endian fields of the pages and logs in wire form.
void SimPut16(std::uint8_t* p, std::uint16_t v);
void SimPut32(std::uint8_t* p, std::uint32_t v);
