// Building the simulated detector's replies.
#include "SimFrames.h"

#include "GlobalUtils.h"

// Builds reply bytes that end in a check byte computed over the bytes before it; setByte
// recomputes that byte after a change.
SimReply SimReply::status(std::uint8_t code)
{
    SimReply r;
    r.bytes.append(char(code));
    r.bytes.append(char(FrameCheck(&code, 1)));
    return r;
}

SimReply SimReply::data(std::uint8_t echo, const QByteArray& body)
{
    SimReply r;
    r.isData = true;
    r.bytes.append(char(echo));
    r.bytes.append(body);
    r.bytes.append(char(FrameCheck(reinterpret_cast<const std::uint8_t*>(r.bytes.constData()),
                                   int(r.bytes.size()))));
    return r;
}

void SimReply::setByte(int index, std::uint8_t value)
{
    // The last index holds the check byte and is refused, as is index 0 of an empty reply.
    if (index < 0 || index >= bytes.size() - 1)
        return;
    bytes[index] = char(value);
    const int n = int(bytes.size()) - 1;
    bytes[n] = char(FrameCheck(reinterpret_cast<const std::uint8_t*>(bytes.constData()), n));
}
