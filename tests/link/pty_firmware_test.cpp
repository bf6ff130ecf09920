// The firmware upgrade against the simulated detector over a pseudo-terminal:
// the check before it, the transfer block by block with progress and Cancel,
// and its behaviour under garbled replies, refusals and a detector that stops
// answering part way.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "CommandCodes.h"
#include "FirmwareFixture.h"
#include "FirmwareUpgrade.h"
#include "SimOnBridge.h"
#include "USBtoUART.h"

namespace {

SimDetector::Options Fast(std::uint32_t seed = 1)
{
    SimDetector::Options o = UnpacedSim();
    o.seed = seed;
    return o;
}

// A detector on the one bridge port; the sequences connect themselves.
struct Bench : SimOnBridge {
    DirectOperationContext ctx;
    std::vector<std::int64_t> progress;

    explicit Bench(const SimDetector::Options& o = Fast()) : SimOnBridge(o)
    {
        ctx.onProgress = [this](std::int64_t done, std::int64_t total, const QString&) {
            EXPECT_EQ(total, kFirmwareImageSize);
            progress.push_back(done);
        };
    }
    // Block numbers of the firmware data frames received, in order, retries included.
    std::vector<int> blockFrames() const
    {
        std::vector<int> blocks;
        for (const QByteArray& f : sim.counters().requests)
            if (std::uint8_t(f[0]) == Cmd::WriteData)
                blocks.push_back(std::uint8_t(f[1]));
        return blocks;
    }
    int commands(std::uint8_t c) const { return sim.counters().commands[c]; }
};

// Blocks go out from 0 in order: each frame repeats the one before (a retry)
// or is the next block; none is skipped.
void ExpectInOrder(const std::vector<int>& blocks)
{
    int expected = 0;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (i > 0 && blocks[i] == blocks[i - 1])
            continue;
        ASSERT_EQ(blocks[i], expected) << "frame " << i;
        ++expected;
    }
}

TEST(FirmwareUpgrade, WholeTransferInOrderWithTheGaugeAt32768)
{
    Bench b;
    TestImage t;
    t.version = 31;
    const QByteArray img = t.bytes();
    ASSERT_EQ(RunFirmwareTransfer(b.link, b.ctx, img), 0);
    const SimState s = b.sim.state();
    EXPECT_TRUE(s.lastUpgradeOk);
    EXPECT_EQ(s.firmware, img);
    EXPECT_EQ(s.info.FirmwareVersion, 31);

    std::vector<int> all(256);
    for (int i = 0; i < 256; ++i)
        all[i] = i;
    EXPECT_EQ(b.blockFrames(), all);
    // Progress after every block, in bytes, ending at the full image.
    ASSERT_EQ(b.progress.size(), 257u);
    for (std::size_t i = 0; i < b.progress.size(); ++i)
        EXPECT_EQ(b.progress[i], std::int64_t(i) * 128);
    EXPECT_EQ(b.commands(Cmd::BeginFirmwareUpgrade), 1);
    EXPECT_EQ(b.commands(Cmd::EndFirmwareUpgrade), 1);
    EXPECT_EQ(b.commands(Cmd::SignOff), 1);
}

TEST(FirmwareUpgrade, CancelTakesEffectAfterTheBlockInFlight)
{
    // Cancel pressed while block n is sent is seen once it is acknowledged:
    // block n+1 never goes out and no closing command follows. After the last
    // block nothing is left to cancel and the transfer closes normally.
    for (int n : {-1, 0, 1, 127, 254, 255}) {
        Bench b;
        const QByteArray img = TestImage{}.bytes();
        b.ctx.onProgress = [&](std::int64_t done, std::int64_t, const QString&) {
            if (done == std::int64_t(n + 1) * 128)
                b.ctx.RequestCancel();
        };
        const LinkResult r = RunFirmwareTransfer(b.link, b.ctx, img);
        std::vector<int> expected;
        for (int i = 0; i <= n; ++i)
            expected.push_back(i);
        EXPECT_EQ(b.blockFrames(), expected) << n;
        EXPECT_EQ(b.commands(Cmd::BeginFirmwareUpgrade), 1) << n;
        if (n == 255) {
            EXPECT_EQ(r, 0);
            EXPECT_EQ(b.commands(Cmd::EndFirmwareUpgrade), 1);
            EXPECT_EQ(b.sim.state().firmware, img);
        } else {
            EXPECT_EQ(r, 134) << n;
            EXPECT_EQ(b.commands(Cmd::EndFirmwareUpgrade), 0) << n;
            EXPECT_FALSE(b.sim.state().lastUpgradeOk) << n;
        }
        // The detector answered the last request: it is signed off.
        EXPECT_EQ(b.commands(Cmd::SignOff), 1) << n;
    }

    // Cancelled before the transfer's connection: the detector is not touched.
    Bench b;
    b.ctx.RequestCancel();
    EXPECT_EQ(RunFirmwareTransfer(b.link, b.ctx, TestImage{}.bytes()), 134);
    EXPECT_EQ(b.sim.counters().wakeFrames, 0);
    EXPECT_EQ(b.sim.counters().framesReceived, 0);
}

TEST(FirmwareUpgrade, SendsTheImageItStartedWith)
{
    Bench b;
    QByteArray loaded = TestImage{}.bytes();
    const QByteArray started = loaded;
    TestImage other;
    other.seed = 9;
    // A load during the transfer replaces (or, when it fails, empties) the
    // window's image; the transfer goes on with its own copy.
    b.ctx.onProgress = [&](std::int64_t done, std::int64_t, const QString&) {
        if (done == 64 * 128)
            loaded = other.bytes();
        if (done == 128 * 128)
            loaded.clear();
    };
    ASSERT_EQ(RunFirmwareTransfer(b.link, b.ctx, loaded), 0);
    EXPECT_EQ(b.sim.state().firmware, started);

    // An image of another size is refused before anything is sent.
    EXPECT_EQ(RunFirmwareTransfer(b.link, b.ctx, QByteArray(100, 'x')), 129);
    EXPECT_EQ(b.commands(Cmd::BeginFirmwareUpgrade), 1);
}

TEST(FirmwareUpgrade, NeverASuccessForAnImageTheDetectorRejected)
{
    // The detector checks the image it received and refuses the closing
    // command for a bad one; a closing command that fails in any way is 135,
    // whatever the link's code was. A refused or unanswered begin stops with
    // the link's code before any block. The detector keeps its firmware.
    const QByteArray good = TestImage{}.bytes();
    TestImage badCrc;
    badCrc.wrongCrc = true;
    TestImage noMark;
    noMark.formatMark = 0;  // CRC right, format mark wrong
    struct Case {
        const char* what;
        QByteArray image;
        std::function<void(SimFaults&)> fault;
        LinkResult code;
        int blocks;  // data frames sent
    };
    const Case cases[] = {
        {"wrong CRC", badCrc.bytes(), {}, 135, 256},
        {"format mark 0", noMark.bytes(), {}, 135, 256},
        {"closing command unanswered", good, [](SimFaults& f) { f.silentCommands = {Cmd::EndFirmwareUpgrade}; }, 135, 256},
        {"closing command refused", good, [](SimFaults& f) { f.nakCommands = {Cmd::EndFirmwareUpgrade}; }, 135, 256},
        {"closing command answered with another code", good,
         [](SimFaults& f) { f.errorCommands = {Cmd::EndFirmwareUpgrade}; }, 135, 256},
        {"begin refused", good, [](SimFaults& f) { f.nakCommands = {Cmd::BeginFirmwareUpgrade}; }, 176, 0},
        {"begin unanswered", good, [](SimFaults& f) { f.silentCommands = {Cmd::BeginFirmwareUpgrade}; }, 162, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b;
        if (c.fault)
            b.faults(c.fault);
        EXPECT_EQ(RunFirmwareTransfer(b.link, b.ctx, c.image), c.code);
        EXPECT_EQ(int(b.blockFrames().size()), c.blocks);
        EXPECT_EQ(b.commands(Cmd::EndFirmwareUpgrade), c.blocks == 256 ? 1 : 0);
        EXPECT_FALSE(b.sim.state().lastUpgradeOk);
        EXPECT_EQ(b.sim.state().info.FirmwareVersion, 23);
    }
}

TEST(FirmwareUpgrade, RefusedBlocksAreRetriedThenStopTheTransfer)
{
    // A burst of refusals (NAK) from block `at` on: up to two are retried
    // away and the image arrives whole; a third stops the transfer at that
    // block with the refusal's code, before the next block and without the
    // closing command, and a new run then completes.
    struct Case {
        int at, burst;
    };
    const Case cases[] = {{0, 1}, {0, 2}, {0, 3}, {40, 2}, {127, 3}, {200, 3}, {255, 2}, {255, 3}};
    const QByteArray img = TestImage{}.bytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "block " << c.at << ", " << c.burst << " refusals");
        Bench b;
        b.ctx.onProgress = [&](std::int64_t done, std::int64_t, const QString&) {
            b.progress.push_back(done);
            if (done == std::int64_t(c.at) * 128)
                b.faults([&](SimFaults& f) { f.failNextFirmwareBlocks = c.burst; });
        };
        const LinkResult r = RunFirmwareTransfer(b.link, b.ctx, img);
        const std::vector<int> blocks = b.blockFrames();
        ExpectInOrder(blocks);
        EXPECT_EQ(std::count(blocks.begin(), blocks.end(), c.at), std::min(c.burst + 1, 3));
        if (c.burst < 3) {
            EXPECT_EQ(r, 0);
            EXPECT_EQ(blocks.size(), std::size_t(256 + c.burst));
            EXPECT_EQ(b.sim.state().firmware, img);
            EXPECT_TRUE(b.sim.state().lastUpgradeOk);
            continue;
        }
        EXPECT_EQ(r, 176);
        EXPECT_EQ(blocks.back(), c.at);
        EXPECT_EQ(blocks.size(), std::size_t(c.at + 3));
        EXPECT_EQ(b.commands(Cmd::EndFirmwareUpgrade), 0);
        EXPECT_FALSE(b.sim.state().lastUpgradeOk);
        EXPECT_EQ(b.progress.back(), std::int64_t(c.at) * 128);
        // The detector was answering: signed off, and a new run completes.
        EXPECT_EQ(b.commands(Cmd::SignOff), 1);
        b.ctx.onProgress = nullptr;
        ASSERT_EQ(RunFirmwareTransfer(b.link, b.ctx, img), 0);
        EXPECT_EQ(b.sim.state().firmware, img);
        EXPECT_TRUE(b.sim.state().lastUpgradeOk);
    }
}

TEST(FirmwareUpgrade, DetectorThatStopsAnsweringCanBeUpgradedAgain)
{
    for (int stopAt : {0, 1, 127, 255}) {
        Bench b;
        const QByteArray img = TestImage{}.bytes();
        b.faults([&](SimFaults& f) { f.silentAtFirmwareBlock = stopAt; });
        EXPECT_EQ(RunFirmwareTransfer(b.link, b.ctx, img), 162) << stopAt;
        const std::vector<int> blocks = b.blockFrames();
        ExpectInOrder(blocks);
        EXPECT_EQ(blocks.back(), stopAt);  // tried, never past it
        EXPECT_EQ(b.commands(Cmd::EndFirmwareUpgrade), 0);
        EXPECT_FALSE(b.sim.state().lastUpgradeOk);
        EXPECT_EQ(b.progress.back(), std::int64_t(stopAt) * 128) << stopAt;

        // The detector answers again: a new run completes with the file's image.
        b.sim.setFaults({});
        b.progress.clear();
        ASSERT_EQ(RunFirmwareTransfer(b.link, b.ctx, img), 0) << stopAt;
        EXPECT_EQ(b.sim.state().firmware, img);
        EXPECT_TRUE(b.sim.state().lastUpgradeOk);
        EXPECT_EQ(b.progress.back(), 32768);
    }
}

TEST(FirmwareUpgrade, GarbledRepliesEndInTheImageOrARetryableCode)
{
    const QByteArray img = TestImage{}.bytes();
    for (std::uint32_t seed : {3u, 11u, 29u}) {
        Bench b(Fast(seed));
        LinkResult r = 1;
        for (int run = 0; run < 8 && r != 0; ++run) {
            b.faults([](SimFaults& f) {
                f.garbleRate = 0.004;
                f.dropRate = 0.002;
            });
            const std::size_t before = b.sim.counters().requests.size();
            r = RunFirmwareTransfer(b.link, b.ctx, img);
            std::vector<int> blocks;
            const auto requests = b.sim.counters().requests;
            for (std::size_t i = before; i < requests.size(); ++i)
                if (std::uint8_t(requests[i][0]) == Cmd::WriteData)
                    blocks.push_back(std::uint8_t(requests[i][1]));
            ExpectInOrder(blocks);
            if (r == 0) {
                EXPECT_EQ(b.sim.state().firmware, img) << seed;
                EXPECT_TRUE(b.sim.state().lastUpgradeOk) << seed;
            } else {
                // 197: the backup before the first block could not be read.
                EXPECT_TRUE(r == 135 || r == 160 || r == 162 || r == 176 || r == 177 || r == 178 || r == 197)
                    << int(r);
            }
        }
        // Whatever the garbling did, a clean line finishes the job.
        if (r != 0) {
            b.sim.setFaults({});
            ASSERT_EQ(RunFirmwareTransfer(b.link, b.ctx, img), 0) << seed;
        }
        EXPECT_EQ(b.sim.state().firmware, img);
        EXPECT_GT(b.sim.counters().bytesGarbled, 0) << seed;
    }
}

TEST(FirmwareUpgrade, CheckComparesTheVersionsAndAsksAboutADowngrade)
{
    // The simulated detector runs firmware 23 on hardware 1.
    struct Case {
        std::uint8_t version, minFirmware, minHardware;
        int answer;  // -1: not asked; 0 no; 1 yes
        LinkResult expected;
    };
    const Case cases[] = {
        {23, 0, 0, -1, 0},    // same version: no question
        {40, 23, 1, -1, 0},   // newer, minimums met
        {22, 0, 0, 1, 0},     // older, confirmed
        {22, 0, 0, 0, 132},   // older, declined
        {40, 24, 0, -1, 133}, // needs newer detector firmware
        {40, 0, 2, -1, 133},  // needs newer hardware
    };
    for (const Case& c : cases) {
        Bench b;
        b.sim.withState([](SimState& s) { s.info.HardwareVersion = 1; });
        TestImage t;
        t.version = c.version;
        t.minFirmware = c.minFirmware;
        t.minHardware = c.minHardware;
        int asked = 0;
        DeviceInfo seen{};
        FirmwareCheckHooks hooks;
        hooks.identified = [&](const DeviceInfo& info) { seen = info; };
        hooks.confirmDowngrade = [&](const FirmwareHeader& image, const DeviceInfo& detector) {
            ++asked;
            EXPECT_EQ(image.version, c.version);
            EXPECT_EQ(detector.FirmwareVersion, 23);
            return c.answer == 1;
        };
        EXPECT_EQ(CheckFirmwareCompatibility(b.link, b.ctx, t.bytes(), hooks), c.expected) << int(c.version);
        EXPECT_EQ(asked, c.answer < 0 ? 0 : 1) << int(c.version);
        EXPECT_EQ(seen.FirmwareVersion, 23);
        // The check's connection ends with a sign-off; nothing of the upgrade is sent.
        EXPECT_EQ(b.commands(Cmd::SignOff), 1);
        EXPECT_EQ(b.commands(Cmd::BeginFirmwareUpgrade), 0);
    }

    // Another model: its identity is still shown, the result is 146.
    Bench b;
    b.sim.withState([](SimState& s) { s.info.ModelCode = 2; });
    bool identified = false;
    FirmwareCheckHooks hooks;
    hooks.identified = [&](const DeviceInfo& info) { identified = info.ModelCode == 2; };
    EXPECT_EQ(CheckFirmwareCompatibility(b.link, b.ctx, TestImage{}.bytes(), hooks), 146);
    EXPECT_TRUE(identified);
    // A silent detector: the wake-up fails and nothing is compared.
    b.faults([](SimFaults& f) { f.silent = true; });
    identified = false;
    EXPECT_EQ(CheckFirmwareCompatibility(b.link, b.ctx, TestImage{}.bytes(), hooks), 160);
    EXPECT_FALSE(identified);
}

}  // namespace
