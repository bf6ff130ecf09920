#include "SerialPort.h"

#include <QByteArray>

#include "LinkPlatform.h"

bool SerialPort::waitForBytes(int /*count*/, SteadyClock::time_point deadline)
{
    return waitReadable(deadline);
}

std::unique_ptr<SerialPort> CreateSystemSerialPort()
{
    // LUMARO_SERIAL_BACKEND=qt selects the QSerialPort implementation where a
    // native one exists (for comparing the two on the same machine).
    const QByteArray backend = qgetenv("LUMARO_SERIAL_BACKEND").trimmed().toLower();
    if (backend != "qt") {
        if (auto native = LinkPlatform::CreateNativeSerialPort())
            return native;
    }
    return CreateQtSerialPort();
}
