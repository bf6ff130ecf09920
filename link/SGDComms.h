#pragma once
// The link object: frames commands to the detector, collects and classifies
// the replies, finds and opens the bridge port, wakes the detector and offers
// every detector command as an operation returning a LinkResult.
#include <cstdint>
#include <functional>
#include <memory>

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "GlobalUtils.h"
#include "SerialPort.h"

class TComSGD;
using TraceObserver = std::function<void(TComSGD* link, const QString& text, const QDateTime& when)>;

// COM number of the port of the last successful wake-up; 0 for none.
extern std::uint8_t RememberedPort;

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

    // Frame transport.
    LinkResult SendCommand(std::uint8_t command, std::uint8_t parameter, std::int32_t replyLength, float timeout);
    LinkResult SendFrame(std::uint8_t command, std::uint8_t parameter, const std::uint8_t* payload,
                         std::int32_t payloadLength, std::int32_t replyLength, float timeout);
    void WaitMs(float ms);

    // Port discovery and connection.
    void OpenPort(int portNumber);  // throws PortError
    void ClosePort();
    LinkResult WakeUp(float wakeSeconds);  // 0, 160, 161, or 134 when cancelled
    LinkResult Connect(std::uint8_t preferredPort, float wakeSeconds);  // throws PortError from OpenPort
    // Signs off after the results of an answering detector, then closes the
    // port. LR::Cancelled stands for the last exchange's result: a detector
    // that answered before the cancel gets its sign-off.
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
    LinkResult DumpEeprom(const QString& fileName);  // throws FileError when the file cannot be written
    LinkResult ReadSensorValue(SensorValue& value, std::uint8_t channel);
    LinkResult RunCalibrationStep(std::uint8_t step);
    LinkResult TestOutput(std::uint8_t outputCode);
    LinkResult SetPowerMode(std::uint8_t code);
    LinkResult BeginFirmwareUpgrade();
    LinkResult WriteFirmwareBlock(std::uint8_t block, const std::uint8_t* data128);
    LinkResult EndFirmwareUpgrade();

    // State of the last exchange, read by callers right after it.
    std::int32_t RxCount = 0;
    std::uint8_t RxBuffer[1024] = {};
    std::int32_t TxLength = 0;
    std::uint8_t TxBuffer[1024] = {};
    QDateTime SendTime;
    QString SendTrace;
    QDateTime ReplyTime;
    QString ReadTrace;
    TraceObserver OnTrace;

private:
    LinkResult Exchange(std::int32_t replyLength, float timeout);
    // Reads one block of the selected area into RxBuffer.
    LinkResult ReadBlock(std::uint8_t block);
    // Selects a page and reads its one block into RxBuffer.
    LinkResult ReadPageBlock(std::uint8_t selectCommand);

    std::unique_ptr<SerialPort> m_port;
    LinkResult m_lastExchange = LR::Success;
    std::function<bool()> m_cancelled;
};
