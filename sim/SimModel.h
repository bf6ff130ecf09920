#pragma once
// The simulated detector's state model and its command handlers, apart from
// the transport. Not thread-safe by itself: SimDetector holds the lock.
#include <array>
#include <bitset>
#include <cstdint>
#include <random>

#include <QByteArray>

#include "CommandCodes.h"
#include "SimDetector.h"
#include "SimPty.h"

constexpr std::uint8_t kSimAck = Reply::Ack;
constexpr std::uint8_t kSimNak = Reply::Nak;
constexpr std::uint8_t kSimError = 0x41;  // a valid status pair with another code: 41 0C
constexpr int kSimEventLogSize = 384;
constexpr int kSimStatusLogSize = 896;
constexpr int kSimFirmwareSize = 32768;
constexpr int kSimFirmwareBlocks = 256;

// A request frame as cut from the line, check byte included.
struct SimFrame {
    enum class Kind { Probe, Command, Logo };
    Kind kind = Kind::Command;
    QByteArray bytes;
    // The command byte; 0 for the raw logo frame, 0xE2 for the probe.
    std::uint8_t command() const { return kind == Kind::Logo ? 0 : std::uint8_t(bytes[0]); }
    std::uint8_t param() const { return bytes.size() > 2 ? std::uint8_t(bytes[1]) : 0; }
    const std::uint8_t* payload() const { return reinterpret_cast<const std::uint8_t*>(bytes.constData()) + 2; }
    int payloadSize() const { return int(bytes.size()) - 3; }
};

// What the detector sends back; empty bytes: no answer.
struct SimReply {
    QByteArray bytes;
    bool isData = false;
    int delayMs = 0;  // extra wait before it is sent

    static SimReply none() { return {}; }
    static SimReply status(std::uint8_t code);
    static SimReply data(std::uint8_t echo, const QByteArray& body);
    // Replaces the echo byte of a data reply, keeping the check byte valid.
    void setEcho(std::uint8_t echo);
};

// The area that block reads (0x80) and writes (0x90/0x91) act on.
enum class SimArea { None, SettingsPage, SensorPage, EventLog, StatusLog, Eeprom, Firmware };

class SimModel {
public:
    SimModel(const SimDetector::Options& options, SimClock::time_point now);

    SimState state;
    SimCounters counters;

    // Bytes needed for the frame that starts at the front of bytes (not
    // empty), or 0 when its first byte starts no frame and is to be dropped.
    int frameLength(const QByteArray& bytes, SimFrame::Kind* kind) const;
    // A wake frame while asleep; newSequence is set on the first of a run of
    // wake frames.
    SimReply wakeFrame(SimClock::time_point now, bool* newSequence);
    // A valid frame while awake.
    SimReply handle(const SimFrame& frame, SimClock::time_point now);
    // Life counter, calibration timer, idle sleep.
    void advance(SimClock::time_point now);
    void goToSleep();
    // After the owner changed state directly.
    void stateChanged(bool wasAwake, SimClock::time_point now);

    // Session state the handlers share.
    SimDetector::Options options;
    SimArea area = SimArea::None;
    int announced = -1;          // bytes announced by the last 0x90, -1 none
    bool logoExpected = false;   // 0x72 accepted: the next frame is the raw logo
    std::bitset<kSimFirmwareBlocks> firmwareReceived;
    std::int16_t gasBeforeCalibration = 0;
    std::array<std::int16_t, 3> liveBase{};  // centre of the drifting readings
    SimClock::time_point lastFrame;
    SimClock::time_point calibrationEnd;
    std::mt19937 rng;

    void finishCalibration(bool passed);
    void driftReadings();

private:
    SimClock::time_point m_lifeTick;
    SimClock::time_point m_firstWake;
    SimClock::time_point m_lastWake;
    int m_wakeCount = 0;
};

SimState MakeDefaultSimState(const SimDetector::Options& options);

// Big-endian fields of the pages and logs in wire form.
std::uint16_t SimGet16(const std::uint8_t* p);
std::uint32_t SimGet32(const std::uint8_t* p);
void SimPut16(std::uint8_t* p, std::uint16_t v);
void SimPut32(std::uint8_t* p, std::uint32_t v);
