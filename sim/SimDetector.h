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
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <QByteArray>
#include <QString>

#include "SimState.h"

struct SimFaults {
    double dropRate = 0.0;            // chance that a reply byte is not sent
    double garbleRate = 0.0;          // chance that a reply byte is replaced by another
    // When set, dropRate and garbleRate apply only once a frame of this
    // command has been received (e.g. a firmware transfer's begin, so that
    // what the link reads before it goes through a clean line).
    std::optional<std::uint8_t> lineFaultsFromCommand;
    std::set<std::uint8_t> nakCommands;     // answered with EB B6
    std::set<std::uint8_t> errorCommands;   // answered with a valid pair of another code (41 0C)
    std::set<std::uint8_t> silentCommands;  // never answered
    bool silent = false;              // answers nothing at all, not even wake frames
    int replyDelayMs = 0;             // extra delay before every reply
    bool wrongEcho = false;           // data replies carry a wrong echo byte
    int failNextBlockReads = 0;       // the next N block reads (0x80) get no reply
    int otherBlockNextReads = 0;      // the next N block reads are answered with the block after
                                      // the one asked for (the one before for the last block;
                                      // in a one-block area its data under the next number)
    std::map<std::uint8_t, int> failBlockReads;  // block number: how many of its next reads (0x80) get no reply
    int failNextFirmwareBlocks = 0;   // the next N firmware data frames (0x91) are refused (NAK)
    int silentAtFirmwareBlock = -1;   // from the data frame of this firmware block on (not stored),
                                      // nothing is answered, as with silent
    bool nakWakeUp = false;           // the wake frame that wakes the detector gets EB B6, not EA B5
    std::set<std::uint8_t> zeroStatusCommands;  // answered with 00 07 ("no answer" status)
    std::map<std::uint8_t, int> commandDelayMs; // extra delay before the reply to these commands
    bool ackWithEc = false;           // acknowledgements sent as EA EC (a pair the link accepts)
    bool ignoreWrites = false;        // page data (0x91) and the logo's store (0xA1) are acknowledged,
                                      // but the detector keeps what it held
    int hiddenDamageNextReplies = 0;  // the next N data replies get their last two data bytes damaged
                                      // alike (the same bits flipped), which the check byte cannot see
};

// The line the detector serves: a pseudo-terminal (the real serial code of
// this system opens its slave side), or a line inside this process that a
// port made by CreateSystemSerialPort opens by name, on every system.
enum class SimTransport { Pty, InProcess };

class SimDetector {
public:
    using Options = SimOptions;

    SimDetector();
    explicit SimDetector(const Options& options, SimTransport transport = SimTransport::Pty);
    ~SimDetector();  // stops the serving thread and closes the line

    // The device name to open: the pseudo-terminal's slave path, or the
    // in-process line's name.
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
