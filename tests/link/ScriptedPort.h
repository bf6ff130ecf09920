#pragma once
// A serial port whose far side is a script: every write is answered by the
// responder with the chunks of bytes the detector would send, each chunk
// handed out by one read. It records what was written and when, and can raise
// port errors on demand. Waiting for bytes never blocks: when nothing is
// pending the wait reports its deadline as passed, so time-outs cost nothing.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <deque>
#include <functional>
#include <vector>

#include <QByteArray>

#include "SerialPort.h"

class ScriptedPort : public SerialPort {
public:
    using Chunks = std::vector<QByteArray>;
    std::function<Chunks(const QByteArray& written)> responder;

    std::vector<QByteArray> writes;
    std::vector<SteadyClock::time_point> writeTimes;
    std::vector<QString> opened;
    int purges = 0;
    int closes = 0;
    bool failWrites = false;
    bool failReads = false;
    bool failOpen = false;
    // The chunks a write produces are on their way: each wait of the link for
    // bytes brings the next one, and a purge does not reach those still on
    // their way, as with a reply the line still carries.
    bool repliesInFlight = false;

    void open(const QString& deviceName, const LineSettings&) override
    {
        if (failOpen)
            throw PortError(ErrorKind::Busy, 5, QStringLiteral("Access is denied."), deviceName);
        m_open = true;
        m_name = deviceName;
        opened.push_back(deviceName);
    }
    void close() override
    {
        if (m_open)
            ++closes;
        m_open = false;
    }
    bool isOpen() const override { return m_open; }
    void purgeInput() override
    {
        ++purges;
        m_pending.clear();
    }
    int write(const std::uint8_t* data, int count) override
    {
        if (failWrites)
            throw PortError(ErrorKind::Other, 5, QStringLiteral("write failed"), m_name);
        const QByteArray bytes(reinterpret_cast<const char*>(data), count);
        writes.push_back(bytes);
        writeTimes.push_back(SteadyClock::now());
        if (responder)
            for (const QByteArray& chunk : responder(bytes))
                if (!chunk.isEmpty())
                    (repliesInFlight ? m_inFlight : m_pending).push_back(chunk);
        return count;
    }
    int read(std::uint8_t* buffer, int max) override
    {
        if (failReads)
            throw PortError(ErrorKind::Other, 5, QStringLiteral("read failed"), m_name);
        if (m_pending.empty() || max <= 0)
            return 0;
        QByteArray& front = m_pending.front();
        const int n = std::min<int>(max, static_cast<int>(front.size()));
        std::memcpy(buffer, front.constData(), static_cast<size_t>(n));
        front.remove(0, n);
        if (front.isEmpty())
            m_pending.pop_front();
        return n;
    }
    bool waitReadable(SteadyClock::time_point) override
    {
        if (!m_inFlight.empty()) {
            m_pending.push_back(m_inFlight.front());
            m_inFlight.pop_front();
        }
        return !m_pending.empty();
    }
    QString deviceName() const override { return m_name; }

    // The frames written, as hexadecimal text ("5F 00 2D").
    std::vector<std::string> writtenHex() const
    {
        std::vector<std::string> out;
        for (const QByteArray& w : writes)
            out.push_back(w.toHex(' ').toUpper().toStdString());
        return out;
    }

private:
    bool m_open = false;
    QString m_name;
    std::deque<QByteArray> m_pending;
    std::deque<QByteArray> m_inFlight;
};

inline QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text));
}
