#pragma once
// The link object: frames commands to the detector, collects and classifies
// the replies, finds and opens the bridge port, wakes the detector and offers
// every detector command as an operation returning a LinkResult.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "GlobalUtils.h"
#include "SerialPort.h"

class TComSGD;

// Watches what the running operation reads and changes on the link (the
// operation path installs one for each operation, ConnectionGuard.h). The
// calls come on the link's thread; while one runs the watch is not told of
// the exchanges it makes itself.
class LinkWatch {
public:
    virtual ~LinkWatch() = default;
    virtual void InfoRead(const DeviceInfo& info) = 0;
    // A page read: the selection command (settings 0x5F, sensor 0x50) and
    // the page's wire bytes.
    virtual void PageRead(std::uint8_t selectCommand, const WirePage& wire) = 0;
    // Before a command that changes the detector is sent; a nonzero result
    // is returned by that command instead, with nothing sent.
    virtual LinkResult BeforeWrite(TComSGD& link) = 0;
    // After a page write the detector acknowledged: the page, the n leading
    // bytes written. A nonzero result becomes the write's result.
    virtual LinkResult AfterPageWrite(TComSGD& link, std::uint8_t selectCommand, const WirePage& written,
                                      std::uint8_t n) = 0;
    // After the detector acknowledged storing the logo (16 bytes, zero-padded).
    virtual LinkResult AfterLogoStored(TComSGD& link, const QByteArray& logo) = 0;
};

using TraceObserver = std::function<void(TComSGD* link, const QString& text, const QDateTime& when)>;

// COM number of the port of the last successful wake-up; 0 for none. Written
// by the link's thread (Connect) and by the window's (Port Reset).
extern std::atomic<std::uint8_t> RememberedPort;

// One exchange at a time; a TComSGD may live on any thread (the window runs
// it on a worker), but all calls on one object come from one thread at a
// time, and with the Qt port (Windows, or LUMARO_SERIAL_BACKEND=qt) open, I/O
// and close must happen on the same thread, preferably a QThread: the port
// object is created by OpenPort on the calling thread. Waits block in the
// operating system on the monotonic clock. Port errors are PortError, file
// errors FileError (both PlatformError).
class TComSGD {
public:
    explicit TComSGD(std::unique_ptr<SerialPort> port = CreateSystemSerialPort());
    ~TComSGD();
    TComSGD(const TComSGD&) = delete;
    TComSGD& operator=(const TComSGD&) = delete;

    SerialPort& Port() { return *m_port; }

    // The result of the last exchange or wake-up on this link; 0 before any.
    LinkResult LastExchange() const { return m_lastExchange; }

    // The cancel check of the operation that uses the link (usually its
    // OperationContext::CancelCheck). Once it gives true, a wake-up ends
    // before its next wake frame and a log read before its next block, each
    // with LR::Cancelled; an exchange in flight always ends first. Empty:
    // nothing is cancelled. Called on the link's thread.
    void SetCancelCheck(std::function<bool()> cancelled) { m_cancelled = std::move(cancelled); }
    bool CancelRequested() const { return m_cancelled && m_cancelled(); }

    // The watch of the running operation; null for none. Returns the one it
    // replaces.
    LinkWatch* SetWatch(LinkWatch* watch)
    {
        LinkWatch* old = m_watch;
        m_watch = watch;
        return old;
    }

    // Frame transport.
    LinkResult SendCommand(std::uint8_t command, std::uint8_t parameter, std::int32_t replyLength, float timeout);
    LinkResult SendFrame(std::uint8_t command, std::uint8_t parameter, const std::uint8_t* payload,
                         std::int32_t payloadLength, std::int32_t replyLength, float timeout);
    void WaitMs(float ms);

    // Port discovery and connection.
    void OpenPort(int portNumber);  // throws PortError
    void ClosePort();
    LinkResult WakeUp(float wakeSeconds);  // 0, 160, 161, or 134 when cancelled
    // Without a preferred port every bridge port is tried in order; one that
    // cannot be opened is skipped, and its PortError is thrown when no port
    // answered. A preferred port that cannot be opened throws at once.
    LinkResult Connect(std::uint8_t preferredPort, float wakeSeconds);
    // Signs off after the results of an answering detector, then closes the
    // port. LR::Cancelled and LR::BackupFailed stand for the last exchange's
    // result: a detector that answered before the cancel gets its sign-off.
    void Disconnect(LinkResult lastResult);
    LinkResult SignOff();
    LinkResult Ping();

    // Command set.
    LinkResult ReadDeviceInfo(DeviceInfo& info);
    LinkResult ReadSettingsPage(SettingsPage& page);
    LinkResult ReadSensorPage(SensorPage& page);
    LinkResult WriteSettingsPage(const WirePage& encoded, std::uint8_t n);
    LinkResult WriteSensorPage(const WirePage& encoded, std::uint8_t n);
    LinkResult WriteLogo(const QByteArray& text);
    LinkResult CommitLogo();
    LinkResult ResetLogs(std::uint8_t selector);
    LinkResult ReadLog(std::uint8_t kind, LogImage& image, std::int32_t size);
    // Reads one block of the selected area (ReplyBytes), taken only when a
    // second reply to the same request agrees with the first one (a third
    // decides when the second fails or differs): the one-byte check byte
    // cannot see two bytes damaged alike on a noisy line, and a page read is
    // what a later write sends back to the detector. Two replies that do not
    // agree are 178, as a failed check, for the callers' retries.
    LinkResult ReadBlock(std::uint8_t block);
    LinkResult DumpEeprom(const QString& fileName);  // throws FileError when the file cannot be written
    LinkResult ReadSensorValue(SensorValue& value, std::uint8_t channel);
    LinkResult RunCalibrationStep(std::uint8_t step);
    LinkResult TestOutput(std::uint8_t outputCode);
    LinkResult SetPowerMode(std::uint8_t code);
    LinkResult BeginFirmwareUpgrade();
    LinkResult WriteFirmwareBlock(std::uint8_t block, const std::uint8_t* data128);
    LinkResult EndFirmwareUpgrade();

    // The bytes received for the last exchange, read right after it (a
    // block reply's data lies at Reply::BlockDataOffset); valid until the
    // next exchange.
    std::span<const std::uint8_t> ReplyBytes() const { return {RxBuffer, static_cast<std::size_t>(RxCount)}; }

    // Told the request's and the reply's trace line of every exchange, and
    // the bytes of a wake-up's answer; unset by default.
    TraceObserver OnTrace;

private:
    // State of the last exchange.
    std::int32_t RxCount = 0;
    std::uint8_t RxBuffer[1024] = {};
    std::int32_t TxLength = 0;
    std::uint8_t TxBuffer[1024] = {};
    QDateTime SendTime;
    QString SendTrace;
    QDateTime ReplyTime;
    QString ReadTrace;

    LinkResult Exchange(std::int32_t replyLength, float timeout);
    // The wake-up, followed by settleAfter more settle time once it succeeded
    // (Connect's 5 ms); the replies to wake frames still in flight are taken
    // during the settles.
    LinkResult WakeUp(float wakeSeconds, SteadyClock::duration settleAfter);
    // Reads and discards what arrives until the line has been quiet for a
    // while scaled to the round trip, bounded: bytes an earlier exchange left
    // on their way are never taken for the next reply.
    void SettleLine();
    // Hands what arrives to take, which returns the time until which to go
    // on reading; returns once that time has passed without new bytes.
    void Drain(const std::function<SteadyClock::time_point(const std::uint8_t* bytes, int count)>& take);
    void NoteRoundTrip(SteadyClock::duration elapsed, int bytesOnTheLine);
    // Selects a page and reads its one block into RxBuffer.
    LinkResult ReadPageBlock(std::uint8_t selectCommand);

    // Tells the watch (if any) with the watch set aside meanwhile.
    template <typename F>
    auto Tell(F f);
    LinkResult BeforeWrite();
    // A page write between the watch's calls.
    LinkResult WritePageWatched(std::uint8_t select, const WirePage& encoded, std::uint8_t n);

    std::unique_ptr<SerialPort> m_port;
    LinkWatch* m_watch = nullptr;
    QByteArray m_logo;  // the logo text last sent, padded to 16 bytes
    LinkResult m_lastExchange = LR::Success;
    std::function<bool()> m_cancelled;
    // The last exchange may have left bytes on their way: it timed out,
    // failed its check, got a reply for something else or more bytes than it
    // expected, or a port error cut it short. The next write waits for a
    // quiet line first.
    bool m_lineUnsettled = false;
    // When the request of the last exchange and the reply it asked for have
    // passed the line at its rate.
    SteadyClock::time_point m_framesOnTheLineUntil{};
    // Round trip of the replies on this port beyond their line time, as the
    // last exchanges measured it (a peak that decays), at most 60 ms.
    SteadyClock::duration m_roundTrip{};
};
