#include "SGDComms.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>

#include "CommandCodes.h"
#include "DeviceUtils.h"
#include "FileWriter.h"
#include "LinkPlatform.h"
#include "USBtoUART.h"

std::atomic<std::uint8_t> RememberedPort{0};

namespace {

using namespace std::chrono;

constexpr std::uint8_t kWakeFrame[3] = {Cmd::Probe, 0x95, 0x00};  // 0x95: the probe's check byte
// Line time of one byte: 10 bits at 115200 baud.
constexpr auto kByteTime = nanoseconds(86806);
// A USB bridge holds received bytes up to 16 ms before it hands them on: a
// line without a byte for this long has nothing more on its way.
constexpr auto kQuietLine = milliseconds(20);
// The link allows for round trips up to half the reply time-out (50 ms);
// the bounds derived from it leave a little more.
constexpr auto kMaxRoundTrip = milliseconds(60);
// A line that never goes quiet is given up on after this much more.
constexpr auto kSettleLimit = milliseconds(200);
// Scheduling and transfer jitter on top of a measured time.
constexpr auto kTimingMargin = milliseconds(2);
// The settle after a successful wake-up, before the first command.
constexpr auto kConnectSettle = milliseconds(5);
constexpr int kBufferSize = 1024;
constexpr int kMaxPayload = kBufferSize - 3;
// The largest reply that still leaves room for a read of L + 10 bytes.
constexpr int kMaxReply = kBufferSize - 10;

QString HexText(const std::uint8_t* bytes, int count)
{
    static const char digits[] = "0123456789ABCDEF";
    QString text;
    text.reserve(count * 3);
    for (int i = 0; i < count; ++i) {
        text += QLatin1Char(digits[bytes[i] >> 4]);
        text += QLatin1Char(digits[bytes[i] & 0x0F]);
        text += QLatin1Char(' ');
    }
    return text;
}

// A status reply with a valid check byte (or the accepted EA EC), as a late
// answer to an earlier frame may be.
bool IsStatusPair(std::uint8_t b0, std::uint8_t b1)
{
    if (b0 == Reply::Ack && b1 == Reply::AckVariantCheck)
        return true;
    return (b0 == Reply::Ack || b0 == Reply::Nak || b0 == Reply::NoAnswer || b0 == Reply::ProbeEcho) &&
           FrameCheck(&b0, 1) == b1;
}

// Counts the answers (acknowledgements and refusals) among the status pairs
// of a stream of bytes that arrive in pieces; other pairs (an echo of the
// frame) are passed over, and so is a byte that pairs with nothing.
struct WakeAnswerCounter {
    int answers = 0;
    int held = -1;
    void feed(const std::uint8_t* bytes, int count)
    {
        for (int i = 0; i < count; ++i) {
            if (held >= 0 && IsStatusPair(std::uint8_t(held), bytes[i])) {
                if (held == Reply::Ack || held == Reply::Nak)
                    ++answers;
                held = -1;
            } else {
                held = bytes[i];
            }
        }
    }
};

SteadyClock::duration Seconds(float seconds)
{
    if (!(seconds > 0))  // also NaN
        return SteadyClock::duration::zero();
    return duration_cast<SteadyClock::duration>(duration<double>(std::min<double>(seconds, 1e6)));
}

}  // namespace

TComSGD::TComSGD(std::unique_ptr<SerialPort> port) : m_port(port ? std::move(port) : CreateSystemSerialPort()) {}

TComSGD::~TComSGD()
{
    ClosePort();
}

// ---------------------------------------------------------------------------
// Frame transport

LinkResult TComSGD::SendCommand(std::uint8_t command, std::uint8_t parameter, std::int32_t replyLength, float timeout)
{
    return SendFrame(command, parameter, nullptr, 0, replyLength, timeout);
}

LinkResult TComSGD::SendFrame(std::uint8_t command, std::uint8_t parameter, const std::uint8_t* payload,
                              std::int32_t payloadLength, std::int32_t replyLength, float timeout)
{
    // Frames that do not fit the buffers are refused before anything is sent.
    if (payloadLength < 0 || payloadLength > kMaxPayload || (payloadLength > 0 && !payload) || replyLength < 1 ||
        replyLength > kMaxReply)
        return LR::Error;
    int n = 0;
    if (command != 0) {
        TxBuffer[n++] = command;
        TxBuffer[n++] = parameter;
    }
    if (payloadLength > 0)
        std::memcpy(TxBuffer + n, payload, static_cast<size_t>(payloadLength));
    n += payloadLength;
    TxBuffer[n] = FrameCheck(TxBuffer, n);
    TxLength = n + 1;
    RxCount = 0;
    return Exchange(replyLength, timeout);
}

LinkResult TComSGD::Exchange(std::int32_t replyLength, float timeout)
{
    const int L = replyLength;
    LinkResult result = LR::PortError;
    SendTime = QDateTime::currentDateTime();
    SendTrace = QStringLiteral("[SEND] ") + HexText(TxBuffer, TxLength);
    ReadTrace.clear();
    QString word;
    bool portFailed = false;
    // A data reply starts with its echo, never with a status code: valid
    // status pairs in front of one are late answers to earlier frames (wake
    // frames still in flight when the wake-up ended). They are set aside,
    // shown in the trace, and the reply is examined from its echo on.
    const std::uint8_t command = TxBuffer[0];
    const bool expectsData = L > Reply::StatusLength && (Cmd::EchoesItself(command) || command == Cmd::ReadBlock);
    QByteArray skipped;
    try {
        if (m_lineUnsettled)
            SettleLine();
        m_port->purgeInput();
        // Time-outs run on the monotonic clock, so a change of the wall clock
        // (daylight saving, a time correction) cannot stretch or cut them.
        const auto sent = SteadyClock::now();
        const auto deadline = sent + Seconds(timeout);
        m_framesOnTheLineUntil = sent + (TxLength + L) * kByteTime;
        LinkResult status = LR::NoResponse;
        m_port->write(TxBuffer, TxLength);  // the count is not examined: a short write ends as no response
        std::uint8_t scratch[256];
        auto collect = [&] {
            const int room = std::min({L + 10, static_cast<int>(sizeof scratch), kBufferSize - RxCount});
            const int n = room > 0 ? m_port->read(scratch, room) : 0;
            if (n > 0) {
                std::memcpy(RxBuffer + RxCount, scratch, static_cast<size_t>(n));
                RxCount += n;
            }
            int lead = 0;
            while (expectsData && RxCount - lead >= 2 && IsStatusPair(RxBuffer[lead], RxBuffer[lead + 1]))
                lead += 2;
            if (lead > 0) {
                skipped.append(reinterpret_cast<const char*>(RxBuffer), lead);
                RxCount -= lead;
                std::memmove(RxBuffer, RxBuffer + lead, static_cast<size_t>(RxCount));
            }
            return RxCount >= L;
        };
        // The reply is taken as soon as it is complete; in between the thread
        // blocks in the system until more bytes arrive or the time-out ends.
        for (;;) {
            if (collect()) {
                status = LR::Success;
                break;
            }
            if (SteadyClock::now() >= deadline)
                break;
            if (!m_port->waitForBytes(L - RxCount, deadline)) {
                if (collect())
                    status = LR::Success;
                break;
            }
        }
        const auto complete = SteadyClock::now();
        ReplyTime = QDateTime::currentDateTime();
        ReadTrace = HexText(reinterpret_cast<const std::uint8_t*>(skipped.constData()), int(skipped.size())) +
                    HexText(RxBuffer, RxCount);
        // Whether the reply was whole and meant for this request: anything
        // else may have left bytes on their way.
        bool settled = false;
        if (status == LR::Success) {
            const std::uint8_t c = FrameCheck(RxBuffer, L - 1);
            const std::uint8_t b0 = RxBuffer[0];
            const std::uint8_t b1 = L >= 2 ? RxBuffer[1] : 0;
            const std::uint8_t bL = RxBuffer[L - 1];
            settled = true;
            if (c == bL) {
                if (L == 2) {
                    if (b0 == Reply::NoAnswer || b0 == Reply::ProbeEcho) {
                        status = LR::NoResponse;
                        word = QStringLiteral("NORESPONSE:");
                    } else if (b0 == Reply::Ack) {
                        word = QStringLiteral("ACK:");
                    } else if (b0 == Reply::Nak) {
                        status = LR::Nak;
                        word = QStringLiteral("NAK:");
                    } else {
                        status = LR::Error;
                        word = QStringLiteral("ERROR:");
                    }
                    // Two bytes of noise pass the one-byte check one time in
                    // 256, most often as a status other than ACK: the real
                    // reply may be behind it, so the next request waits for a
                    // quiet line.
                    settled = status == LR::Success;
                } else {
                    if (Cmd::EchoesItself(command) || command == Cmd::ReadBlock) {
                        const std::uint8_t echo = command == Cmd::ReadBlock ? std::uint8_t{Reply::BlockEcho} : command;
                        // A block reply names its block; one for another block (a
                        // late reply, an answer to another request) is as wrong as
                        // a wrong echo and is never filed under the block asked for.
                        const bool otherBlock = command == Cmd::ReadBlock && L > Reply::BlockNumberOffset + 1 &&
                                                b1 != TxBuffer[Reply::BlockNumberOffset];
                        if (b0 == echo && !otherBlock) {
                            word = QStringLiteral("DATA:");
                        } else {
                            status = LR::Error;
                            word = QStringLiteral("ERROR_RET:");
                            settled = false;
                        }
                    } else {
                        status = LR::Error;
                        word = QStringLiteral("UNKNOWN:");
                    }
                }
            } else if (L == Reply::StatusLength && b0 == Reply::Ack && b1 == Reply::AckVariantCheck) {
                // A known variant of the acknowledgement with a wrong check byte.
                word = QStringLiteral("WRONGACK:");
            } else {
                status = LR::CheckError;
                word = QStringLiteral("CRCERROR:");
                settled = false;
            }
            ReadTrace = word + ReadTrace;
        }
        if (settled && RxCount == L)
            NoteRoundTrip(complete - sent, TxLength + L);
        m_lineUnsettled = !settled || RxCount != L;
        result = status;
    } catch (const PortError&) {
        portFailed = true;
    }
    if (portFailed) {
        ReplyTime = QDateTime::currentDateTime();
        ReadTrace.clear();
        result = LR::PortError;
        // The reply may still be on the line: a retry on this port waits for
        // a quiet line before its request.
        m_lineUnsettled = true;
    }
    ReadTrace = QStringLiteral("[READ] ") + ReadTrace;
    WaitMs(1);
    m_lastExchange = result;
    if (OnTrace) {
        OnTrace(this, SendTrace, SendTime);
        OnTrace(this, ReadTrace, ReplyTime);
    }
    return result;
}

void TComSGD::Drain(const std::function<SteadyClock::time_point(const std::uint8_t* bytes, int count)>& take)
{
    std::uint8_t buffer[256];
    SteadyClock::time_point until = take(buffer, 0);
    for (;;) {
        const int n = m_port->read(buffer, static_cast<int>(sizeof buffer));
        if (n > 0) {
            until = take(buffer, n);
            continue;
        }
        if (SteadyClock::now() >= until || !m_port->waitReadable(until))
            return;
    }
}

void TComSGD::SettleLine()
{
    // Bytes on their way arrive within the round trip after the last
    // exchange's frames have passed the line (an exchange cut short may end
    // while its request is still being sent); a USB bridge may hold them a
    // little longer. The round trip of the reply still out may be longer than
    // the ones measured before it (or none was measured, after a port error):
    // the line counts as quiet only after the longest the link allows.
    const auto quiet = kQuietLine + kMaxRoundTrip;
    const auto start = std::max(SteadyClock::now(), m_framesOnTheLineUntil);
    const auto limit = start + quiet + kSettleLimit;
    auto last = start;
    Drain([&](const std::uint8_t*, int n) {
        if (n > 0)
            last = SteadyClock::now();
        return std::min(last + quiet, limit);
    });
    m_lineUnsettled = false;
}

void TComSGD::NoteRoundTrip(SteadyClock::duration elapsed, int bytesOnTheLine)
{
    // What the reply took beyond the line time of both frames; a peak
    // (a moment of load) fades over a few exchanges.
    const auto beyondLine = std::clamp<SteadyClock::duration>(elapsed - bytesOnTheLine * kByteTime,
                                                              SteadyClock::duration::zero(), kMaxRoundTrip);
    m_roundTrip = std::max(beyondLine, m_roundTrip - m_roundTrip / 8);
}

void TComSGD::WaitMs(float ms)
{
    if (!(ms > 0))
        return;
    const auto deadline = SteadyClock::now() + duration_cast<SteadyClock::duration>(duration<double>(ms / 1000.0));
    LinkPlatform::SleepUntil(deadline);
}

// ---------------------------------------------------------------------------
// Port discovery and connection

void TComSGD::OpenPort(int portNumber)
{
    if (m_port->isOpen())
        return;
    m_port->open(DeviceNameForPort(portNumber), LineSettings{});
    m_lineUnsettled = false;
    m_roundTrip = {};
}

void TComSGD::ClosePort()
{
    if (m_port && m_port->isOpen())
        m_port->close();
}

LinkResult TComSGD::WakeUp(float wakeSeconds)
{
    return WakeUp(wakeSeconds, SteadyClock::duration::zero());
}

LinkResult TComSGD::WakeUp(float wakeSeconds, SteadyClock::duration settleAfter)
{
    const auto t0 = SteadyClock::now();
    const auto end = t0 + Seconds(wakeSeconds);
    LinkResult result = LR::NoWakeUp;
    int attempts = 0;
    std::uint8_t buffer[256];
    if (m_lineUnsettled) {
        try {
            SettleLine();
        } catch (const PortError&) {
            result = LR::PortError;
        }
    }
    // The detector answers every wake frame it sees once it is awake; with
    // latency on the line, the frames sent while the answer was on its way
    // are answered too. Their replies are taken after the loop.
    SteadyClock::time_point firstFrame{};
    WakeAnswerCounter later;
    bool cancelled = false;
    while (result != LR::PortError && SteadyClock::now() < end) {
        if (CancelRequested()) {
            cancelled = true;
            break;
        }
        const auto frameDeadline = SteadyClock::now() + microseconds(1050);
        if (attempts == 0)
            firstFrame = SteadyClock::now();
        ++attempts;
        try {
            m_port->write(kWakeFrame, sizeof kWakeFrame);
        } catch (const PortError&) {
            result = LR::PortError;
        }
        LinkPlatform::SleepUntil(frameDeadline);
        int n = 0;
        if (result == LR::NoWakeUp) {
            try {
                n = m_port->read(buffer, 10);
            } catch (const PortError&) {
                result = LR::PortError;
            }
            if (n >= 2)
                result = LR::Success;
        }
        // Examine the bytes two at a time: an echo of the wake frame or a late
        // probe reply is a valid pair that is not an answer and is skipped.
        int pos = 0;
        while (result == LR::Success) {
            if (FrameCheck(buffer + pos, 1) != buffer[pos + 1]) {
                result = LR::NoWakeUp;
                break;
            }
            if (OnTrace)
                OnTrace(this, HexText(buffer + pos, n), QDateTime::currentDateTime());
            if (buffer[pos] == Reply::Ack || buffer[pos] == Reply::Nak) {
                later.feed(buffer + pos + 2, n - 2);
                break;
            }
            pos += 2;
            n -= 2;
            if (n < 2)
                result = LR::NoWakeUp;
        }
        if (result == LR::Success || result == LR::PortError)
            break;
    }
    const auto answered = SteadyClock::now();
    auto guarded = [&](const std::function<void()>& step) {
        try {
            step();
        } catch (const PortError&) {
            result = LR::PortError;
        }
    };
    auto purge = [&] { guarded([&] { m_port->purgeInput(); }); };
    auto trace = [&] {
        if (OnTrace) {
            const double elapsed = duration<double>(answered - t0).count();
            OnTrace(this,
                    QStringLiteral("[CHECK TIME] %1 (%2)").arg(QString::number(elapsed, 'f', 3)).arg(attempts),
                    QDateTime::currentDateTime());
        }
    };
    if (result != LR::Success) {
        purge();
        trace();
        WaitMs(1);
        purge();
        WaitMs(1);
        m_lastExchange = result;
        // The detector did not answer before the cancel: the link records no
        // answer, the caller learns why the wake-up ended.
        return cancelled && result == LR::NoWakeUp ? LinkResult(LR::Cancelled) : result;
    }
    trace();
    // The replies to the frames sent after the one answered follow it at the
    // spacing of the frames, or at the detector's own pace when it is slower,
    // which the round trip bounds; the time from the first frame to the
    // answer bounds the round trip. They are read until every frame is
    // answered or the line has been quiet for longer than that (a USB bridge
    // holds bytes up to 16 ms), and for a bounded time at most. The settles
    // that follow a wake-up anyway take the time first, so a line without
    // latency waits no longer than before.
    const auto roundTripBound = std::min<SteadyClock::duration>(answered - firstFrame, kMaxRoundTrip) + kTimingMargin;
    const auto quiet = std::min<SteadyClock::duration>(roundTripBound, kQuietLine);
    const auto hardEnd = answered + 2 * kMaxRoundTrip + kQuietLine;
    const auto settleEnd = answered + milliseconds(1) + settleAfter;
    auto lastArrival = answered;
    guarded([&] {
        Drain([&](const std::uint8_t* bytes, int n) {
            if (n > 0) {
                later.feed(bytes, n);
                lastArrival = SteadyClock::now();
            }
            if (1 + later.answers >= attempts)
                return settleEnd;
            return std::max(settleEnd, std::min(lastArrival + quiet, hardEnd));
        });
    });
    LinkPlatform::SleepUntil(settleEnd);
    // The last of those replies answered about the last frame, written just
    // before the answer was read: its delay is about one round trip.
    if (later.answers > 0)
        m_roundTrip = std::max(m_roundTrip, std::min<SteadyClock::duration>(lastArrival - answered, kMaxRoundTrip));
    purge();
    WaitMs(1);
    purge();
    m_lastExchange = result;
    return result;
}

LinkResult TComSGD::Connect(std::uint8_t preferredPort, float wakeSeconds)
{
    LinkResult status = FindBridgePorts();
    if (status != LR::Success)
        return status;
    const std::vector<std::uint8_t> ports = BridgePorts.snapshot();
    if (std::find(ports.begin(), ports.end(), preferredPort) == ports.end())
        preferredPort = 0;
    if (preferredPort != 0) {
        OpenPort(preferredPort);
        status = WakeUp(wakeSeconds, kConnectSettle);
        if (status == LR::Success)
            RememberedPort = preferredPort;
        return status;
    }
    // A bridge that cannot be opened (held by another program, no right to
    // it) does not end the search; it is named when no other one answered.
    std::optional<PortError> unopened;
    for (std::uint8_t port : ports) {
        try {
            OpenPort(port);
        } catch (const PortError& e) {
            if (!unopened)
                unopened = e;
            continue;
        }
        status = WakeUp(wakeSeconds, kConnectSettle);
        if (status == LR::Success) {
            RememberedPort = port;
            return LR::Success;
        }
        Disconnect(status);
        if (status == LR::Cancelled)
            return status;
    }
    if (unopened)
        throw *unopened;
    return status;
}

void TComSGD::Disconnect(LinkResult lastResult)
{
    // A cancel and a write stopped for want of a backup end with the last
    // exchange's result; a page that did not read back as written was read
    // from an answering detector.
    if (lastResult == LR::Cancelled || lastResult == LR::BackupFailed)
        lastResult = m_lastExchange;
    switch (lastResult) {
    case LR::Success:
    case LR::VerifyFailed:
    case LR::WrongModel:
    case LR::WrongConfigFile:
    case LR::Nak:
    case LR::Error:
    case LR::CheckError:
        if (m_port->isOpen())
            SignOff();
        break;
    default:
        break;
    }
    ClosePort();
}

LinkResult TComSGD::SignOff()
{
    return SendCommand(Cmd::SignOff, 0, Reply::StatusLength, 0.1f);
}

LinkResult TComSGD::Ping()
{
    const std::uint8_t probe = Cmd::Probe;
    return SendFrame(0, 0, &probe, 1, Reply::StatusLength, 0.1f);
}

// ---------------------------------------------------------------------------
// Command set

template <typename F>
auto TComSGD::Tell(F f)
{
    LinkWatch* watch = m_watch;
    struct Restore {
        TComSGD& link;
        LinkWatch* watch;
        ~Restore() { link.m_watch = watch; }
    } restore{*this, watch};
    m_watch = nullptr;
    return f(*watch);
}

LinkResult TComSGD::BeforeWrite()
{
    return m_watch ? Tell([this](LinkWatch& w) { return w.BeforeWrite(*this); }) : LinkResult(LR::Success);
}

LinkResult TComSGD::ReadDeviceInfo(DeviceInfo& info)
{
    const LinkResult r = SendCommand(Cmd::ReadDeviceInfo, 0, Reply::DeviceInfoLength, 0.1f);
    if (r == LR::Success) {
        std::memcpy(&info, RxBuffer + 1, sizeof info);
        if (m_watch)
            Tell([&](LinkWatch& w) { w.InfoRead(info); });
    }
    return r;
}

LinkResult TComSGD::ReadBlock(std::uint8_t block)
{
    auto read = [&] { return SendCommand(Cmd::ReadBlock, block, Reply::BlockLength, 0.1f); };
    LinkResult r = read();
    if (r != LR::Success)
        return r;
    const QByteArray first(reinterpret_cast<const char*>(RxBuffer), Reply::BlockLength);
    auto same = [&](const QByteArray& reply) {
        return std::memcmp(reply.constData(), RxBuffer, Reply::BlockLength) == 0;
    };
    r = read();
    if (r == LR::Success && same(first))
        return LR::Success;
    std::optional<QByteArray> second;
    if (r == LR::Success)
        second.emplace(reinterpret_cast<const char*>(RxBuffer), Reply::BlockLength);
    r = read();
    if (r != LR::Success)
        return r;
    if (same(first) || (second && same(*second)))
        return LR::Success;
    return LR::CheckError;
}

LinkResult TComSGD::ReadPageBlock(std::uint8_t selectCommand)
{
    LinkResult r = SendCommand(selectCommand, 0, Reply::StatusLength, 0.1f);
    if (r == LR::Success)
        r = ReadBlock(0);
    if (r == LR::Success && m_watch) {
        WirePage wire{};
        std::memcpy(wire.data(), RxBuffer + Reply::BlockDataOffset, wire.size());
        Tell([&](LinkWatch& w) { w.PageRead(selectCommand, wire); });
    }
    return r;
}

LinkResult TComSGD::ReadSettingsPage(SettingsPage& page)
{
    const LinkResult r = ReadPageBlock(Cmd::SelectSettingsPage);
    if (r == LR::Success)
        page = DecodeSettingsPage(RxBuffer);
    return r;
}

LinkResult TComSGD::ReadSensorPage(SensorPage& page)
{
    const LinkResult r = ReadPageBlock(Cmd::SelectSensorPage);
    if (r == LR::Success)
        page = DecodeSensorPage(RxBuffer);
    return r;
}

namespace {

LinkResult WritePage(TComSGD& link, std::uint8_t select, const WirePage& encoded, std::uint8_t n)
{
    LinkResult r = link.SendCommand(select, 0, Reply::StatusLength, 0.1f);
    if (r == LR::Success)
        r = link.SendCommand(Cmd::AnnounceWrite, n, Reply::StatusLength, 0.1f);
    if (r == LR::Success)
        r = link.SendFrame(Cmd::WriteData, 0, encoded.data(), n, Reply::StatusLength, 0.1f);
    return r;
}

}  // namespace

LinkResult TComSGD::WritePageWatched(std::uint8_t select, const WirePage& encoded, std::uint8_t n)
{
    // Only the page's own 128 bytes can be written.
    if (n > encoded.size())
        return LR::Error;
    LinkResult r = BeforeWrite();
    if (r == LR::Success)
        r = WritePage(*this, select, encoded, n);
    if (r == LR::Success && m_watch)
        r = Tell([&](LinkWatch& w) { return w.AfterPageWrite(*this, select, encoded, n); });
    return r;
}

LinkResult TComSGD::WriteSettingsPage(const WirePage& encoded, std::uint8_t n)
{
    return WritePageWatched(Cmd::SelectSettingsPage, encoded, n);
}

LinkResult TComSGD::WriteSensorPage(const WirePage& encoded, std::uint8_t n)
{
    return WritePageWatched(Cmd::SelectSensorPage, encoded, n);
}

LinkResult TComSGD::WriteLogo(const QByteArray& text)
{
    LinkResult r = BeforeWrite();
    if (r == LR::Success)
        r = SendCommand(Cmd::LogoFollows, 0, Reply::StatusLength, 0.1f);
    if (r == LR::Success) {
        QByteArray logo(16, '\0');
        std::memcpy(logo.data(), text.constData(), static_cast<size_t>(std::min<qsizetype>(text.size(), 16)));
        m_logo = logo;
        r = SendFrame(0, 0, reinterpret_cast<const std::uint8_t*>(logo.constData()), 16, Reply::StatusLength, 0.1f);
    }
    return r;
}

LinkResult TComSGD::CommitLogo()
{
    LinkResult r = BeforeWrite();
    if (r == LR::Success)
        r = SendCommand(Cmd::StoreLogo, 0, Reply::StatusLength, 0.1f);
    if (r == LR::Success && m_watch && m_logo.size() == 16)
        r = Tell([&](LinkWatch& w) { return w.AfterLogoStored(*this, m_logo); });
    return r;
}

LinkResult TComSGD::ResetLogs(std::uint8_t selector)
{
    const LinkResult r = BeforeWrite();
    return r == LR::Success ? SendCommand(Cmd::ResetLogs, selector, Reply::StatusLength, 0.1f) : r;
}

LinkResult TComSGD::ReadLog(std::uint8_t kind, LogImage& image, std::int32_t size)
{
    // The image holds 1024 bytes (8 blocks); a larger request would overrun it.
    if (size > static_cast<std::int32_t>(sizeof image.Data))
        return LR::Error;
    LinkResult r = LR::Error;
    if (kind == Cmd::SelectEventLog || kind == Cmd::SelectStatusLog)
        r = SendCommand(kind, 0, Reply::StatusLength, 0.1f);
    if (r != LR::Success) {
        DelaySeconds(1.0f);
        return r;
    }
    std::int32_t read = 0;
    for (int block = 0; read < size; ++block) {
        if (CancelRequested())
            return LR::Cancelled;
        r = ReadBlock(static_cast<std::uint8_t>(block));
        if (r != LR::Success)
            return r;
        read += 128;
        image.Length = read;
        std::memcpy(image.Data + Reply::BlockSize * block, RxBuffer + Reply::BlockDataOffset, Reply::BlockSize);
    }
    return LR::Success;
}

LinkResult TComSGD::DumpEeprom(const QString& fileName)
{
    // The dump is written beside the named file, which it replaces only when
    // every block was read and written, so a failed dump leaves an earlier
    // file as it was instead of an empty or partial one. The file is opened
    // before anything is sent: a file that cannot be made ends the dump
    // before it begins.
    FileWriter file(fileName);
    LinkResult r = SendCommand(Cmd::SelectEeprom, 0, Reply::StatusLength, 0.1f);
    for (int block = 0; r == LR::Success && block < 16; ++block) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            r = ReadBlock(static_cast<std::uint8_t>(block));
            if (r == LR::Success)
                break;
        }
        if (r != LR::Success)
            break;
        QByteArray line = QByteArray::number(128 * block) + ',';
        for (int i = 0; i < 128; ++i)
            line += QByteArray::number(RxBuffer[2 + i]) + ',';
        line += "\r\n";
        file.write(line);
    }
    if (r == LR::Success)
        file.commit();
    return r;
}

LinkResult TComSGD::ReadSensorValue(SensorValue& value, std::uint8_t channel)
{
    // Channels are 0 to 15; 0x20 + 16 would be another command (output test).
    if (channel >= Cmd::ChannelCount)
        return LR::Error;
    const LinkResult r = SendCommand(static_cast<std::uint8_t>(Cmd::ChannelValue + channel), 0, Reply::ChannelValueLength, 0.1f);
    if (r == LR::Success)
        std::memcpy(&value, RxBuffer + 1, sizeof value);
    return r;
}

LinkResult TComSGD::RunCalibrationStep(std::uint8_t step)
{
    LinkResult r = BeforeWrite();
    if (r == LR::Success)
        r = SendCommand(Cmd::SelectSensorPage, 0, Reply::StatusLength, 0.1f);
    if (r == LR::Success)
        r = SendCommand(step, 0, Reply::StatusLength, 0.5f);
    return r;
}

LinkResult TComSGD::TestOutput(std::uint8_t outputCode)
{
    return SendCommand(Cmd::TestOutput, outputCode, Reply::StatusLength, 0.1f);
}

LinkResult TComSGD::SetPowerMode(std::uint8_t code)
{
    if (!Cmd::IsPowerMode(code))
        return LR::Error;
    const LinkResult r = BeforeWrite();
    return r == LR::Success ? SendCommand(code, 0, Reply::StatusLength, 0.1f) : r;
}

LinkResult TComSGD::BeginFirmwareUpgrade()
{
    const LinkResult r = BeforeWrite();
    return r == LR::Success ? SendCommand(Cmd::BeginFirmwareUpgrade, 0, Reply::StatusLength, 0.1f) : r;
}

LinkResult TComSGD::WriteFirmwareBlock(std::uint8_t block, const std::uint8_t* data128)
{
    LinkResult r = BeforeWrite();
    if (r != LR::Success)
        return r;
    for (int attempt = 0; attempt < 3; ++attempt) {
        r = SendCommand(Cmd::AnnounceWrite, Reply::BlockSize, Reply::StatusLength, 0.1f);
        if (r == LR::Success)
            r = SendFrame(Cmd::WriteData, block, data128, Reply::BlockSize, Reply::StatusLength, 0.1f);
        if (r == LR::Success)
            return r;
        DelaySeconds(0.1f);
    }
    return r;
}

LinkResult TComSGD::EndFirmwareUpgrade()
{
    const LinkResult r = BeforeWrite();
    if (r != LR::Success)
        return r;
    return SendCommand(Cmd::EndFirmwareUpgrade, 0, Reply::StatusLength, 3.0f);
}
