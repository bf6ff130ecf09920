#pragma once
// The frames of the simulated detector's conversation: a request as cut from
// the line and the reply that goes back.
#include <cstdint>

#include <QByteArray>

#include "CommandCodes.h"

constexpr std::uint8_t kSimAck = Reply::Ack;
constexpr std::uint8_t kSimNak = Reply::Nak;
constexpr std::uint8_t kSimError = 0x41;  // a valid status pair with another code: 41 0C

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
    // Replaces byte index of a data reply (0: the echo), keeping the check
    // byte valid.
    void setByte(int index, std::uint8_t value);
    void setEcho(std::uint8_t echo) { setByte(0, echo); }
};
