// Frame transport, reply classification, wake-up and sign-off over a scripted
// port.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <random>
#include <set>
#include <thread>
#include <utility>

#include "CommandCodes.h"
#include "SGDComms.h"
#include "ScriptedPort.h"

namespace {

struct Fixture {
    ScriptedPort* port;
    TComSGD link;
    std::vector<QString> traces;

    Fixture() : Fixture(std::make_unique<ScriptedPort>()) {}
    explicit Fixture(std::unique_ptr<ScriptedPort> p) : port(p.get()), link(std::move(p))
    {
        port->open(QStringLiteral("scripted"), LineSettings{});
        link.OnTrace = [this](TComSGD* from, const QString& text, const QDateTime&) {
            EXPECT_EQ(from, &link);
            traces.push_back(text);
        };
    }
    void replyWith(ScriptedPort::Chunks chunks)
    {
        port->responder = [chunks](const QByteArray&) { return chunks; };
    }
};

struct ExchangeCase {
    const char* name;
    std::uint8_t command;
    std::int32_t replyLength;
    std::vector<const char*> chunks;  // hex, one chunk per read
    LinkResult result;
    const char* readTrace;
};

void PrintTo(const ExchangeCase& c, std::ostream* os)
{
    *os << c.name;
}

class ExchangeTable : public ::testing::TestWithParam<ExchangeCase> {};

TEST_P(ExchangeTable, ClassifiesReplyAndTracesIt)
{
    const ExchangeCase& c = GetParam();
    Fixture f;
    ScriptedPort::Chunks chunks;
    for (const char* hex : c.chunks)
        chunks.push_back(Hex(hex));
    f.replyWith(chunks);

    EXPECT_EQ(f.link.SendCommand(c.command, 0, c.replyLength, 0.1f), c.result);
    // The observer gets the request trace, then the reply trace.
    ASSERT_EQ(f.traces.size(), 2u);
    EXPECT_TRUE(f.traces[0].startsWith(QStringLiteral("[SEND] ")));
    EXPECT_EQ(f.traces[1].toStdString(), c.readTrace);
}

const ExchangeCase kExchangeCases[] = {
    {"Ack", 0x5F, 2, {"EAB5"}, 0, "[READ] ACK:EA B5 "},
    {"WrongAckAccepted", 0x5F, 2, {"EAEC"}, 0, "[READ] WRONGACK:EA EC "},
    {"AckBadCheck", 0x5F, 2, {"EA00"}, 178, "[READ] CRCERROR:EA 00 "},
    {"Nak", 0x5F, 2, {"EBB6"}, 176, "[READ] NAK:EB B6 "},
    {"NoResponseE2", 0x5F, 2, {"E295"}, 162, "[READ] NORESPONSE:E2 95 "},
    {"NoResponse00", 0x5F, 2, {"0007"}, 162, "[READ] NORESPONSE:00 07 "},
    {"OtherStatusCode", 0x5F, 2, {"410C"}, 177, "[READ] ERROR:41 0C "},
    {"ExtraByteKeptUnexamined", 0x5F, 2, {"EAB500"}, 0, "[READ] ACK:EA B5 00 "},
    {"NothingReceived", 0x5F, 2, {}, 162, "[READ] "},
    {"SingleByte", 0x5F, 2, {"EA"}, 162, "[READ] EA "},
    {"SplitAck", 0x5F, 2, {"EA", "B5"}, 0, "[READ] ACK:EA B5 "},
    // Data replies: A0 echoes itself, 80 is answered by 81.
    {"DataEcho", 0xA0, 4, {"A001021D"}, 0, "[READ] DATA:A0 01 02 1D "},
    {"DataWrongEcho", 0xA0, 4, {"A101023D"}, 177, "[READ] ERROR_RET:A1 01 02 3D "},
    {"DataBadCheck", 0xA0, 4, {"A0010200"}, 178, "[READ] CRCERROR:A0 01 02 00 "},
    {"NoEchoRule", 0x5F, 3, {"5F002D"}, 177, "[READ] UNKNOWN:5F 00 2D "},
    {"ChannelEcho", 0x22, 3, {"2200E0"}, 0, "[READ] DATA:22 00 E0 "},
    // Valid status pairs in front of a data reply are late answers to earlier
    // frames: set aside, traced, and the reply is examined from its echo.
    {"StaleAckBeforeData", 0xA0, 4, {"EAB5", "A001021D"}, 0, "[READ] DATA:EA B5 A0 01 02 1D "},
    {"StalePairsSplitBeforeData", 0xA0, 4, {"EA", "B5EBB6E2", "950007A0", "01021D"}, 0,
     "[READ] DATA:EA B5 EB B6 E2 95 00 07 A0 01 02 1D "},
    {"StaleAckBeforeDataWithBadCheck", 0xA0, 4, {"EAB5A0010200"}, 178, "[READ] CRCERROR:EA B5 A0 01 02 00 "},
    {"StaleAckBeforeWrongEcho", 0xA0, 4, {"EAB5A101023D"}, 177, "[READ] ERROR_RET:EA B5 A1 01 02 3D "},
    {"InvalidPairBeforeDataIsExamined", 0xA0, 4, {"EA00A001021D"}, 178, "[READ] CRCERROR:EA 00 A0 01 02 1D "},
    {"OnlyStalePairsIsNoResponse", 0xA0, 4, {"EAB5EAB5"}, 162, "[READ] EA B5 EA B5 "},
    // A status reply is taken by position: the first pair decides.
    {"TwoPairsForAStatusReply", 0x5F, 2, {"EBB6EAB5"}, 176, "[READ] NAK:EB B6 EA B5 "},
};

INSTANTIATE_TEST_SUITE_P(Replies, ExchangeTable, ::testing::ValuesIn(kExchangeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A block reply (131 bytes) with the given echo byte and a correct check.
QByteArray BlockReply(std::uint8_t echo, std::uint8_t fill)
{
    QByteArray r(131, char(fill));
    r[0] = char(echo);
    r[1] = 0;
    r[130] = char(FrameCheck(reinterpret_cast<const std::uint8_t*>(r.constData()), 130));
    return r;
}

TEST(Exchange, BlockReplyNeedsEcho81)
{
    Fixture f;
    f.replyWith({BlockReply(0x81, 0x33).left(50), BlockReply(0x81, 0x33).mid(50)});
    EXPECT_EQ(f.link.SendCommand(0x80, 0, 131, 0.1f), 0);
    EXPECT_TRUE(f.traces.back().startsWith(QStringLiteral("[READ] DATA:81 00 33 ")));
    ASSERT_EQ(f.link.ReplyBytes().size(), 131u);
    EXPECT_EQ(f.link.ReplyBytes()[0], 0x81);
    EXPECT_EQ(f.link.ReplyBytes()[Reply::BlockDataOffset], 0x33);

    f.replyWith({BlockReply(0x80, 0x33)});
    EXPECT_EQ(f.link.SendCommand(0x80, 0, 131, 0.1f), 177);
    EXPECT_TRUE(f.traces.back().startsWith(QStringLiteral("[READ] ERROR_RET:80 00 33 ")));
}

// Callers read a reply at fixed offsets: the pairs set aside in front of it
// are not left in the buffer.
TEST(Exchange, ReplyBehindStalePairsStartsTheBuffer)
{
    Fixture f;
    f.replyWith({Hex("EAB5E295"), BlockReply(0x81, 0x33)});
    EXPECT_EQ(f.link.SendCommand(0x80, 0, 131, 0.1f), 0);
    const auto reply = f.link.ReplyBytes();
    ASSERT_EQ(reply.size(), 131u);
    EXPECT_EQ(reply[0], 0x81);
    EXPECT_EQ(reply[2], 0x33);
    EXPECT_TRUE(f.traces.back().startsWith(QStringLiteral("[READ] DATA:EA B5 E2 95 81 00 33 ")));
}

TEST(Exchange, FramesOnTheWire)
{
    Fixture f;
    f.replyWith({Hex("EAB5")});
    const std::uint8_t probe = 0xE2;
    EXPECT_EQ(f.link.SendFrame(0, 0, &probe, 1, 2, 0.1f), 0);  // raw form: no parameter
    EXPECT_EQ(f.link.SendCommand(0x5F, 0, 2, 0.1f), 0);
    const std::uint8_t payload[] = {1, 2, 3};
    EXPECT_EQ(f.link.SendFrame(0x91, 0x07, payload, 3, 2, 0.1f), 0);
    EXPECT_EQ(f.port->writtenHex(), (std::vector<std::string>{"E2 95", "5F 00 2D", "91 07 01 02 03 22"}));
    ASSERT_EQ(f.traces.size(), 6u);
    EXPECT_EQ(f.traces[4], QStringLiteral("[SEND] 91 07 01 02 03 22 "));
    // Stale input is discarded before every request.
    EXPECT_EQ(f.port->purges, 3);
}

TEST(Exchange, PortErrorEndsWith161AndStillTraces)
{
    for (bool onWrite : {true, false}) {
        Fixture f;
        f.replyWith({Hex("EAB5")});
        (onWrite ? f.port->failWrites : f.port->failReads) = true;
        const auto t0 = SteadyClock::now();
        EXPECT_EQ(f.link.SendCommand(0x5F, 0, 2, 5.0f), 161);
        // At once, not after the time-out; the 1 ms settle still happens.
        const auto elapsed = SteadyClock::now() - t0;
        EXPECT_GE(elapsed, std::chrono::microseconds(900));
        EXPECT_LT(elapsed, std::chrono::milliseconds(500));
        ASSERT_EQ(f.traces.size(), 2u);
        EXPECT_EQ(f.traces[1], QStringLiteral("[READ] "));
    }
}

// A port error cuts an exchange short while its reply may still be on the
// line: the next request (a caller's retry) waits for a quiet line first and
// does not take that reply for its own.
TEST(Exchange, ReplyOfAnExchangeCutShortByAPortErrorIsNotTakenNext)
{
    Fixture f;
    f.port->repliesInFlight = true;
    int frames = 0;
    f.port->responder = [&](const QByteArray&) { return ++frames == 1 ? ScriptedPort::Chunks{Hex("EAB5")} : ScriptedPort::Chunks{}; };
    f.port->failReads = true;
    EXPECT_EQ(f.link.SendCommand(0x5F, 0, 2, 0.1f), 161);
    f.port->failReads = false;
    EXPECT_EQ(f.link.SendCommand(0x90, 8, 2, 0.1f), 162);
    EXPECT_EQ(f.traces.back(), QStringLiteral("[READ] "));
}

// A port whose replies arrive at their time after the write, on the real
// clock; a read can be made to fail once.
class TimedPort final : public SerialPort {
public:
    // Delays and bytes of the reply to each write, in order; later writes get none.
    std::vector<std::vector<std::pair<std::chrono::milliseconds, QByteArray>>> replies;
    bool failNextRead = false;

    void open(const QString&, const LineSettings&) override { m_open = true; }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    void purgeInput() override
    {
        arrive();
        m_arrived.clear();
    }
    int write(const std::uint8_t*, int count) override
    {
        if (m_writes < replies.size())
            for (const auto& [delay, bytes] : replies[m_writes])
                m_onTheLine.push_back({SteadyClock::now() + delay, bytes});
        ++m_writes;
        return count;
    }
    int read(std::uint8_t* buffer, int max) override
    {
        if (std::exchange(failNextRead, false))
            throw PortError(ErrorKind::Other, 5, QStringLiteral("read failed"), QStringLiteral("timed"));
        arrive();
        const int n = std::min<int>(max, int(m_arrived.size()));
        std::memcpy(buffer, m_arrived.constData(), std::size_t(n));
        m_arrived.remove(0, n);
        return n;
    }
    bool waitReadable(SteadyClock::time_point deadline) override
    {
        arrive();
        if (m_arrived.isEmpty() && !m_onTheLine.empty())
            std::this_thread::sleep_until(std::min(deadline, m_onTheLine.front().first));
        arrive();
        return !m_arrived.isEmpty();
    }
    QString deviceName() const override { return QStringLiteral("timed"); }

private:
    void arrive()
    {
        while (!m_onTheLine.empty() && m_onTheLine.front().first <= SteadyClock::now()) {
            m_arrived += m_onTheLine.front().second;
            m_onTheLine.pop_front();
        }
    }
    bool m_open = false;
    std::size_t m_writes = 0;
    std::deque<std::pair<SteadyClock::time_point, QByteArray>> m_onTheLine;
    QByteArray m_arrived;
};

// The settle after an exchange cut short covers the line time of its frames:
// the acknowledgement of a 131-byte data frame, which a bridge held after it
// was sent, is not taken for the next request.
TEST(Exchange, SettleCoversTheLineTimeOfTheFramesCutShort)
{
    auto owned = std::make_unique<TimedPort>();
    TimedPort& port = *owned;
    TComSGD link(std::move(owned));
    link.OpenPort(1);
    // 133 bytes on the line (11.5 ms), then a bridge's hold of 15 ms.
    port.replies = {{{std::chrono::milliseconds(27), Hex("EAB5")}}};
    port.failNextRead = true;
    const std::vector<std::uint8_t> block(128, 0x5A);
    EXPECT_EQ(link.SendFrame(0x91, 3, block.data(), 128, 2, 0.1f), 161);
    EXPECT_EQ(link.SendCommand(0x90, 128, 2, 0.1f), 162);
}

// A reply still out may come as late as the longest round trip the link
// allows plus a bridge's hold, even where the exchanges before answered at
// once: after a port error (nothing measured) or a damaged status in front of
// it, it is not taken for the next request.
TEST(Exchange, TheSettleWaitsForTheLongestRoundTripHoweverQuickTheOnesBefore)
{
    struct Case {
        const char* what;
        bool failRead;
        QByteArray first;  // what arrives at once, before the late acknowledgement
        LinkResult result;
    };
    const Case cases[] = {
        {"a port error", true, {}, 161},
        {"a damaged status first", false, Hex("3AE5"), 178},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto owned = std::make_unique<TimedPort>();
        TimedPort& port = *owned;
        TComSGD link(std::move(owned));
        link.OpenPort(1);
        // A quick first answer; then a data frame (11.5 ms on the line) whose
        // acknowledgement comes after a 50 ms round trip and a 15 ms hold.
        std::vector<std::pair<std::chrono::milliseconds, QByteArray>> late;
        if (!c.first.isEmpty())
            late.push_back({std::chrono::milliseconds(13), c.first});
        late.push_back({std::chrono::milliseconds(77), Hex("EAB5")});
        port.replies = {{{std::chrono::milliseconds(1), Hex("EAB5")}}, late};
        EXPECT_EQ(link.SendCommand(0x5F, 0, 2, 0.1f), 0);
        port.failNextRead = c.failRead;
        const std::vector<std::uint8_t> block(128, 0x5A);
        EXPECT_EQ(link.SendFrame(0x91, 3, block.data(), 128, 2, 0.1f), c.result);
        EXPECT_EQ(link.SendCommand(0x90, 128, 2, 0.1f), 162);
    }
}

// Noise in front of a reply can pass the one-byte check as a status pair: a
// refusal, an error or a no-answer status may have the real reply behind it,
// which the next request does not take for its own.
TEST(Exchange, ReplyBehindAStatusOtherThanAckIsNotTakenNext)
{
    for (const char* status : {"410C", "EBB6", "0007", "E295"}) {
        SCOPED_TRACE(status);
        Fixture f;
        f.port->repliesInFlight = true;
        int frames = 0;
        f.port->responder = [&](const QByteArray&) {
            return ++frames == 1 ? ScriptedPort::Chunks{Hex(status), Hex("EAB5")} : ScriptedPort::Chunks{};
        };
        EXPECT_NE(f.link.SendCommand(0x5F, 0, 2, 0.1f), 0);
        EXPECT_EQ(f.link.SendCommand(0x90, 8, 2, 0.1f), 162);
    }
}

TEST(Exchange, OversizedFramesAreRefusedUnsent)
{
    Fixture f;
    std::vector<std::uint8_t> payload(1022, 0);
    EXPECT_EQ(f.link.SendFrame(0x91, 0, payload.data(), 1022, 2, 0.1f), 177);
    EXPECT_EQ(f.link.SendCommand(0x80, 0, 1015, 0.1f), 177);
    EXPECT_EQ(f.link.SendCommand(0x80, 0, 0, 0.1f), 177);
    EXPECT_TRUE(f.port->writes.empty());
}

// Random replies of any length, split anyhow, sometimes a port error: the link
// never crashes, never overruns its buffer and answers only codes of its table.
TEST(Exchange, RandomRepliesGiveOnlyKnownCodes)
{
    std::mt19937 rng(20261230);
    const std::set<LinkResult> allowed = {0, 161, 162, 176, 177, 178};
    const std::pair<std::uint8_t, int> commands[] = {{0x5F, 2}, {0xA0, 20}, {0x80, 131}, {0x22, 8}, {0x11, 2}, {0, 2}};
    auto port = std::make_unique<ScriptedPort>();
    ScriptedPort* p = port.get();
    TComSGD link(std::move(port));
    p->open(QStringLiteral("scripted"), LineSettings{});
    p->responder = [&](const QByteArray&) {
        ScriptedPort::Chunks chunks;
        std::uniform_int_distribution<int> len(0, 300);
        int total = len(rng) % 4 == 0 ? 2 : len(rng);
        QByteArray bytes;
        for (int i = 0; i < total; ++i) {
            const int kind = int(rng() % 8);
            bytes += char(kind == 0 ? 0xEA : kind == 1 ? 0xEB : kind == 2 ? 0x81 : int(rng() % 256));
        }
        if (bytes.size() >= 2 && rng() % 3 == 0)  // sometimes a valid check byte
            bytes[bytes.size() - 1] = char(FrameCheck(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                                      int(bytes.size()) - 1));
        while (!bytes.isEmpty()) {
            const int n = 1 + int(rng() % std::min<qsizetype>(bytes.size(), 40));
            chunks.push_back(bytes.left(n));
            bytes.remove(0, n);
        }
        return chunks;
    };
    for (int i = 0; i < 3000; ++i) {
        p->failReads = rng() % 50 == 0;
        const auto& [command, length] = commands[rng() % std::size(commands)];
        const std::uint8_t probe = 0xE2;
        const LinkResult r = command == 0 ? link.SendFrame(0, 0, &probe, 1, length, 0.1f)
                                          : link.SendCommand(command, std::uint8_t(rng()), length, 0.1f);
        ASSERT_TRUE(allowed.count(r)) << int(r);
        ASSERT_LE(link.ReplyBytes().size(), 1024u);
        if (r == 0) {
            ASSERT_GE(link.ReplyBytes().size(), std::size_t(length));
        }
    }
    p->failReads = false;
    for (int i = 0; i < 200; ++i) {
        const LinkResult r = link.WakeUp(0.004f);
        ASSERT_TRUE(r == 0 || r == 160 || r == 161) << int(r);
    }
}

// Wake-up: frames E2 95 00 back to back, each followed by a look at what came
// back; the scripted detector answers the k-th frame with the given bytes.
struct WakeCase {
    const char* name;
    std::vector<const char*> perFrame;  // reply to frame 1, 2, ...; later frames get nothing
    float wakeSeconds;
    LinkResult result;
    int attempts;  // -1: as many as fit into the wake-up time
};

void PrintTo(const WakeCase& c, std::ostream* os)
{
    *os << c.name;
}

class WakeTable : public ::testing::TestWithParam<WakeCase> {};

TEST_P(WakeTable, AnswersAndAttempts)
{
    const WakeCase& c = GetParam();
    Fixture f;
    size_t frame = 0;
    f.port->responder = [&](const QByteArray& written) -> ScriptedPort::Chunks {
        EXPECT_EQ(written, Hex("E29500"));
        const size_t k = frame++;
        if (k < c.perFrame.size())
            return {Hex(c.perFrame[k])};
        return {};
    };
    const auto t0 = SteadyClock::now();
    EXPECT_EQ(f.link.WakeUp(c.wakeSeconds), c.result);
    const double elapsed = std::chrono::duration<double>(SteadyClock::now() - t0).count();
    if (c.attempts > 0) {
        EXPECT_EQ(int(f.port->writes.size()), c.attempts);
    } else {
        // Frames 1.05 ms apart for the whole wake-up time.
        EXPECT_GE(elapsed, c.wakeSeconds);
        EXPECT_GT(int(f.port->writes.size()), 5);
        EXPECT_LE(int(f.port->writes.size()), int(c.wakeSeconds / 0.00105) + 1);
    }
    const QString check = f.traces.empty() ? QString() : f.traces.back();
    EXPECT_TRUE(check.startsWith(QStringLiteral("[CHECK TIME] "))) << check.toStdString();
    EXPECT_TRUE(check.endsWith(QStringLiteral(" (%1)").arg(f.port->writes.size()))) << check.toStdString();
}

const WakeCase kWakeCases[] = {
    {"AckFirstFrame", {"EAB5"}, 1.0f, 0, 1},
    {"NakAlsoWakes", {"EBB6"}, 1.0f, 0, 1},
    {"EchoThenAck", {"E295EAB5"}, 1.0f, 0, 1},
    {"BadPairThenNextFrame", {"EA00", "EAB5"}, 1.0f, 0, 2},
    {"LateAnswerOnThirdFrame", {"", "", "EAB5"}, 1.0f, 0, 3},
    {"EchoOnlyIsNoAnswer", {"E295", "E295"}, 0.02f, 160, -1},
    {"SingleByteIsNoAnswer", {"EA"}, 0.02f, 160, -1},
    {"Silent", {}, 0.03f, 160, -1},
};

INSTANTIATE_TEST_SUITE_P(Bytes, WakeTable, ::testing::ValuesIn(kWakeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WakeUp, TracesValidPairsAndEndsWithTwoPurges)
{
    Fixture f;
    f.replyWith({Hex("E295EAB5")});
    EXPECT_EQ(f.link.WakeUp(1.0f), 0);
    ASSERT_EQ(f.traces.size(), 3u);
    EXPECT_EQ(f.traces[0], QStringLiteral("E2 95 EA B5 "));
    EXPECT_EQ(f.traces[1], QStringLiteral("EA B5 "));
    EXPECT_TRUE(f.traces[2].startsWith(QStringLiteral("[CHECK TIME] 0.00"))) << f.traces[2].toStdString();
    EXPECT_EQ(f.port->purges, 2);
}

TEST(WakeUp, PortErrorEndsAtOnceWith161)
{
    for (bool onWrite : {true, false}) {
        Fixture f;
        (onWrite ? f.port->failWrites : f.port->failReads) = true;
        const auto t0 = SteadyClock::now();
        EXPECT_EQ(f.link.WakeUp(5.0f), 161);
        EXPECT_LT(SteadyClock::now() - t0, std::chrono::milliseconds(500));
    }
}

TEST(Disconnect, SignsOffOnlyWhenTheDetectorAnswered)
{
    const std::pair<LinkResult, bool> cases[] = {{0, true},    {146, true},  {147, true},  {176, true},
                                                 {177, true},  {178, true},  {160, false}, {161, false},
                                                 {162, false}, {255, false}, {130, false}};
    for (const auto& [last, signOff] : cases) {
        Fixture f;
        f.replyWith({Hex("EBB6")});  // whatever the sign-off gets, the port closes
        f.link.Disconnect(last);
        EXPECT_EQ(f.port->writtenHex(), signOff ? std::vector<std::string>{"E3 00 A1"} : std::vector<std::string>{})
            << int(last);
        EXPECT_FALSE(f.port->isOpen()) << int(last);
    }
}

TEST(Ping, SendsTheProbe)
{
    Fixture f;
    f.replyWith({Hex("EAB5")});
    EXPECT_EQ(f.link.Ping(), 0);
    f.replyWith({});
    EXPECT_EQ(f.link.Ping(), 162);
    EXPECT_EQ(f.port->writtenHex(), (std::vector<std::string>{"E2 95", "E2 95"}));
}

TEST(WaitMs, BlocksForTheGivenTime)
{
    Fixture f;
    for (float ms : {1.0f, 5.0f}) {
        const auto t0 = SteadyClock::now();
        f.link.WaitMs(ms);
        const double waited = std::chrono::duration<double, std::milli>(SteadyClock::now() - t0).count();
        EXPECT_GE(waited, ms);
    }
}

}  // namespace
