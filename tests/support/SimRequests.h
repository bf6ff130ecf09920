#pragma once
// What the simulated detector received, as a service test compares it, and a
// configuration file's image with distinct values in every field it carries.
#include <cstdint>
#include <cstring>
#include <vector>

#include <QByteArray>

#include "CommandCodes.h"
#include "GlobalUtils.h"
#include "SimState.h"

// The frames received after the wake-up: late wake frames that reach the
// detector once it is awake are left out.
inline std::vector<QByteArray> ReceivedFrames(const SimCounters& counters)
{
    std::vector<QByteArray> out;
    for (const QByteArray& f : counters.requests)
        if (f.size() == 17 || std::uint8_t(f[0]) != Cmd::Probe)
            out.push_back(f);
    return out;
}

// The command byte of every frame, 0 for a raw logo frame.
inline std::vector<int> ReceivedCommands(const SimCounters& counters)
{
    std::vector<int> out;
    for (const QByteArray& f : ReceivedFrames(counters))
        out.push_back(f.size() == 17 ? 0 : std::uint8_t(f[0]));
    return out;
}

// Every byte that a configuration file does not carry (serial number,
// remaining life and so on) is 0xC3, so that taking one of them shows.
inline PageImage DistinctConfigImage(std::uint8_t sensorCode)
{
    PageImage f;
    std::memset(&f, 0xC3, sizeof f);
    f.Settings.Options = 0x0B;
    f.Settings.SelfTestInterval = 40;
    f.Settings.Reserved16 = 1234;
    f.Settings.Reserved18 = 4321;
    f.Settings.ModelFlags = 0x80;
    f.Sensor.HighAlarm = 222;
    f.Sensor.LowAlarm = 111;
    f.Sensor.CalInterval = 90u * 86400u;
    f.Sensor.BumpInterval = 14;
    f.Sensor.SpanGas = 333;
    f.Sensor.Base = -5;
    f.Sensor.MaxReading = 2000;
    f.Sensor.DeadZone = 20;
    f.Sensor.SensorCode = sensorCode;
    for (int i = 0; i < 12; ++i) {
        f.Sensor.Table1[i] = std::uint8_t(10 + i);
        f.Sensor.Table2[i] = std::uint8_t(40 + i);
    }
    return f;
}
