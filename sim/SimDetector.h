#pragma once
// A simulated detector: the detector's side of the infrared protocol, served
// on the master side of a pseudo-terminal so that the link opens the slave
// side as a real serial port. A state model, one handler per command group,
// a fault plan the test sets and counters the test reads.
//
// Asleep, it listens only for wake frames (E2 95) and answers the
// wakeFramesNeeded-th of a run with EA B5. Awake, frames are cut by command:
// cmd param check; 0x91 with the byte count announced by 0x90; the raw 16-byte
// logo plus check after an accepted 0x72; the probe E2 95. Bytes that start no
// frame are dropped, and a frame left incomplete for 20 ms is discarded. A
// frame whose check byte is wrong is counted (checkErrors) and not answered.
// Refusals are EB B6 (NAK): an area or step that does not apply, a block
// beyond the area, a page write without its announcement, a firmware end
// without all 256 blocks or with a bad image. Hibernation on a detector that
// does not support it gets the error status 41 0C. Sign-off (0xE3), turn off
// (0x1A), hibernate (0x1D) and idleSeconds without a frame put it to sleep;
// a calibration step keeps running while it sleeps.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include <QByteArray>
#include <QString>

#include "GlobalUtils.h"

struct SimFaults {
    double dropRate = 0.0;            // chance that a reply byte is not sent
    double garbleRate = 0.0;          // chance that a reply byte is replaced by another
    std::set<std::uint8_t> nakCommands;     // answered with EB B6
    std::set<std::uint8_t> errorCommands;   // answered with a valid pair of another code (41 0C)
    std::set<std::uint8_t> silentCommands;  // never answered
    bool silent = false;              // answers nothing at all, not even wake frames
    int replyDelayMs = 0;             // extra delay before every reply
    bool wrongEcho = false;           // data replies carry a wrong echo byte
    int failNextBlockReads = 0;       // the next N block reads (0x80) get no reply
    int failNextFirmwareBlocks = 0;   // the next N firmware data frames (0x91) are refused (NAK)
    bool nakWakeUp = false;           // the wake frame that wakes the detector gets EB B6, not EA B5
    std::set<std::uint8_t> zeroStatusCommands;  // answered with 00 07 ("no answer" status)
    std::map<std::uint8_t, int> commandDelayMs; // extra delay before the reply to these commands
    bool ackWithEc = false;           // acknowledgements sent as EA EC (a pair the link accepts)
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

// One scripted reading of the gas channel during a calibration.
struct SimCalReading {
    std::uint8_t status = 0x81;  // the Status byte reported
    // With the progress bit clear: true ends the calibration as the detector
    // does (passed when the fail bit is clear: new stamp and counts); false
    // drops it without storing anything, as a reset does.
    bool completes = true;
    bool unanswered = false;     // this read gets no reply at all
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
    // After a span or full step, each read of channel 0 takes the next of
    // these instead of the calibration timer's view; empty: the timer alone.
    std::deque<SimCalReading> calibrationReadings;
};

class SimDetector {
public:
    struct Options {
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
    };

    SimDetector();
    explicit SimDetector(const Options& options);
    ~SimDetector();  // stops the serving thread and closes the pseudo-terminal

    QString slavePath() const;
    const Options& options() const;

    void setFaults(const SimFaults& faults);
    SimCounters counters() const;
    // Runs f on the state under the detector's lock.
    void withState(const std::function<void(SimState&)>& f);
    SimState state() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
