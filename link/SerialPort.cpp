#include "SerialPort.h"

#include <QByteArray>

#include "InProcessPorts.h"
#include "LinkPlatform.h"

bool SerialPort::waitForBytes(int /*count*/, SteadyClock::time_point deadline)
{
    return waitReadable(deadline);
}

namespace {

// The system's port, except for a device served in this process: that one is
// opened through the port its server registered, and every call goes there
// until the next open.
class SystemPort final : public SerialPort {
public:
    explicit SystemPort(std::unique_ptr<SerialPort> device) : m_device(std::move(device)), m_active(m_device.get()) {}

    void open(const QString& deviceName, const LineSettings& settings) override
    {
        if (m_active->isOpen())
            m_active->close();
        m_inProcess = CreateInProcessPort(deviceName);
        m_active = m_inProcess ? m_inProcess.get() : m_device.get();
        m_active->open(deviceName, settings);
    }
    void close() override { m_active->close(); }
    bool isOpen() const override { return m_active->isOpen(); }
    void purgeInput() override { m_active->purgeInput(); }
    int write(const std::uint8_t* data, int count) override { return m_active->write(data, count); }
    int read(std::uint8_t* buffer, int max) override { return m_active->read(buffer, max); }
    bool waitReadable(SteadyClock::time_point deadline) override { return m_active->waitReadable(deadline); }
    bool waitForBytes(int count, SteadyClock::time_point deadline) override
    {
        return m_active->waitForBytes(count, deadline);
    }
    QString deviceName() const override { return m_active->deviceName(); }

private:
    std::unique_ptr<SerialPort> m_device;
    std::unique_ptr<SerialPort> m_inProcess;
    SerialPort* m_active;
};

}  // namespace

std::unique_ptr<SerialPort> CreateSystemSerialPort()
{
    // LUMARO_SERIAL_BACKEND=qt selects the QSerialPort implementation where a
    // native one exists (for comparing the two on the same machine).
    const QByteArray backend = qgetenv("LUMARO_SERIAL_BACKEND").trimmed().toLower();
    std::unique_ptr<SerialPort> device;
    if (backend != "qt")
        device = LinkPlatform::CreateNativeSerialPort();
    if (!device)
        device = CreateQtSerialPort();
    return std::make_unique<SystemPort>(std::move(device));
}
