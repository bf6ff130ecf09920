#pragma once
// A bridge layer for tests: a list of devices with their ids, product string
// and the port names under their keys, the status each call returns, and
// counters of the calls made. Installed with SetBridgeLayer; the guard puts
// the system layer back and clears the extra ports.
#include <algorithm>
#include <cstring>
#include <map>

#include <gtest/gtest.h>
#include <vector>

#include <QString>

#include "USBtoUART.h"

struct FakeBridge {
    std::uint16_t vid = 0x10C4;
    std::uint16_t pid = 0xEA60;
    QByteArray product;  // the '#'-separated text of GetProductString
    std::uint32_t openStatus = 0;
    std::uint32_t vidStatus = 0;
    std::uint32_t pidStatus = 0;
    std::uint32_t productStatus = 0;
};

class FakeBridgeLayer : public BridgeLayer {
public:
    std::vector<FakeBridge> devices;
    std::uint32_t numDevicesStatus = 0;
    std::uint32_t version = 0x0206;
    std::map<QString, QByteArray> portNames;  // device key -> "PortName" value with its zero
    std::map<int, QString> deviceNames;       // port number -> device to open
    std::vector<QString> keysQueried;
    int opens = 0;
    int closes = 0;

    std::uint32_t GetNumDevices(std::uint32_t& count) override
    {
        count = static_cast<std::uint32_t>(devices.size());
        return numDevicesStatus;
    }
    std::uint32_t Open(std::uint32_t index, Handle& handle) override
    {
        if (devices.at(index).openStatus)
            return devices[index].openStatus;
        ++opens;
        handle = index + 100;
        return 0;
    }
    std::uint32_t Close(Handle) override
    {
        ++closes;
        return 0;
    }
    std::uint32_t GetDeviceVid(Handle h, std::uint16_t& vid) override
    {
        vid = devices.at(h - 100).vid;
        return devices[h - 100].vidStatus;
    }
    std::uint32_t GetDevicePid(Handle h, std::uint16_t& pid) override
    {
        pid = devices.at(h - 100).pid;
        return devices[h - 100].pidStatus;
    }
    std::uint32_t GetProductString(std::uint32_t index, char* buffer256, int option) override
    {
        EXPECT_EQ(option, 2);
        const QByteArray& p = devices.at(index).product;
        std::memset(buffer256, 0, 256);
        std::memcpy(buffer256, p.constData(), std::min<size_t>(256, size_t(p.size())));
        return devices[index].productStatus;
    }
    std::uint32_t SystemVersion() override { return version; }
    bool QueryPortName(const QString& deviceKey, QByteArray& value) override
    {
        keysQueried.push_back(deviceKey);
        const auto it = portNames.find(deviceKey);
        if (it == portNames.end())
            return false;
        value = it->second;
        return true;
    }
    QString DeviceName(int portNumber) override
    {
        const auto it = deviceNames.find(portNumber);
        return it == deviceNames.end() ? QStringLiteral("/nonexistent/port%1").arg(portNumber) : it->second;
    }
};

// Installs a fake layer for the lifetime of the guard.
struct FakeBridgeGuard {
    FakeBridgeLayer* layer;
    FakeBridgeGuard()
    {
        auto fake = std::make_unique<FakeBridgeLayer>();
        layer = fake.get();
        SetBridgeLayer(std::move(fake));
        ClearExtraBridgePorts();
        SetOnlyExtraBridgePorts(false);
    }
    ~FakeBridgeGuard()
    {
        SetBridgeLayer(nullptr);
        ClearExtraBridgePorts();
        SetOnlyExtraBridgePorts(false);
    }
};

// A product string as the bridge library gives it, with the instance name in
// its third field.
inline QByteArray ProductString(const char* instance)
{
    return QByteArray("\\\\?\\usb#vid_10c4&pid_ea60#") + instance + "#{a5dcbf10-6530-11d2-901f-00c04fb951ed}";
}

inline QByteArray PortValue(const char* name)
{
    QByteArray v(name);
    v.append('\0');
    return v;
}
