#include "USBtoUART.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include <QSerialPortInfo>

#include "LinkPlatform.h"

BridgePortList BridgePorts;

namespace {

constexpr std::uint16_t kSiliconLabsVid = 0x10C4;
// Product ids of the CP210x family (CP2101-CP2104, CP2105, CP2108, CP2102N).
constexpr std::uint16_t kCp210xPids[] = {0xEA60, 0xEA61, 0xEA63, 0xEA70, 0xEA71, 0xEA7A, 0xEA7B};

// The port numbers for extra ports are taken from the top of the range, away
// from the numbers real bridges get.
constexpr int kFirstExtraPort = 201;
constexpr int kLastPort = 255;

struct ExtraPort {
    int number;
    QString path;
};

std::mutex g_mutex;  // guards the layer pointer and the extra ports
std::shared_ptr<BridgeLayer> g_layer;
// Held while a layer is in use: the search's calls build on each other (a
// handle or an index from one call is used by the next), so two searches or
// a lookup during a search must not interleave.
std::mutex g_layerUse;
std::vector<ExtraPort> g_extraPorts;
bool g_onlyExtraPorts = false;

QString Hex4(std::uint16_t v)
{
    return QStringLiteral("%1").arg(v, 4, 16, QLatin1Char('0')).toUpper();
}

// The instance name: the text after the second '#' and before the third, in
// the zero-terminated product string (at most 256 bytes).
QString InstanceName(const char* buffer)
{
    const char* end = static_cast<const char*>(std::memchr(buffer, 0, 256));
    const int length = end ? static_cast<int>(end - buffer) : 256;
    int hashes = 0;
    QByteArray name;
    for (int i = 0; i < length; ++i) {
        if (buffer[i] == '#') {
            ++hashes;
            if (hashes > 2)
                break;
            continue;
        }
        if (hashes == 2)
            name += buffer[i];
    }
    return QString::fromLatin1(name);
}

int PortNumberIn(BridgeLayer& layer, const QString& deviceKey)
{
    QByteArray value;
    if (!layer.QueryPortName(deviceKey, value) || value.size() > 100)
        return 0;
    // The value without its final zero byte; the number follows "COM".
    const QByteArray text = value.left(std::max<qsizetype>(value.size() - 1, 0));
    const QByteArray digits = text.mid(3);
    // A name that does not end in a decimal number yields no port.
    if (digits.isEmpty() || digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    return digits.toInt();
}

// The search over the bridge library: every step runs only while the status
// is 0; a device that was opened is closed again. The ports found are
// appended to found.
LinkResult SearchBridges(BridgeLayer& layer, std::vector<std::uint8_t>& found)
{
    std::uint32_t count = 0;
    std::uint32_t status = layer.GetNumDevices(count);
    if (status == 0 && count == 0)
        status = LR::NoBridge;
    if (status == 0) {
        for (std::uint32_t i = 0; i < count; ++i) {
            if (status != 0)
                continue;
            BridgeLayer::Handle handle = 0;
            status = layer.Open(i, handle);
            const bool opened = status == 0;
            std::uint16_t vid = 0;
            std::uint16_t pid = 0;
            if (status == 0)
                status = layer.GetDeviceVid(handle, vid);
            if (status == 0)
                status = layer.GetDevicePid(handle, pid);
            char product[256] = {};
            if (status == 0)
                status = layer.GetProductString(i, product, 2);
            if (status == 0) {
                const QString instance = InstanceName(product);
                const auto version = static_cast<std::int32_t>(layer.SystemVersion());
                if (version < 0 || (version % 16 != 5 && version % 16 != 6)) {
                    status = LR::WindowsVersion;
                } else {
                    const QString ids = QStringLiteral("VID_") + Hex4(vid) + QStringLiteral("&PID_") + Hex4(pid);
                    int port = PortNumberIn(layer, ids + QLatin1Char('\\') + instance);
                    if (port == 0)
                        port = PortNumberIn(layer, ids + QStringLiteral("&Mi_00\\") + instance + QStringLiteral("_00"));
                    // A number beyond a byte cannot be a port of the list.
                    if (port > 0 && port <= kLastPort)
                        found.push_back(static_cast<std::uint8_t>(port));
                }
            }
            if (opened)
                layer.Close(handle);
        }
    }
    if (status == 0 && found.empty())
        status = LR::NoBridge;
    // The library's own status passes through; one that does not fit a byte
    // must not read as success.
    return static_cast<LinkResult>(status > 0xFF ? std::uint32_t{LR::NoBridge} : status);
}

// The system's layer, over the port enumeration of QSerialPortInfo.
//
// Every serial port of Silicon Labs' vendor id with a CP210x product id is a
// bridge. The product string is built as the bridge library builds its device
// path, "usb#VID_vvvv&PID_pppp#<instance>#", the instance being the system's
// name of the port node, and the port-name lookup answers "COM<n>" for it:
// - Windows: the port name is already "COM<n>".
// - Linux: the cp210x driver names its nodes /dev/ttyUSB<k>; the port number
//   is k + 1, so /dev/ttyUSB0 is port 1 and the same node always gets the
//   same number. DeviceName(n) gives /dev/ttyUSB<n - 1> back.
// The version word is that of the systems the bridge library supports (NT
// major version 6, as reported to applications without a compatibility
// manifest): this layer works on every system the program builds for.
class SystemBridgeLayer final : public BridgeLayer {
public:
    std::uint32_t GetNumDevices(std::uint32_t& count) override
    {
        m_ports.clear();
        for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
            if (!info.hasVendorIdentifier() || info.vendorIdentifier() != kSiliconLabsVid || !info.hasProductIdentifier())
                continue;
            const auto pid = info.productIdentifier();
            if (std::find(std::begin(kCp210xPids), std::end(kCp210xPids), pid) == std::end(kCp210xPids))
                continue;
            if (PortNumberOfName(info.portName()) == 0)
                continue;
            m_ports.push_back(info);
        }
        count = static_cast<std::uint32_t>(m_ports.size());
        return 0;
    }

    std::uint32_t Open(std::uint32_t index, Handle& handle) override
    {
        if (index >= m_ports.size())
            return kDeviceNotFound;
        handle = index + 1;
        return 0;
    }

    std::uint32_t Close(Handle) override { return 0; }

    std::uint32_t GetDeviceVid(Handle handle, std::uint16_t& vid) override
    {
        return UsbId(handle, &QSerialPortInfo::vendorIdentifier, vid);
    }

    std::uint32_t GetDevicePid(Handle handle, std::uint16_t& pid) override
    {
        return UsbId(handle, &QSerialPortInfo::productIdentifier, pid);
    }

    std::uint32_t GetProductString(std::uint32_t index, char* buffer256, int) override
    {
        if (index >= m_ports.size())
            return kDeviceNotFound;
        const QSerialPortInfo& info = m_ports[index];
        const QByteArray text = QStringLiteral("usb#VID_%1&PID_%2#%3#")
                                    .arg(Hex4(info.vendorIdentifier()), Hex4(info.productIdentifier()), info.portName())
                                    .toLatin1()
                                    .left(255);
        std::memset(buffer256, 0, 256);
        std::memcpy(buffer256, text.constData(), static_cast<size_t>(text.size()));
        return 0;
    }

    std::uint32_t SystemVersion() override { return 0x0206; }  // 6.2

    bool QueryPortName(const QString& deviceKey, QByteArray& value) override
    {
        const int slash = deviceKey.indexOf(QLatin1Char('\\'));
        if (slash < 0)
            return false;
        QString ids = deviceKey.left(slash);
        QString instance = deviceKey.mid(slash + 1);
        if (ids.endsWith(QStringLiteral("&Mi_00"), Qt::CaseInsensitive)) {
            if (!instance.endsWith(QStringLiteral("_00")))
                return false;
            ids.chop(6);
            instance.chop(3);
        }
        for (const QSerialPortInfo& info : m_ports) {
            const QString key = QStringLiteral("VID_") + Hex4(info.vendorIdentifier()) + QStringLiteral("&PID_") +
                                Hex4(info.productIdentifier());
            if (key.compare(ids, Qt::CaseInsensitive) == 0 && info.portName() == instance) {
                value = "COM" + QByteArray::number(PortNumberOfName(info.portName()));
                value.append('\0');
                return true;
            }
        }
        return false;
    }

    QString DeviceName(int portNumber) override { return LinkPlatform::BridgeDeviceName(portNumber); }

private:
    static constexpr std::uint32_t kInvalidHandle = 0x01;
    static constexpr std::uint32_t kDeviceNotFound = 0xFF;

    // The port number a node name stands for; 0 when it has none.
    static int PortNumberOfName(const QString& name)
    {
        const int n = LinkPlatform::BridgePortNumberOfNode(name);
        return n >= 1 && n <= kLastPort ? n : 0;
    }

    const QSerialPortInfo* ByHandle(Handle handle) const
    {
        return handle >= 1 && handle <= m_ports.size() ? &m_ports[handle - 1] : nullptr;
    }

    // One of the USB ids of the port an open handle stands for.
    std::uint32_t UsbId(Handle handle, quint16 (QSerialPortInfo::*id)() const, std::uint16_t& value) const
    {
        const QSerialPortInfo* info = ByHandle(handle);
        if (!info)
            return kInvalidHandle;
        value = (info->*id)();
        return 0;
    }

    std::vector<QSerialPortInfo> m_ports;
};

}  // namespace

std::vector<std::uint8_t> BridgePortList::snapshot() const
{
    std::lock_guard lock(m_mutex);
    return m_ports;
}

bool BridgePortList::empty() const
{
    std::lock_guard lock(m_mutex);
    return m_ports.empty();
}

void BridgePortList::assign(std::vector<std::uint8_t> ports)
{
    std::lock_guard lock(m_mutex);
    m_ports = std::move(ports);
}

std::shared_ptr<BridgeLayer> CurrentBridgeLayer()
{
    std::lock_guard lock(g_mutex);
    if (!g_layer)
        g_layer = std::make_shared<SystemBridgeLayer>();
    return g_layer;
}

void SetBridgeLayer(std::unique_ptr<BridgeLayer> layer)
{
    std::shared_ptr<BridgeLayer> old;
    {
        std::lock_guard lock(g_mutex);
        old = std::move(g_layer);
        g_layer = std::move(layer);
    }
    // The old layer goes outside the lock (or later, with its last user).
}

LinkResult FindBridgePorts()
{
    std::vector<ExtraPort> extras;
    bool onlyExtras = false;
    {
        std::lock_guard lock(g_mutex);
        extras = g_extraPorts;
        onlyExtras = g_onlyExtraPorts;
    }
    // The list is built apart and put in place whole: a reader never sees it
    // empty or half built.
    std::vector<std::uint8_t> found;
    LinkResult status = LR::NoBridge;
    if (!onlyExtras) {
        const std::shared_ptr<BridgeLayer> layer = CurrentBridgeLayer();
        std::lock_guard use(g_layerUse);
        status = SearchBridges(*layer, found);
    }
    // Extra ports follow the bridges found; they are listed also when the
    // search found no bridge, but not after a failure of the library.
    if (status == LR::Success || status == LR::NoBridge) {
        for (const ExtraPort& extra : extras) {
            const auto number = static_cast<std::uint8_t>(extra.number);
            if (std::find(found.begin(), found.end(), number) == found.end())
                found.push_back(number);
        }
        status = found.empty() ? LR::NoBridge : LR::Success;
    }
    BridgePorts.assign(std::move(found));
    return status;
}

int AddExtraBridgePort(const QString& devicePath)
{
    std::lock_guard lock(g_mutex);
    for (const ExtraPort& extra : g_extraPorts)
        if (extra.path == devicePath)
            return extra.number;
    const int number = kFirstExtraPort + static_cast<int>(g_extraPorts.size());
    if (number > kLastPort)
        return 0;
    g_extraPorts.push_back({number, devicePath});
    return number;
}

void ClearExtraBridgePorts()
{
    std::lock_guard lock(g_mutex);
    g_extraPorts.clear();
}

void SetOnlyExtraBridgePorts(bool only)
{
    std::lock_guard lock(g_mutex);
    g_onlyExtraPorts = only;
}

int UseOnlyBridgePort(const QString& devicePath)
{
    ClearExtraBridgePorts();
    const int number = AddExtraBridgePort(devicePath);
    SetOnlyExtraBridgePorts(true);
    return number;
}

QString ComDeviceName(int portNumber)
{
    return portNumber <= 9 ? QStringLiteral("COM%1").arg(portNumber) : QStringLiteral("\\\\.\\COM%1").arg(portNumber);
}

QString DeviceNameForPort(int portNumber)
{
    {
        std::lock_guard lock(g_mutex);
        for (const ExtraPort& extra : g_extraPorts)
            if (extra.number == portNumber)
                return extra.path;
    }
    const std::shared_ptr<BridgeLayer> layer = CurrentBridgeLayer();
    std::lock_guard use(g_layerUse);
    return layer->DeviceName(portNumber);
}
