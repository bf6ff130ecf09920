// Bridge search over a test bridge layer, and the extra bridge ports.
#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "BridgeFake.h"
#include "USBtoUART.h"

namespace {

using Ports = std::vector<std::uint8_t>;

TEST(BridgeSearch, ListsPortsInEnumerationOrder)
{
    FakeBridgeGuard g;
    // The list keeps device order and is not sorted: COM12 belongs to the first device, so 12 is
    // expected before 3.
    g.layer->devices = {{0x10C4, 0xEA60, ProductString("0001")}, {0x10C4, 0xEA61, ProductString("A7X")}};
    // The lookup key joins both ids as four hexadecimal digits with the instance name, here 0001
    // from the product string.
    g.layer->portNames[QStringLiteral("VID_10C4&PID_EA60\\0001")] = PortValue("COM12");
    g.layer->portNames[QStringLiteral("VID_10C4&PID_EA61\\A7X")] = PortValue("COM3");
    EXPECT_EQ(FindBridgePorts(), 0);
    EXPECT_EQ(BridgePorts.snapshot(), (Ports{12, 3}));
    EXPECT_EQ(g.layer->closes, 2);
    // Every search starts from an empty list.
    g.layer->devices.pop_back();
    // The removed device still has its port name in the map, yet 3 must go, because names are
    // looked up for the enumerated devices and not taken from the map at large.
    EXPECT_EQ(FindBridgePorts(), 0);
    EXPECT_EQ(BridgePorts.snapshot(), (Ports{12}));
}

TEST(BridgeSearch, InstanceNameIsTheThirdField)
{
    FakeBridgeGuard g;
    // Splitting at '#' gives INST as the third field with more text behind it, and TAIL as a third
    // field that ends the string. The last string has a single field and so no instance name.
    g.layer->devices = {{0x10C4, 0xEA60, "a#b#INST#d#e"}, {0x10C4, 0xEA60, "a#b#TAIL"}, {0x10C4, 0xEA60, "no-hash"}};
    g.layer->portNames[QStringLiteral("VID_10C4&PID_EA60\\INST")] = PortValue("COM4");
    g.layer->portNames[QStringLiteral("VID_10C4&PID_EA60\\TAIL")] = PortValue("COM5");
    EXPECT_EQ(FindBridgePorts(), 0);
    EXPECT_EQ(BridgePorts.snapshot(), (Ports{4, 5}));
    // The device without an instance name was looked up in both forms.
    EXPECT_EQ(g.layer->keysQueried.back(), QStringLiteral("VID_10C4&PID_EA60&Mi_00\\_00"));
}

TEST(BridgeSearch, FallsBackToTheFirstInterfaceKey)
{
    FakeBridgeGuard g;
    g.layer->devices = {{0x10C4, 0xEA70, ProductString("0042")}};
    g.layer->portNames[QStringLiteral("VID_10C4&PID_EA70&Mi_00\\0042_00")] = PortValue("COM7");
    EXPECT_EQ(FindBridgePorts(), 0);
    EXPECT_EQ(BridgePorts.snapshot(), (Ports{7}));
    // Comparing the whole list fixes the order as well: the plain key is tried first, and the key
    // with &Mi_00 and the suffix _00 after it has missed.
    EXPECT_EQ(g.layer->keysQueried,
              (std::vector<QString>{QStringLiteral("VID_10C4&PID_EA70\\0042"), QStringLiteral("VID_10C4&PID_EA70&Mi_00\\0042_00")}));
}

TEST(BridgeSearch, NoBridgeIs255)
{
    FakeBridgeGuard g;
    // An empty enumeration and a device whose keys both miss end in the same status, so a caller
    // cannot tell them apart by it.
    EXPECT_EQ(FindBridgePorts(), 255);  // no device
    g.layer->devices = {{0x10C4, 0xEA60, ProductString("0001")}};
    EXPECT_EQ(FindBridgePorts(), 255);  // a device without a port
    EXPECT_TRUE(BridgePorts.empty());
}

TEST(BridgeSearch, PortNameValues)
{
    // The number after "COM"; a value that is not a number, or beyond a byte, yields no port.
    const std::pair<const char*, int> cases[] = {{"COM1", 1},   {"COM255", 255}, {"COM256", 0}, {"COMx", 0},
                                                 {"COM", 0},    {"CO", 0},       {"COM1a", 0},  {"COM-1", 0},
                                                 {"LPT9", 9},   {"", 0}};
    // A port of 0 in the table stands for no port and turns into status 255 and an empty list.
    // COM256 falls out because the list holds bytes, and LPT9 gives 9 because the letters before
    // the number are not compared with COM.
    for (const auto& [value, port] : cases) {
        FakeBridgeGuard g;
        g.layer->devices = {{0x10C4, 0xEA60, ProductString("0001")}};
        g.layer->portNames[QStringLiteral("VID_10C4&PID_EA60\\0001")] = PortValue(value);
        EXPECT_EQ(FindBridgePorts(), port ? 0 : 255) << value;
        EXPECT_EQ(BridgePorts.snapshot(), port ? Ports{std::uint8_t(port)} : Ports{}) << value;
    }
}

TEST(BridgeSearch, LibraryStatusPassesThrough)
{
    struct Case {
        const char* name;
        int failingDevice;
        // A pointer to member lets one loop plant the failure in a different status field for each
        // case.
        std::uint32_t FakeBridge::*status;
        Ports before;
        int closes;
    };
    // Device A yields port 3 before B fails, so 3 stays in the list. A failed open leaves nothing
    // to close for B, which makes one close; a failure after the open makes two. The pid case
    // fails on A itself, hence an empty list and one close.
    const Case cases[] = {
        {"open", 1, &FakeBridge::openStatus, {3}, 1},
        {"vid", 1, &FakeBridge::vidStatus, {3}, 2},
        {"pid", 0, &FakeBridge::pidStatus, {}, 1},
        {"product", 1, &FakeBridge::productStatus, {3}, 2},
    };
    for (const Case& c : cases) {
        FakeBridgeGuard g;
        g.layer->devices = {{0x10C4, 0xEA60, ProductString("A")}, {0x10C4, 0xEA60, ProductString("B")},
                            {0x10C4, 0xEA60, ProductString("C")}};
        for (const char* k : {"A", "B", "C"})
            g.layer->portNames[QStringLiteral("VID_10C4&PID_EA60\\") + k] = PortValue(k[0] == 'A' ? "COM3" : "COM4");
        // The other statuses stay 0, so 0x12 can come from nowhere but the chosen call.
        g.layer->devices[c.failingDevice].*c.status = 0x12;
        EXPECT_EQ(FindBridgePorts(), 0x12) << c.name;
        EXPECT_EQ(BridgePorts.snapshot(), c.before) << c.name;
        // Devices after the failure are not opened; an opened one is closed.
        EXPECT_EQ(g.layer->closes, c.closes) << c.name;
    }
    FakeBridgeGuard g;
    // There are no devices here either, so getting 0x03 instead of 255 shows that the status of
    // the count is looked at first.
    g.layer->numDevicesStatus = 0x03;
    EXPECT_EQ(FindBridgePorts(), 0x03);
}

TEST(BridgeSearch, SystemVersionTest)
{
    // In the Windows version layout the low byte is the major and the next byte the minor number:
    // 0x0105 is 5.1 and 0x0206 is 6.2. The value 0x23F00206 passes like 0x0206, so its upper half
    // makes no difference.
    const std::pair<std::uint32_t, LinkResult> cases[] = {
        {0x0105, 0}, {0x0206, 0}, {0x23F00206, 0}, {0x000A, 253}, {0x0004, 253}, {0x80000006u, 253}};
    for (const auto& [version, result] : cases) {
        FakeBridgeGuard g;
        g.layer->version = version;
        g.layer->devices = {{0x10C4, 0xEA60, ProductString("0001")}};
        g.layer->portNames[QStringLiteral("VID_10C4&PID_EA60\\0001")] = PortValue("COM2");
        EXPECT_EQ(FindBridgePorts(), result) << std::hex << version;
        // The handle is closed even when the version leads to 253.
        EXPECT_EQ(g.layer->closes, 1);
    }
}

TEST(ExtraPorts, JoinTheBridgeList)
{
    FakeBridgeGuard g;
    const int sim = AddExtraBridgePort(QStringLiteral("/dev/pts/77"));
    EXPECT_EQ(AddExtraBridgePort(QStringLiteral("/dev/pts/77")), sim);  // the same path, the same number
    const int other = AddExtraBridgePort(QStringLiteral("/dev/ttyS4"));
    EXPECT_NE(sim, other);
    EXPECT_GT(sim, 0);
    EXPECT_LE(other, 255);
    // An extra port number leads back to the path it was added with, without asking the layer for
    // a name.
    EXPECT_EQ(DeviceNameForPort(sim), QStringLiteral("/dev/pts/77"));

    // Without a bridge the extra ports are the list.
    EXPECT_EQ(FindBridgePorts(), 0);
    EXPECT_EQ(BridgePorts.snapshot(), (Ports{std::uint8_t(sim), std::uint8_t(other)}));

    // With one they follow it, unless only the extra ports are wanted.
    g.layer->devices = {{0x10C4, 0xEA60, ProductString("0001")}};
    g.layer->portNames[QStringLiteral("VID_10C4&PID_EA60\\0001")] = PortValue("COM2");
    EXPECT_EQ(FindBridgePorts(), 0);
    EXPECT_EQ(BridgePorts.snapshot(), (Ports{2, std::uint8_t(sim), std::uint8_t(other)}));
    SetOnlyExtraBridgePorts(true);
    EXPECT_EQ(FindBridgePorts(), 0);
    EXPECT_EQ(BridgePorts.snapshot(), (Ports{std::uint8_t(sim), std::uint8_t(other)}));
    // The one open is from the search before: with the switch on, the bridge is left out of the
    // list and is not even opened.
    EXPECT_EQ(g.layer->opens, 1);

    // Clearing removes the paths but leaves the switch on. The bridge on COM2 is still there, yet
    // the search finds nothing and returns 255.
    ClearExtraBridgePorts();
    EXPECT_EQ(FindBridgePorts(), 255);
    // Port 2 is no extra port, so its name comes from the layer, which answers with its fallback
    // path.
    EXPECT_EQ(DeviceNameForPort(2), QStringLiteral("/nonexistent/port2"));
}

TEST(PortNames, WindowsDeviceNames)
{
    EXPECT_EQ(ComDeviceName(1), QStringLiteral("COM1"));
    EXPECT_EQ(ComDeviceName(9), QStringLiteral("COM9"));
    EXPECT_EQ(ComDeviceName(10), QStringLiteral("\\\\.\\COM10"));
    EXPECT_EQ(ComDeviceName(255), QStringLiteral("\\\\.\\COM255"));
}

// A layer whose device count waits until the test lets it go, and that says
// when it is destroyed.
class HeldBridgeLayer : public FakeBridgeLayer {
public:
    // Guards inside and release, which the test thread and the searching thread share.
    std::mutex m;
    std::condition_variable cv;
    bool inside = false;
    bool release = false;
    // Must be set before the layer is destroyed, since the destructor writes through it without a
    // check.
    bool* destroyed = nullptr;

    ~HeldBridgeLayer() override { *destroyed = true; }
    std::uint32_t GetNumDevices(std::uint32_t& count) override
    {
        std::unique_lock lock(m);
        inside = true;
        cv.notify_all();
        // The predicate keeps a spurious wake-up from letting the search go on early, and a
        // release set beforehand from being missed.
        cv.wait(lock, [&] { return release; });
        return FakeBridgeLayer::GetNumDevices(count);
    }
};

TEST(BridgeSearch, ALayerReplacedDuringASearchLivesUntilItEndsAndReadersSeeWholeLists)
{
    FakeBridgeGuard g;
    g.layer->devices = {{0x10C4, 0xEA60, ProductString("0001")}};
    g.layer->portNames[QStringLiteral("VID_10C4&PID_EA60\\0001")] = PortValue("COM4");
    ASSERT_EQ(FindBridgePorts(), 0);

    bool destroyed = false;
    auto held = std::make_unique<HeldBridgeLayer>();
    // The raw pointer stays usable after ownership moves to SetBridgeLayer, for as long as
    // something keeps the layer alive.
    HeldBridgeLayer* h = held.get();
    h->destroyed = &destroyed;
    h->devices = {{0x10C4, 0xEA60, ProductString("0002")}, {0x10C4, 0xEA60, ProductString("0003")}};
    h->portNames[QStringLiteral("VID_10C4&PID_EA60\\0002")] = PortValue("COM8");
    h->portNames[QStringLiteral("VID_10C4&PID_EA60\\0003")] = PortValue("COM9");
    SetBridgeLayer(std::move(held));

    // Neither 0 nor 255, so a result the thread never stored would show.
    LinkResult result = 0xEE;
    std::thread search([&] { result = FindBridgePorts(); });
    {
        // Without this wait the replacement below could happen before the search has taken up the
        // held layer, and the test would prove nothing.
        std::unique_lock lock(h->m);
        h->cv.wait(lock, [&] { return h->inside; });
    }
    // Mid-search, the list is the previous one, whole.
    EXPECT_EQ(BridgePorts.snapshot(), (Ports{4}));
    // Another layer takes over; the one searching stays alive.
    SetBridgeLayer(std::make_unique<FakeBridgeLayer>());
    EXPECT_FALSE(destroyed);
    {
        std::lock_guard lock(h->m);
        h->release = true;
    }
    h->cv.notify_all();
    // The thread writes result and may run the layer's destructor, so both are read after the
    // join.
    search.join();
    EXPECT_EQ(result, 0);
    // The ports are those of the held layer: the search finishes with the layer it began with,
    // although an empty one has been installed since.
    EXPECT_EQ(BridgePorts.snapshot(), (Ports{8, 9}));
    EXPECT_TRUE(destroyed);  // with its last user
}

TEST(PortNames, SystemLayerWithoutBridges)
{
    // The real enumeration runs; this machine may or may not have a bridge,
    // but the search must come back with a status of its table.
    SetBridgeLayer(nullptr);
    ClearExtraBridgePorts();
    const LinkResult r = FindBridgePorts();
    EXPECT_TRUE(r == 0 || r == 255) << int(r);
#if !defined(_WIN32)
    // Port numbers start at 1 and the ttyUSB devices at 0, so port 1 is ttyUSB0.
    EXPECT_EQ(CurrentBridgeLayer()->DeviceName(1), QStringLiteral("/dev/ttyUSB0"));
#endif
}

}  // namespace
