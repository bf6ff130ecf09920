// Serial port over QSerialPort: the system port on Windows, and selectable on
// other systems with LUMARO_SERIAL_BACKEND=qt.
//
// The QSerialPort object is created by open() and destroyed by close(), so it
// always belongs to the thread that opened the port; open, I/O and close must
// happen on that one thread (the link's worker). No event loop is needed: data
// moves from the system into QSerialPort's buffer only inside the waitFor...
// calls made here.
#include <algorithm>
#include <chrono>
#include <cmath>

#include <QSerialPort>

#include "LinkPlatform.h"
#include "SerialPort.h"

namespace {

using namespace std::chrono;

// Qt reports the cause as its own enum, not as the system's number: the enum
// picks the kind, and the system code stays unknown (0).
ErrorKind KindOfError(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return ErrorKind::NotFound;
    case QSerialPort::PermissionError:
        return LinkPlatform::KindOfRefusedPortAccess();
    case QSerialPort::ResourceError:
        return ErrorKind::DeviceGone;
    default:
        return ErrorKind::Other;
    }
}

class QtSerialPort final : public SerialPort {
public:
    ~QtSerialPort() override { close(); }

    void open(const QString& deviceName, const LineSettings& settings) override
    {
        close();
        auto port = std::make_unique<QSerialPort>();
        port->setPortName(deviceName);
        port->setBaudRate(settings.baudRate);
        port->setDataBits(static_cast<QSerialPort::DataBits>(settings.dataBits));
        port->setParity(settings.parity == LineSettings::Parity::None   ? QSerialPort::NoParity
                        : settings.parity == LineSettings::Parity::Even ? QSerialPort::EvenParity
                                                                        : QSerialPort::OddParity);
        port->setStopBits(settings.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
        if (!port->open(QIODevice::ReadWrite)) {
            throw PortError(KindOfError(port->error()), 0, port->errorString(), deviceName);
        }
        // QSerialPort keeps what was waiting before the open; it is stale.
        port->clear(QSerialPort::Input);
        m_port = std::move(port);
        m_name = deviceName;
    }

    void close() override
    {
        if (m_port) {
            m_port->close();
            m_port.reset();
        }
    }

    bool isOpen() const override { return m_port && m_port->isOpen(); }

    void purgeInput() override
    {
        RequireOpen();
        if (!m_port->clear(QSerialPort::Input))
            Fail();
    }

    int write(const std::uint8_t* data, int count) override
    {
        RequireOpen();
        const qint64 queued = m_port->write(reinterpret_cast<const char*>(data), count);
        if (queued < 0)
            Fail();
        const auto deadline = SteadyClock::now() + milliseconds(1000);
        while (m_port->bytesToWrite() > 0) {
            const int left = MillisecondsUntil(deadline);
            if (left <= 0)
                return -1;
            if (!m_port->waitForBytesWritten(left))
                CheckError();
        }
        return static_cast<int>(queued);
    }

    int read(std::uint8_t* buffer, int max) override
    {
        RequireOpen();
        if (max <= 0)
            return 0;
        if (m_port->bytesAvailable() == 0) {
            // Pull what the system holds without waiting.
            m_port->waitForReadyRead(0);
            CheckError();
        }
        // A zero-length read can stop reception in Qt 6.4: read only when
        // bytes are there.
        if (m_port->bytesAvailable() == 0)
            return 0;
        const qint64 n = m_port->read(reinterpret_cast<char*>(buffer), max);
        if (n < 0)
            Fail();
        return static_cast<int>(n);
    }

    bool waitReadable(SteadyClock::time_point deadline) override
    {
        RequireOpen();
        for (;;) {
            if (m_port->bytesAvailable() > 0)
                return true;
            const int left = MillisecondsUntil(deadline);
            if (left <= 0) {
                m_port->waitForReadyRead(0);
                CheckError();
                return m_port->bytesAvailable() > 0;
            }
            if (m_port->waitForReadyRead(left))
                return true;
            CheckError();
            if (SteadyClock::now() >= deadline)
                return m_port->bytesAvailable() > 0;
        }
    }

    QString deviceName() const override { return m_name; }

private:
    static int MillisecondsUntil(SteadyClock::time_point deadline)
    {
        const auto left = duration_cast<microseconds>(deadline - SteadyClock::now()).count();
        if (left <= 0)
            return 0;
        return static_cast<int>(std::min<long long>((left + 999) / 1000, 1 << 30));
    }

    void RequireOpen() const
    {
        if (!m_port || !m_port->isOpen())
            throw PortError(ErrorKind::Other, 0, QStringLiteral("the serial port is not open"), m_name);
    }

    // A time-out of a waitFor... call is not an error here; anything else is.
    void CheckError()
    {
        const auto error = m_port->error();
        if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError) {
            if (error == QSerialPort::TimeoutError)
                m_port->clearError();
            return;
        }
        Fail();
    }

    [[noreturn]] void Fail()
    {
        const auto error = m_port ? m_port->error() : QSerialPort::NotOpenError;
        const QString text = m_port ? m_port->errorString() : QStringLiteral("the serial port is not open");
        throw PortError(KindOfError(error), 0, text, m_name);
    }

    std::unique_ptr<QSerialPort> m_port;
    QString m_name;
};

}  // namespace

std::unique_ptr<SerialPort> CreateQtSerialPort()
{
    return std::make_unique<QtSerialPort>();
}
