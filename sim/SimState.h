#pragma once
// The simulated detector's data: its options, its state (identity, pages in
// wire form, logs, EEPROM, firmware, calibration, live values) and the
// counters a test reads. Plain structs, known to the state model and to the
// transport alike; they know neither.
#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

#include <QByteArray>

#include "GlobalUtils.h"

using SimClock = std::chrono::steady_clock;

struct SimOptions {
    bool pacing = true;          // 115200-baud line time, 10 bits a byte, both directions
    int wakeFramesNeeded = 3;    // wake frames before the detector answers
    std::uint32_t seed = 1;
    std::uint8_t modelCode = 1;
    bool onOffModel = false;     // ModelFlags bit 6
    bool hibernation = true;     // ModelFlags bit 7
    int wakeDelayMs = 0;         // and at least this long after the first wake frame
    int idleSeconds = 30;        // no valid frame for this long puts the detector to sleep
    bool startAwake = false;     // begins awake (no wake-up needed)
    bool liveValues = false;     // readings drift a little every second (demonstrations)
    int latencyMs = 0;           // round-trip latency of the bridge and the infrared link: every
                                 // reply byte reaches the link this long after the detector sent
                                 // it, while the detector goes on answering (a delay line)
};

struct SimCounters {
    int framesReceived = 0;     // complete request frames with a valid check byte, while awake
    int wakeFrames = 0;         // wake frames (E2 95 ..) received while asleep or awake
    int checkErrors = 0;        // frames whose check byte was wrong
    int blockReads = 0;         // 0x80 requests
    int firmwareBlocks = 0;     // firmware blocks accepted
    int signOffs = 0;           // 0xE3 received
    int repeatedFrames = 0;     // frames equal to the frame just before them (the link's retries)
    int repliesSent = 0;        // replies started (whole or in part, faults included)
    int bytesDropped = 0;       // reply bytes left out by SimFaults::dropRate
    int bytesGarbled = 0;       // reply bytes replaced by SimFaults::garbleRate
    int framesDropped = 0;      // incomplete frames discarded after the resynchronisation gap
    std::array<int, 256> commands{};  // valid frames by first byte (0 for the raw logo frame)
    std::vector<QByteArray> requests; // the last valid frames received while awake, oldest first
                                      // (at most 4096; the raw logo frame without a command byte)
};

// One reading of the gas channel during a scripted calibration. The first
// reading with the progress bit clear ends the calibration; with the fail bit
// clear it is stored as the detector does (a new stamp and counts). A held
// reading comes before the detector has begun: it shows the bits the detector
// still holds from before the step (the fail bit of an earlier failed
// calibration, the progress bit not yet raised) and ends nothing.
struct SimCalibrationScriptStep {
    std::uint8_t statusBits = 0x80;  // the reading's Status bits 3 (fail) and 7 (in progress)
    bool silent = false;             // the reading gets no reply (its bits still apply)
    bool reset = false;              // the detector resets instead: asleep, the calibration gone
    bool held = false;               // the detector has not begun yet: the bits end nothing
};

// A scripted exposure of the gas sensor to test gas, as in a bump test. Time
// counts from the first gas reading after the exposure was set: the reading
// stays at its clean-air value until appliedAt, moves in a straight line over
// rampSeconds to the concentration and stays there until removedAt, then
// returns over rampSeconds. The detector's LOW and HIGH alarm flags follow the
// reading against the sensor page's alarm levels (an O2 sensor's LOW alarm as
// its reading falls to the level), unless alarmTrips is false: a detector
// whose alarm is broken.
struct SimGasExposure {
    bool enabled = false;
    std::int16_t concentration = 0;  // tenths of the sensor's unit under full gas
    double appliedAt = 2.0;          // seconds
    double removedAt = 1e9;          // seconds; never by default
    double rampSeconds = 0.0;
    bool perReading = false;         // one second per gas reading instead of the detector's clock
    bool alarmTrips = true;
};

struct SimState {
    DeviceInfo info{};                  // identity block (ModelCode 1 unless changed)
    WirePage settingsWire{};            // settings page in wire form
    WirePage sensorWire{};              // sensor page in wire form
    QByteArray eventLog;                // 384 bytes
    QByteArray statusLog;               // 896 bytes
    std::array<std::uint8_t, 2048> eeprom{};  // 0: settings page, 128: sensor page, 256: event
                                              // log, 640: status log (kept up to date by the
                                              // detector's own writes), 1536: erased
    QByteArray firmware;                // 32768 bytes received by the last upgrade
    bool upgradeActive = false;
    bool lastUpgradeOk = false;
    QByteArray logo;                    // last 16 logo bytes received, stored by 0xA1
    bool awake = false;
    std::uint8_t lastPowerMode = 0;     // last accepted power-mode command
    bool calibrationRunning = false;
    bool calibrationWillPass = true;
    int calibrationSeconds = 3;         // time until the "Calibration progress" bit clears
    std::array<SensorValue, 16> channels{};  // live values: 0 gas, 1 temperature, 2 battery
    std::uint8_t lastOutputTest = 0;
    int logResets = 0;
    std::uint8_t lastCalibrationStep = 0;  // 0x40..0x43 of the last accepted step
    // When not empty, an accepted span or full step plays these readings of
    // the gas channel, one entry a reading, instead of the calibration timer
    // (the span gas is on the sensor until the calibration ends); after the
    // last entry its bits and silence stay. An abort or a reset ends the
    // script (bits 3 and 7 clear, nothing stored).
    std::vector<SimCalibrationScriptStep> calibrationScript;
    bool calibrationScriptActive = false;
    int calibrationScriptReadings = 0;     // gas readings played from the script
    // A scripted gas exposure; setting it anew (with the two fields below
    // cleared) starts its time again.
    SimGasExposure gasExposure;
    bool gasExposureStarted = false;       // the first gas reading of the exposure came
    int gasExposureReadings = 0;           // gas readings since, for perReading
};
