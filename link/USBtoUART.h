#pragma once
// Bridge search: the port numbers of the attached CP210x bridges, found
// through a small layer with the bridge library's calls and the port lookup.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include <QByteArray>
#include <QString>

#include "LinkResult.h"

// Port numbers of the attached bridges, in enumeration order; rebuilt by every
// FindBridgePorts call. Read and replaced under a lock, so a reader on another
// thread sees one whole list, the previous one or the new one.
class BridgePortList {
public:
    std::vector<std::uint8_t> snapshot() const;
    bool empty() const;
    void assign(std::vector<std::uint8_t> ports);

private:
    mutable std::mutex m_mutex;
    std::vector<std::uint8_t> m_ports;
};
extern BridgePortList BridgePorts;

LinkResult FindBridgePorts();

// The bridge library and the system's port lookup, as the search uses them.
class BridgeLayer {
public:
    using Handle = std::uintptr_t;
    virtual ~BridgeLayer() = default;
    virtual std::uint32_t GetNumDevices(std::uint32_t& count) = 0;
    virtual std::uint32_t Open(std::uint32_t index, Handle& handle) = 0;
    virtual std::uint32_t Close(Handle handle) = 0;
    virtual std::uint32_t GetDeviceVid(Handle handle, std::uint16_t& vid) = 0;
    virtual std::uint32_t GetDevicePid(Handle handle, std::uint16_t& pid) = 0;
    // Fills 256 bytes with a zero-terminated, '#'-separated text whose third
    // field is the USB instance name.
    virtual std::uint32_t GetProductString(std::uint32_t index, char* buffer256, int option) = 0;
    // The system version word (GetVersion on Windows).
    virtual std::uint32_t SystemVersion() = 0;
    // The "PortName" value under the device key, with its final zero byte;
    // false when the key or the value cannot be read.
    virtual bool QueryPortName(const QString& deviceKey, QByteArray& value) = 0;
    // The device to open for a port number ("COM3", "\\.\COM12", "/dev/ttyUSB0").
    virtual QString DeviceName(int portNumber) = 0;
};

// The layer in use: the system's (over QSerialPortInfo) unless replaced. The
// caller shares it, so a layer replaced meanwhile lives on until its last
// user lets go. The search, the port lookups and DeviceNameForPort use the
// layer one at a time (its calls build on each other).
std::shared_ptr<BridgeLayer> CurrentBridgeLayer();
void SetBridgeLayer(std::unique_ptr<BridgeLayer> layer);  // nullptr restores the system layer

// Extra bridge ports: a device path given by the user (--port) or the
// simulated detector's pseudo-terminal appears as one more bridge, so the
// normal Connect path runs for it. Returns its port number.
int AddExtraBridgePort(const QString& devicePath);
void ClearExtraBridgePorts();
// When set, only the extra ports are listed (a given --port is the one bridge).
void SetOnlyExtraBridgePorts(bool only);
// Makes devicePath the one bridge port the search lists (--port, the
// simulated detector); returns its port number.
int UseOnlyBridgePort(const QString& devicePath);

// The device to open for a port number: an extra port's path, otherwise
// through the current layer.
QString DeviceNameForPort(int portNumber);

// The Windows name of COM port n: "COM" n up to 9, "\\.\COM" n from 10 on.
QString ComDeviceName(int portNumber);
