// Wire forms, refusals and retry timing of the device commands, over a
// scripted port (the same commands against the simulated detector are in
// pty_link_test.cpp).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "SGDComms.h"
#include "ScriptedPort.h"

namespace {

using namespace std::chrono;

// The check is computed over the bytes present so far and appended as one byte, so the frame must
// be complete before the call.
QByteArray WithCheck(QByteArray frame)
{
    frame += char(FrameCheck(reinterpret_cast<const std::uint8_t*>(frame.constData()), int(frame.size())));
    return frame;
}

// A block reply for block k: data byte i is (k * 16 + i) mod 256.
QByteArray Block(int k, std::uint8_t echo = 0x81)
{
    // The default echo 0x81 answers command 0x80. Tests pass another echo to get a reply whose
    // check is right and whose echo alone is wrong.
    QByteArray r(2, 0);
    r[0] = char(echo);
    r[1] = char(k);
    for (int i = 0; i < 128; ++i)
        r += char((k * 16 + i) & 0xFF);
    // The reply is 131 bytes long: echo, block number, 128 data bytes and the check. Block 1
    // starts with 16 where block 0 starts with 0, so mixed-up blocks are noticed.
    return WithCheck(r);
}

// Acknowledges every status command and serves blocks; a test may answer
// chosen frames otherwise through `fault`, which returns true when it did.
struct Detector {
    // Points into the port that link owns. It must stay declared before link: members are
    // initialised in declaration order, and the pointer has to be read before the unique_ptr is
    // moved away.
    ScriptedPort* port;
    TComSGD link;
    std::function<bool(const QByteArray&, ScriptedPort::Chunks&)> fault;

    Detector() : Detector(std::make_unique<ScriptedPort>()) {}
    explicit Detector(std::unique_ptr<ScriptedPort> p) : port(p.get()), link(std::move(p))
    {
        // Opening the port here lets the commands run without a Connect and its search.
        port->open(QStringLiteral("scripted"), LineSettings{});
        // The responder holds this, so it is bound to the Detector at its present address.
        port->responder = [this](const QByteArray& w) -> ScriptedPort::Chunks {
            ScriptedPort::Chunks out;
            // A fault that returns true and leaves out empty makes the detector silent for that
            // frame.
            if (fault && fault(w, out))
                return out;
            if (std::uint8_t(w[0]) == 0x80)
                return {Block(std::uint8_t(w[1]))};
            return {Hex("EAB5")};
        };
    }
};

TEST(Commands, SetPowerModeAcceptsOnlyItsCodes)
{
    // A fresh Detector for each code keeps the count of frames to that code alone. Five codes
    // pass, 20 and 26 to 29; the others return 177 with nothing sent.
    for (int code = 0; code < 256; ++code) {
        Detector d;
        const bool accepted = code == 20 || (code >= 26 && code <= 29);
        EXPECT_EQ(d.link.SetPowerMode(std::uint8_t(code)), accepted ? 0 : 177) << code;
        ASSERT_EQ(d.port->writes.size(), accepted ? 1u : 0u) << code;
        if (accepted) {
            // The code itself is the command byte, followed by a zero and the check.
            EXPECT_EQ(d.port->writes[0], WithCheck(QByteArray(1, char(code)) + '\0'));
        }
    }
}

TEST(Commands, PlainCommandsOnTheWire)
{
    Detector d;
    EXPECT_EQ(d.link.CommitLogo(), 0);
    EXPECT_EQ(d.link.ResetLogs(1), 0);
    EXPECT_EQ(d.link.TestOutput(4), 0);
    EXPECT_EQ(d.link.BeginFirmwareUpgrade(), 0);
    EXPECT_EQ(d.link.EndFirmwareUpgrade(), 0);
    EXPECT_EQ(d.link.RunCalibrationStep(0x42), 0);
    // Six calls make seven frames, because the calibration step first sends 50 00 and then its own
    // code, 42 00.
    EXPECT_EQ(d.port->writtenHex(), (std::vector<std::string>{"A1 00 63", "60 01 23", "30 04 D6", "10 00 F2", "11 00 F3",
                                                              "50 00 32", "42 00 40"}));
}

TEST(Commands, WriteLogoPadsTo16Bytes)
{
    Detector d;
    EXPECT_EQ(d.link.WriteLogo("ABC"), 0);
    ASSERT_EQ(d.port->writes.size(), 2u);
    EXPECT_EQ(d.port->writes[0], Hex("720010"));
    // Three characters and 13 zeros fill the 16 bytes; the check follows as the 17th.
    EXPECT_EQ(d.port->writes[1], WithCheck(QByteArray("ABC") + QByteArray(13, '\0')));

    Detector longer;
    // A text of 20 characters is cut to its first 16 and not refused, so G to J are lost.
    EXPECT_EQ(longer.link.WriteLogo("0123456789ABCDEFGHIJ"), 0);
    EXPECT_EQ(longer.port->writes[1], WithCheck("0123456789ABCDEF"));
}

TEST(Commands, WritePageSendsSelectAnnounceAndLeadingBytes)
{
    WirePage image{};
    // Byte i holds i + 1, so a shifted or wrongly started copy would change the expected frame.
    for (int i = 0; i < 128; ++i)
        image[i] = std::uint8_t(i + 1);
    Detector d;
    EXPECT_EQ(d.link.WriteSettingsPage(image, 8), 0);
    // The select frame is written out with its check. The second byte of 90 08 is the number of
    // data bytes, and the data frame carries the first 8 bytes of the image after 91 00.
    EXPECT_EQ(d.port->writes,
              (std::vector<QByteArray>{Hex("5F002D"), WithCheck(Hex("9008")), WithCheck(Hex("91000102030405060708"))}));

    Detector sensor;
    EXPECT_EQ(sensor.link.WriteSensorPage(image, 22), 0);
    ASSERT_EQ(sensor.port->writes.size(), 3u);
    EXPECT_EQ(sensor.port->writes[0], Hex("500032"));
    // The three extra bytes are 0x91, the zero after it and the check, 25 bytes in all.
    EXPECT_EQ(sensor.port->writes[2].size(), 22 + 3);

    // A NAK of the announcement ends the write there.
    Detector nak;
    nak.fault = [](const QByteArray& w, ScriptedPort::Chunks& out) {
        if (std::uint8_t(w[0]) != 0x90)
            return false;
        out = {Hex("EBB6")};
        return true;
    };
    // The select frame is acknowledged and the announcement refused, so two frames went out and
    // the data frame did not.
    EXPECT_EQ(nak.link.WriteSettingsPage(image, 8), 176);
    EXPECT_EQ(nak.port->writes.size(), 2u);

    // More than a page is refused unsent.
    Detector big;
    EXPECT_EQ(big.link.WriteSettingsPage(image, 129), 177);
    EXPECT_TRUE(big.port->writes.empty());
}

TEST(Commands, ReadLogBlocksAndLength)
{
    struct Case {
        std::uint8_t kind;
        std::int32_t size;
        LinkResult result;
        std::vector<std::string> wire;
        std::int32_t length;
    };
    // Sizes round up to whole blocks: 200 bytes take two blocks, and Length becomes 256. Size 0
    // sends the select frame alone and leaves Length as it was, as does the refused 1025, which
    // sends nothing.
    const Case cases[] = {
        {0x61, 0, 0, {"61 00 23"}, -1},
        // Every block is read twice, the second reply compared with the first.
        {0x62, 200, 0, {"62 00 20", "80 00 82", "80 00 82", "80 01 83", "80 01 83"}, 256},
        {0x61, 384, 0, {"61 00 23", "80 00 82", "80 00 82", "80 01 83", "80 01 83", "80 02 84", "80 02 84"}, 384},
        {0x62, 1025, 177, {}, -1},
    };
    for (const Case& c : cases) {
        Detector d;
        LogImage image;
        // A length no read produces, so an untouched field can be told from one set to 0.
        image.Length = -1;
        EXPECT_EQ(d.link.ReadLog(c.kind, image, c.size), c.result) << c.size;
        EXPECT_EQ(d.port->writtenHex(), c.wire) << c.size;
        EXPECT_EQ(image.Length, c.length) << c.size;
        if (c.length > 0) {
            // Block 1 belongs at offset 128 of the image. Taking 128 bytes from position 2 strips
            // the echo, the block number and the check from the reply.
            EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(image.Data) + 128, 128), Block(1).mid(2, 128));
        }
    }
}

TEST(Commands, ReadLogWrongEchoStopsWithBlocksSoFar)
{
    Detector d;
    d.fault = [](const QByteArray& w, ScriptedPort::Chunks& out) {
        if (std::uint8_t(w[0]) != 0x80 || w[1] != 1)
            return false;
        out = {Block(1, 0x80)};
        return true;
    };
    LogImage image;
    // The 896 bytes asked for are seven blocks. Block 0 is complete, so Length reports its 128
    // bytes although the call fails, and block 1 is not asked for again.
    EXPECT_EQ(d.link.ReadLog(0x62, image, 896), 177);
    EXPECT_EQ(image.Length, 128);
    EXPECT_EQ(d.port->writes.size(), 4u);  // select, block 0 twice, block 1
}

TEST(Commands, ReadLogRefusalWaitsOneSecond)
{
    Detector refused;
    LogImage image;
    auto t0 = SteadyClock::now();
    // Kind 0x63 is refused before anything is sent, while the same size passes with 0x61. The
    // scripted port never blocks, so the second measured is the command's own pause.
    EXPECT_EQ(refused.link.ReadLog(0x63, image, 384), 177);
    EXPECT_GE(SteadyClock::now() - t0, milliseconds(1000));
    EXPECT_TRUE(refused.port->writes.empty());

    Detector nak;
    nak.fault = [](const QByteArray&, ScriptedPort::Chunks& out) {
        out = {Hex("EBB6")};
        return true;
    };
    t0 = SteadyClock::now();
    EXPECT_EQ(nak.link.ReadLog(0x61, image, 384), 176);
    EXPECT_GE(SteadyClock::now() - t0, milliseconds(1000));
    EXPECT_EQ(nak.port->writes.size(), 1u);
}

TEST(Commands, FirmwareBlockRetriesWithPauseBetweenTries)
{
    std::uint8_t data[128];
    for (int i = 0; i < 128; ++i)
        data[i] = std::uint8_t(255 - i);
    // The first data frame is refused; the second try goes through.
    Detector d;
    int dataFrames = 0;
    d.fault = [&](const QByteArray& w, ScriptedPort::Chunks& out) {
        // The counter moves only on data frames, because the first test short-circuits. The first
        // data frame sees 0 and is refused; the next sees 1 and gets the normal acknowledgement.
        if (std::uint8_t(w[0]) != 0x91 || dataFrames++ > 0)
            return false;
        out = {Hex("EBB6")};
        return true;
    };
    EXPECT_EQ(d.link.WriteFirmwareBlock(7, data), 0);
    const auto done = SteadyClock::now();
    // A retry repeats the announcement as well as the data, so two tries make four frames.
    ASSERT_EQ(d.port->writes.size(), 4u);
    EXPECT_EQ(d.port->writes[0], WithCheck(Hex("9080")));
    // The second byte is the block number, 7, and the announced 0x80 is the 128 data bytes.
    EXPECT_EQ(d.port->writes[1], WithCheck(Hex("9107") + QByteArray(reinterpret_cast<const char*>(data), 128)));
    EXPECT_EQ(d.port->writes[3], d.port->writes[1]);
    EXPECT_GE(d.port->writeTimes[2] - d.port->writeTimes[1], milliseconds(100));
    EXPECT_LT(done - d.port->writeTimes[3], milliseconds(50));  // no pause after the success

    // Three failed tries: three pauses, the last result returned.
    Detector silent;
    // Returning true without a chunk leaves the announcement unanswered, which ends each try with
    // 162 before its data frame.
    silent.fault = [](const QByteArray& w, ScriptedPort::Chunks&) { return std::uint8_t(w[0]) == 0x90; };
    const auto t0 = SteadyClock::now();
    EXPECT_EQ(silent.link.WriteFirmwareBlock(0, data), 162);
    // The pause of 100 ms also follows the last failed try, hence 300 ms and not 200.
    EXPECT_GE(SteadyClock::now() - t0, milliseconds(300));
    EXPECT_EQ(silent.port->writtenHex(), (std::vector<std::string>(3, "90 80 F2")));
}

QByteArray DumpLine(int k)
{
    QByteArray line = QByteArray::number(128 * k) + ',';
    const QByteArray block = Block(k).mid(2, 128);
    for (char c : block)
        line += QByteArray::number(std::uint8_t(c)) + ',';
    return line + "\r\n";
}

TEST(Commands, DumpEepromWritesSixteenLines)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("dump.csv"));
    Detector d;
    // Block 3 needs two tries.
    int block3 = 0;
    d.fault = [&](const QByteArray& w, ScriptedPort::Chunks&) {
        // The first two requests for block 3 get no answer; later ones fall through to the normal
        // block reply.
        return std::uint8_t(w[0]) == 0x80 && w[1] == 3 && block3++ < 2;
    };
    EXPECT_EQ(d.link.DumpEeprom(name), 0);
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    QByteArray expected;
    for (int k = 0; k < 16; ++k)
        expected += DumpLine(k);
    EXPECT_EQ(content, expected);
    EXPECT_TRUE(content.startsWith("0,0,1,2,"));
    EXPECT_EQ(d.port->writes[0], Hex("B00052"));
    // One select frame, 16 blocks read twice and the two unanswered requests make 35 frames.
    EXPECT_EQ(d.port->writes.size(), 1u + 2u * 16u + 2u);
}

TEST(Commands, FailedDumpKeepsTheEarlierFile)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("dump.csv"));
    {
        // The scope closes the file, so its content is on disk before the dump starts.
        QFile earlier(name);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier dump\r\n");
    }
    Detector d;
    int tries = 0;
    d.fault = [&](const QByteArray& w, ScriptedPort::Chunks& out) {
        if (std::uint8_t(w[0]) != 0x80 || w[1] != 5)
            return false;
        // The port drops empty chunks, so the first two tries meet silence. The third gets a wrong
        // echo, and its 177 is what the dump returns.
        out = {++tries == 3 ? Block(5, 0x80) : QByteArray()};  // third try: wrong echo
        return true;
    };
    EXPECT_EQ(d.link.DumpEeprom(name), 177);
    EXPECT_EQ(tries, 3);
    // Blocks 0 to 4 are read twice each and block 5 is asked for three times, 14 frames with the
    // select.
    EXPECT_EQ(d.port->writes.size(), 1u + 2u * 5u + 3u);
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("earlier dump\r\n"));
    // The failed dump leaves no partial or temporary file beside the earlier one.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("dump.csv")});
}

TEST(Commands, DumpEepromToUncreatableFileRaisesBeforeSending)
{
    QTemporaryDir dir;
    Detector d;
    try {
        // The directory named missing does not exist, so the file cannot be created. No frame may
        // go out before that is known.
        d.link.DumpEeprom(dir.filePath(QStringLiteral("missing/dump.csv")));
        FAIL() << "no FileError";
    } catch (const FileError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::NotFound);
        EXPECT_EQ(e.where(), dir.filePath(QStringLiteral("missing/dump.csv")));
    }
    EXPECT_TRUE(d.port->writes.empty());
}

TEST(Commands, RecordsAreWrittenOnlyOnSuccess)
{
    Detector d;
    d.fault = [](const QByteArray& w, ScriptedPort::Chunks& out) {
        if (std::uint8_t(w[0]) == 0xA0)
            out = {WithCheck(Hex("A001021700") + QByteArray(4, '\x10') + QByteArray("SN12345678"))};
        else if (std::uint8_t(w[0]) == 0x22)
            out = {WithCheck(Hex("229CFF0500" "0104"))};
        else
            return false;
        return true;
    };
    DeviceInfo info{};
    EXPECT_EQ(d.link.ReadDeviceInfo(info), 0);
    EXPECT_EQ(info.ModelCode, 1);
    EXPECT_EQ(info.FirmwareVersion, 0x17);
    EXPECT_EQ(info.LifeCounter, 0x10101010u);
    EXPECT_EQ(QByteArray(info.SerialNumber, 10), QByteArray("SN12345678"));
    SensorValue value{};
    // The command byte is 0x20 plus the channel, so channel 2 sends 0x22, the byte the fault above
    // answers.
    EXPECT_EQ(d.link.ReadSensorValue(value, 2), 0);
    // Values come low byte first and signed: 9C FF is 0xFF9C, which is -100.
    EXPECT_EQ(value.Value, -100);
    EXPECT_EQ(value.Peak, 5);
    EXPECT_EQ(value.Status, 1);
    EXPECT_EQ(value.Alarms, 4);

    Detector nak;
    nak.fault = [](const QByteArray&, ScriptedPort::Chunks& out) {
        out = {Hex("EBB6")};
        return true;
    };
    DeviceInfo untouched{};
    // A marker value: a failed read must leave the caller's record as it was.
    untouched.ModelCode = 9;
    EXPECT_EQ(nak.link.ReadDeviceInfo(untouched), 162);  // a status pair is no 20-byte reply
    EXPECT_EQ(untouched.ModelCode, 9);
    SettingsPage page{};
    page.Options = 9;
    EXPECT_EQ(nak.link.ReadSettingsPage(page), 176);
    EXPECT_EQ(page.Options, 9);
    // Channel 16 would be the output-test command: refused unsent.
    const auto before = nak.port->writes.size();
    // 0x20 plus 16 is 0x30, the byte TestOutput sends.
    EXPECT_EQ(nak.link.ReadSensorValue(value, 16), 177);
    EXPECT_EQ(nak.port->writes.size(), before);
}

}  // namespace
