// The detector's command groups. Each handler sees a frame whose check byte
// is valid and answers from the state model; the framing rules that depend on
// the command set are here too.
#include "SimHandlers.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>

#include "CommandCodes.h"

namespace {

using namespace std::chrono_literals;

SimReply Ack() { return SimReply::status(kSimAck); }
SimReply Nak() { return SimReply::status(kSimNak); }
SimReply Error() { return SimReply::status(kSimError); }

QByteArray Bytes(const void* p, int n)
{
    return QByteArray(static_cast<const char*>(p), n);
}

// Reads the flag from the live settings page, so a page write that reaches byte 20 changes whether
// Hibernate is accepted.
bool HibernationSupported(const SimModel& m)
{
    return (m.state.settingsWire[20] & kModelFlagHibernation) != 0;
}

// --- session: sign-off and power modes --------------------------------------

SimReply SignOff(SimModel& m, const SimFrame&, SimClock::time_point)
{
    ++m.counters.signOffs;
    m.goToSleep();
    return Ack();
}

SimReply PowerMode(SimModel& m, const SimFrame& f, SimClock::time_point)
{
    const std::uint8_t code = f.command();
    // Refused before anything is recorded: lastPowerMode keeps its value and the detector stays
    // awake.
    if (code == Cmd::Hibernate && !HibernationSupported(m))
        return Error();
    m.state.lastPowerMode = code;
    // Turning off and hibernating end the conversation; the other modes keep
    // the receiver on.
    if (code == Cmd::TurnOff || code == Cmd::Hibernate)
        m.goToSleep();
    return Ack();
}

// --- identity ----------------------------------------------------------------

SimReply DeviceInformation(SimModel& m, const SimFrame&, SimClock::time_point)
{
    // The struct's memory goes out as it is, so its field order and padding are the wire format.
    return SimReply::data(Cmd::ReadDeviceInfo, Bytes(&m.state.info, sizeof(DeviceInfo)));
}

// --- areas: selection, block reads, page writes ------------------------------

SimReply Select(SimModel& m, const SimFrame& f, SimClock::time_point)
{
    // Only the selection changes here; block reads, announcements, data writes and calibration
    // steps then act according to m.area. An announcement made for the previous area is already
    // gone, because frameArrived clears it before this handler runs.
    switch (f.command()) {
    case Cmd::SelectSettingsPage: m.area = SimArea::SettingsPage; break;
    case Cmd::SelectSensorPage: m.area = SimArea::SensorPage; break;
    case Cmd::SelectEventLog: m.area = SimArea::EventLog; break;
    case Cmd::SelectStatusLog: m.area = SimArea::StatusLog; break;
    case Cmd::SelectEeprom: m.area = SimArea::Eeprom; break;
    default: return Nak();
    }
    return Ack();
}

// The bytes of the selected area and their count; nullptr when none can be read.
const std::uint8_t* AreaBytes(SimModel& m, int* size)
{
    SimState& s = m.state;
    switch (m.area) {
    case SimArea::SettingsPage: *size = 128; return s.settingsWire.data();
    case SimArea::SensorPage: *size = 128; return s.sensorWire.data();
    case SimArea::EventLog:
        *size = int(s.eventLog.size());
        return reinterpret_cast<const std::uint8_t*>(s.eventLog.constData());
    case SimArea::StatusLog:
        *size = int(s.statusLog.size());
        return reinterpret_cast<const std::uint8_t*>(s.statusLog.constData());
    case SimArea::Eeprom: *size = int(s.eeprom.size()); return s.eeprom.data();
    default: *size = 0; return nullptr;
    }
}

SimReply BlockRead(SimModel& m, const SimFrame& f, SimClock::time_point)
{
    // Counts refused reads too, since the block number is checked afterwards in SimBlockReply.
    ++m.counters.blockReads;
    return SimBlockReply(m, f.param());
}

SimReply Announce(SimModel& m, const SimFrame& f, SimClock::time_point)
{
    const int n = f.param();
    const bool pages = m.area == SimArea::SettingsPage || m.area == SimArea::SensorPage;
    const bool firmware = m.area == SimArea::Firmware;
    // Pages take 1 to 128 bytes, firmware whole blocks of 128 only. A refused announcement also
    // cancels an earlier one, so the data frame after it gets a NAK.
    if ((pages && n >= 1 && n <= 128) || (firmware && n == 128)) {
        // SimFrameLength uses this count to cut the data frame that follows, and WriteData checks
        // the payload against it.
        m.announced = n;
        return Ack();
    }
    m.announced = -1;
    return Nak();
}

SimReply StoreFirmwareBlock(SimModel& m, const SimFrame& f)
{
    const int block = f.param();
    // The copy below takes a fixed 128 bytes, so a shorter payload must not reach it.
    if (f.payloadSize() != 128)
        return Nak();
    // The copy needs a buffer of full size; an image of another size is replaced by an erased one,
    // which drops its earlier contents.
    if (m.state.firmware.size() != kSimFirmwareSize)
        m.state.firmware = QByteArray(kSimFirmwareSize, char(0xFF));
    // The block number gives the offset: block 3 fills bytes 384 to 511.
    std::memcpy(m.state.firmware.data() + block * 128, f.payload(), 128);
    // EndUpgrade accepts the image only when the whole set is marked; sending a block twice
    // overwrites it and leaves its mark set.
    m.firmwareReceived.set(std::size_t(block));
    ++m.counters.firmwareBlocks;
    return Ack();
}

SimReply WriteData(SimModel& m, const SimFrame& f, SimClock::time_point)
{
    const int n = m.announced;
    // Used up before the checks, so a refused data frame also spends its announcement and the host
    // must announce again before retrying.
    m.announced = -1;
    if (n < 0 || f.payloadSize() != n)
        return Nak();
    if (m.area == SimArea::Firmware)
        return StoreFirmwareBlock(m, f);
    // For firmware the parameter is the block number; a page write has to start at block 0.
    if (f.param() != 0)
        return Nak();
    // A page write replaces exactly the first n bytes of the page.
    if (m.area == SimArea::SettingsPage)
        std::memcpy(m.state.settingsWire.data(), f.payload(), std::size_t(n));
    else if (m.area == SimArea::SensorPage)
        std::memcpy(m.state.sensorWire.data(), f.payload(), std::size_t(n));
    else
        return Nak();
    // Without this, a read of the EEPROM area would still show the old page.
    m.mirrorToEeprom();
    return Ack();
}

// --- firmware upgrade ----------------------------------------------------------

SimReply BeginUpgrade(SimModel& m, const SimFrame&, SimClock::time_point)
{
    // Image and received marks are cleared together, so blocks from an earlier attempt cannot
    // count towards this one.
    m.state.firmware = QByteArray(kSimFirmwareSize, char(0xFF));
    m.firmwareReceived.reset();
    m.state.upgradeActive = true;
    // Selecting the firmware area makes Announce accept 128-byte blocks and WriteData pass them to
    // StoreFirmwareBlock. A select command in between would send the data elsewhere.
    m.area = SimArea::Firmware;
    return Ack();
}

SimReply EndUpgrade(SimModel& m, const SimFrame&, SimClock::time_point)
{
    if (!m.state.upgradeActive)
        return Nak();
    // The upgrade is over whatever the verdict: after a failed check, another EndUpgrade gets a
    // NAK until BeginUpgrade runs again.
    m.state.upgradeActive = false;
    m.area = SimArea::None;
    const auto* img = reinterpret_cast<const std::uint8_t*>(m.state.firmware.constData());
    // High byte first: 0x12 followed by 0x34 gives 0x1234.
    const std::uint16_t stored = std::uint16_t((img[12] << 8) | img[13]);
    // The CRC starts at byte 128, so it does not cover the first block, which holds the stored CRC
    // itself, the byte that must be 1 and the version.
    const bool ok = m.firmwareReceived.all() && img[2] == 1 &&
                    Crc16Xmodem(img + 128, kSimFirmwareSize - 128) == stored;
    m.state.lastUpgradeOk = ok;
    if (!ok)
        return Nak();
    // The version is kept in two places, the device information and byte 64 of the settings page;
    // both must change together or the two reads disagree.
    m.state.info.FirmwareVersion = img[3];
    m.state.settingsWire[64] = img[3];
    m.mirrorToEeprom();
    return Ack();
}

// --- logs ----------------------------------------------------------------------

SimReply ResetLogs(SimModel& m, const SimFrame& f, SimClock::time_point)
{
    // The parameter must carry the reset code as well, so the command byte alone erases nothing.
    if (f.param() != Cmd::ResetAllLogs)
        return Nak();
    // fill keeps each log's size, so the same block numbers stay readable and return 0xFF.
    m.state.eventLog.fill(char(0xFF));
    m.state.statusLog.fill(char(0xFF));
    ++m.state.logResets;
    m.mirrorToEeprom();
    return Ack();
}

// --- logo ----------------------------------------------------------------------

SimReply LogoFollows(SimModel& m, const SimFrame&, SimClock::time_point)
{
    // Set after frameArrived has cleared the flag for this frame, so it lasts until the next one,
    // which SimFrameLength cuts as 17 raw bytes.
    m.logoExpected = true;
    return Ack();
}

SimReply StoreLogo(SimModel& m, const SimFrame&, SimClock::time_point)
{
    // The text comes from an earlier logo frame, kept by SimHandleLogoText; with no text, or a
    // shorter one, there is nothing to store.
    if (m.state.logo.size() != 16)
        return Nak();
    // Fills bytes 67 to 82 of the settings page.
    std::memcpy(m.state.settingsWire.data() + 67, m.state.logo.constData(), 16);
    m.mirrorToEeprom();
    return Ack();
}

// --- output tests ------------------------------------------------------------

SimReply TestOutput(SimModel& m, const SimFrame& f, SimClock::time_point)
{
    switch (f.param()) {
    case Output::Beeper:
    case Output::Vibrator:
    case Output::RightLed:
    case Output::LeftLed:
        m.state.lastOutputTest = f.param();
        return Ack();
    default:
        return Nak();
    }
}

// --- calibration -------------------------------------------------------------

SimReply CalibrationStep(SimModel& m, const SimFrame& f, SimClock::time_point now)
{
    const std::uint8_t step = f.command();
    if (m.area != SimArea::SensorPage)
        return Nak();
    SimState& s = m.state;
    // A decoded copy: changes to it take effect only once it is encoded back into sensorWire.
    SensorPage page = SensorPageFromWire(s.sensorWire);
    switch (step) {
    case Cmd::CalibrateZero:  // done at once
        if (s.calibrationRunning)
            return Nak();
        // Gives 810 to 834 from the seeded generator, so the same seed and the same sequence of
        // draws repeat the value.
        page.ZeroCount = std::uint16_t(810 + m.rng() % 25);
        s.sensorWire = EncodeSensorPage(page);
        m.mirrorToEeprom();
        break;
    case Cmd::CalibrateSpan:
    case Cmd::CalibrateFull:
    {
        // A script stays active after its calibration has finished, so a new span or full step is
        // refused until an abort or a reset step ends the script.
        if (s.calibrationRunning || s.calibrationScriptActive)
            return Nak();
        s.calibrationRunning = true;
        SensorValue& gas = s.channels[0];
        if (!s.calibrationScript.empty()) {
            // The script's readings set the bits and end the calibration.
            s.calibrationScriptActive = true;
            s.calibrationScriptReadings = 0;
        } else {
            // Only a timed calibration gets an end time; advance() skips scripted ones and never
            // compares this value for them.
            m.calibrationEnd = now + std::chrono::seconds(s.calibrationSeconds);
            gas.Status = std::uint8_t(gas.Status | 0x80);
        }
        // Span gas is on the sensor while the step runs.
        m.gasBeforeCalibration = gas.Value;
        // SpanGas is in tenths, while the low two status bits give the channel's decimals. A
        // SpanGas of 250 becomes 25 with no decimals, stays 250 with one and becomes 2500 with
        // two.
        int value = page.SpanGas;
        for (int d = gas.Status & 3; d > 1; --d)
            value *= 10;
        if ((gas.Status & 3) == 0)
            value /= 10;
        gas.Value = std::int16_t(value);
        // The sign test matters: a negative value cast to unsigned would look like a huge peak.
        if (std::uint16_t(gas.Value) > gas.Peak && gas.Value > 0)
            gas.Peak = std::uint16_t(gas.Value);
        break;
    }
    case Cmd::CalibrateAbort:
        // The script is tested first because it may still be active after its calibration has
        // ended. Ending it clears the failed bit, while aborting a timed run sets it.
        if (s.calibrationScriptActive)
            m.endCalibrationScript();
        else if (s.calibrationRunning)
            m.finishCalibration(false);
        break;
    default:
        return Nak();
    }
    // Reached only by accepted steps. finishCalibration reads it to tell a full calibration from a
    // span one, so a refused step must not replace it.
    s.lastCalibrationStep = step;
    return Ack();
}

// --- live values ---------------------------------------------------------------

SimReply ChannelValue(SimModel& m, const SimFrame& f, SimClock::time_point now)
{
    // The channel number is the distance from the first channel command; channel 0 is the gas
    // channel.
    const int c = f.command() - Cmd::ChannelValue;
    // Each read of the gas channel plays one script step, so the host's polling sets the pace.
    // False means this read stays unanswered.
    if (c == 0 && m.state.calibrationScriptActive && !m.playCalibrationScript())
        return SimReply::none();
    // Exposure waits while a calibration holds span gas on the channel; otherwise it would
    // overwrite that reading.
    if (c == 0 && m.state.gasExposure.enabled && !m.state.calibrationRunning)
        m.playGasExposure(now);
    return SimReply::data(f.command(), Bytes(&m.state.channels[std::size_t(c)], sizeof(SensorValue)));
}

// --- the table -----------------------------------------------------------------

struct Group {
    SimHandler handler;
    // The list does not own its bytes: they live as long as the groups array in BuildTable, so a
    // Group must not be copied out of it.
    std::initializer_list<std::uint8_t> commands;
};

std::array<SimHandler, 256> BuildTable()
{
    // Value-initialised to nullptr, which marks a command as unknown for SimFrameLength and
    // SimHandleFrame.
    std::array<SimHandler, 256> table{};
    const Group groups[] = {
        {SignOff, {Cmd::SignOff}},
        {PowerMode, {Cmd::PowerMode14, Cmd::TurnOff, Cmd::PowerMode1B, Cmd::PowerMode1C, Cmd::Hibernate}},
        {DeviceInformation, {Cmd::ReadDeviceInfo}},
        {Select, {Cmd::SelectSensorPage, Cmd::SelectSettingsPage, Cmd::SelectEventLog, Cmd::SelectStatusLog,
                  Cmd::SelectEeprom}},
        {BlockRead, {Cmd::ReadBlock}},
        {Announce, {Cmd::AnnounceWrite}},
        {WriteData, {Cmd::WriteData}},
        {BeginUpgrade, {Cmd::BeginFirmwareUpgrade}},
        {EndUpgrade, {Cmd::EndFirmwareUpgrade}},
        {ResetLogs, {Cmd::ResetLogs}},
        {LogoFollows, {Cmd::LogoFollows}},
        {StoreLogo, {Cmd::StoreLogo}},
        {TestOutput, {Cmd::TestOutput}},
        {CalibrationStep, {Cmd::CalibrateZero, Cmd::CalibrateSpan, Cmd::CalibrateFull, Cmd::CalibrateAbort}},
    };
    for (const Group& g : groups)
        for (std::uint8_t c : g.commands)
            table[c] = g.handler;
    // Channel commands form a consecutive range, one per channel, and ChannelValue works out the
    // index from the command byte.
    for (int c = Cmd::ChannelValue; c < Cmd::ChannelValue + Cmd::ChannelCount; ++c)
        table[std::size_t(c)] = ChannelValue;
    return table;
}

}  // namespace

SimHandler SimHandlerFor(std::uint8_t command)
{
    // Built on the first call and constant afterwards; a byte index cannot leave its 256 entries.
    static const std::array<SimHandler, 256> table = BuildTable();
    return table[command];
}

SimReply SimBlockReply(SimModel& m, int block)
{
    int size = 0;
    const std::uint8_t* bytes = AreaBytes(m, &size);
    // The whole block must fit: an area of 384 bytes has blocks 0 to 2, and block 3 would need
    // 512.
    if (!bytes || block < 0 || (block + 1) * 128 > size)
        return Nak();
    QByteArray body;
    // The block number precedes the data, so the full reply is 131 bytes: echo, number, 128 data
    // bytes and check byte.
    body.append(char(block));
    body.append(Bytes(bytes + block * 128, 128));
    return SimReply::data(Reply::BlockEcho, body);
}

SimReply SimHandleLogoText(SimModel& m, const SimFrame& f, SimClock::time_point)
{
    // The frame has 17 bytes; the last is the check byte and is cut off. The text reaches the
    // settings page only with StoreLogo.
    m.state.logo = f.bytes.left(16);
    return Ack();
}

int SimFrameLength(const SimModel& m, const QByteArray& bytes, SimFrame::Kind* kind)
{
    const std::uint8_t first = std::uint8_t(bytes[0]);
    *kind = SimFrame::Kind::Command;
    // Asleep, a byte other than the probe returns 0 and is dropped one at a time until a probe
    // turns up.
    if (!m.state.awake) {
        // The receiver listens for wake frames only.
        if (first != Cmd::Probe)
            return 0;
        *kind = SimFrame::Kind::Probe;
        return 2;
    }
    // Tested before the command bytes: logo text is raw, and its first character could equal the
    // probe or another command.
    if (m.logoExpected) {
        *kind = SimFrame::Kind::Logo;
        return 17;
    }
    if (first == Cmd::Probe) {
        *kind = SimFrame::Kind::Probe;
        return 2;
    }
    // Command, parameter and check byte add 3 to the announced count: 128 announced bytes make a
    // frame of 131. Without an announcement the frame is cut at 3 and WriteData refuses it.
    if (first == Cmd::WriteData)
        return m.announced >= 0 ? m.announced + 3 : 3;
    return SimHandlerFor(first) ? 3 : 0;
}

SimReply SimHandleFrame(SimModel& m, const SimFrame& frame, SimClock::time_point now)
{
    const bool logoFrame = frame.kind == SimFrame::Kind::Logo;
    // Must run before the handler: it clears logoExpected and stale announcements, and afterwards
    // would wipe what LogoFollows has just set.
    m.frameArrived(frame, now);
    if (logoFrame)
        return SimHandleLogoText(m, frame, now);
    if (frame.kind == SimFrame::Kind::Probe)
        return SimReply::status(kSimAck);
    SimHandler handler = SimHandlerFor(frame.command());
    return handler ? handler(m, frame, now) : SimReply::none();
}
