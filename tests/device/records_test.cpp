// Records, page codecs, defaults, frame check and firmware CRC.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "GlobalUtils.h"

namespace {

// A run of width bytes whose order is reversed between wire and memory. Offsets count from the
// start of a 128-byte page.
struct BeField {
    int offset;
    int width;
};

// Big-endian fields of each page, by offset and width.
const std::vector<BeField> kSettingsBe = {{16, 2}, {18, 2}, {40, 4}, {44, 4}, {48, 4},
                                          {52, 4}, {56, 2}, {58, 2}, {60, 2}, {62, 2}};
// Offsets restart at 0 for this page, so {20, 2} here is SpanGas, which sits at 128 + 20 in the
// two-page image further down.
const std::vector<BeField> kSensorBe = {{0, 2},  {2, 2},  {4, 4},  {8, 2},  {20, 2}, {22, 2}, {24, 2},
                                        {26, 2}, {60, 2}, {62, 2}, {64, 2}, {66, 2}, {68, 4}, {72, 4},
                                        {76, 4}, {80, 4}, {84, 4}, {88, 2}, {90, 2}};

// Where the in-memory byte at offset i comes from in the wire form.
int WireSourceOf(const std::vector<BeField>& fields, int i)
{
    // For field {4, 4} and i = 5 this gives 4 + 4 - 1 - 1 = 6, and for i = 6 it gives 5: the
    // mapping is its own inverse, so it holds for encoding as well as decoding.
    for (const BeField& f : fields)
        if (i >= f.offset && i < f.offset + f.width)
            return f.offset + f.width - 1 - (i - f.offset);
    return i;
}

WirePage RandomWire(std::mt19937& rng)
{
    // Each byte keeps the low 8 bits of one draw. The generator comes in by reference, so
    // successive calls give different pages, while a fixed seed repeats the same run.
    WirePage w;
    for (auto& b : w)
        b = static_cast<std::uint8_t>(rng());
    return w;
}

// The pointer looks into the record itself, so the record must outlive it; do not pass a temporary
// whose bytes are read later.
template <typename T>
const std::uint8_t* BytesOf(const T& record)
{
    return reinterpret_cast<const std::uint8_t*>(&record);
}

// Starts at the highest byte and shifts down to p[0], so the bytes 08 0C give 0x0C08 = 3080. Width
// may be at most 4, or the upper bytes are shifted out.
std::uint32_t ReadLe(const std::uint8_t* p, int width)
{
    std::uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

} // namespace

TEST(FrameCheck, ListedValues)
{
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::uint8_t check;
    };
    // The rows of three or more bytes fit one rule: XOR all bytes, rotate right by an amount the
    // count picks, XOR 0x69. For 1 to 5 the XOR is 1, rotated by 1 it is 0x80, and 0x80 XOR 0x69
    // is 0xE9. Shorter frames do not fit it: a lone 0x00 gives 0x07, not 0x69.
    const Case cases[] = {
        {{0xE2}, 0x95},
        {{0xEA}, 0xB5},
        {{0xEB}, 0xB6},
        {{0x00}, 0x07},
        {{0xEC}, 0xC3},
        {{0x5F, 0x00}, 0x2D},
        {{0x50, 0x00}, 0x32},
        {{0x80, 0x00}, 0x82},
        {{0xA0, 0x00}, 0x62},
        {{0xE3, 0x00}, 0xA1},
        {{0x01, 0x02, 0x03}, 0x69},
        {{0x01, 0x02, 0x03, 0x04}, 0x49},
        {{0x01, 0x02, 0x03, 0x04, 0x05}, 0xE9},
        {{0x01, 0x02, 0x03, 0x04, 0x05, 0x06}, 0xA8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(FrameCheck(c.bytes.data(), static_cast<int>(c.bytes.size())), c.check);
    }
}

TEST(FrameCheck, CountsOnlyTheGivenBytes)
{
    // Only the first count bytes take part, and the count picks the rule.
    const std::uint8_t frame[] = {0x5F, 0x00, 0xFF, 0xFF};
    EXPECT_EQ(FrameCheck(frame, 2), 0x2D);
    const std::uint8_t eight[] = {1, 2, 3, 4, 5, 6, 7, 8};
    // XOR of 1..8 is 8; count 8 rotates right by 5: 0x40, then XOR 0x69.
    EXPECT_EQ(FrameCheck(eight, 8), 0x40 ^ 0x69);
    // Count 7 rotates by 3: XOR of 1..7 is 0, so the check is 0x69.
    EXPECT_EQ(FrameCheck(eight, 7), 0x69);
}

TEST(PageCodec, ListedWireValues)
{
    WirePage settingsWire{};
    // Most significant byte first: 0x03C26700 is 63072000. Likewise 0x0C08 below is 3080.
    const std::uint8_t life[] = {0x03, 0xC2, 0x67, 0x00};
    std::memcpy(settingsWire.data() + 40, life, 4);
    settingsWire[16] = 0x0C;
    settingsWire[17] = 0x08;
    const SettingsPage s = SettingsPageFromWire(settingsWire);
    EXPECT_EQ(s.LifeRemaining, 63072000u);
    EXPECT_EQ(s.Reserved16, 3080u);

    WirePage sensorWire{};
    // Four equal bytes read the same in either order, so this field tests the value and its
    // unsigned type, not the byte order.
    std::memset(sensorWire.data() + 68, 0xFF, 4);
    // 0xFF9C is 65436 unsigned; as a signed 16-bit value it is 65436 - 65536 = -100.
    sensorWire[20] = 0xFF;
    sensorWire[21] = 0x9C;
    const std::uint8_t cal[] = {0x01, 0x02, 0x03, 0x04};
    std::memcpy(sensorWire.data() + 4, cal, 4);
    const SensorPage p = SensorPageFromWire(sensorWire);
    EXPECT_EQ(p.LastCalStamp, 0xFFFFFFFFu);
    // The comparison must stay unsigned: as a signed number 0xFFFFFFFF would be -1 and fall below
    // both limits.
    EXPECT_FALSE(p.LastCalStamp < StampLimit(0));
    EXPECT_FALSE(p.LastCalStamp < StampLimit(kModelFlagOnOff));
    EXPECT_EQ(p.SpanGas, -100);
    EXPECT_EQ(p.CalInterval, 0x01020304u);
}

TEST(PageCodec, EveryByteLandsWhereTheLayoutSays)
{
    // Bytes outside the big-endian fields pass unchanged; inside them the
    // order is reversed. Checked over every offset of both pages.
    std::mt19937 rng(7);
    // A wrongly placed byte can match by chance in one random page; further rounds make that
    // unlikely to go unnoticed.
    for (int round = 0; round < 4; ++round) {
        const WirePage wire = RandomWire(rng);
        const SettingsPage s = SettingsPageFromWire(wire);
        const SensorPage p = SensorPageFromWire(wire);
        for (int i = 0; i < 128; ++i) {
            SCOPED_TRACE(i);
            // Byte 16 in memory, for instance, must come from wire byte 17, and byte 17 from 16.
            // This relies on a little-endian host and on records without padding.
            EXPECT_EQ(BytesOf(s)[i], wire[WireSourceOf(kSettingsBe, i)]);
            EXPECT_EQ(BytesOf(p)[i], wire[WireSourceOf(kSensorBe, i)]);
        }
    }
}

TEST(PageCodec, DecodersTakeTheDataBytesOfABlockReply)
{
    std::mt19937 rng(11);
    const WirePage wire = RandomWire(rng);
    // Two leading bytes, 128 data bytes and one trailing byte. The decoders get no length, so the
    // caller must supply a buffer that reaches through the data.
    std::uint8_t reply[131];
    reply[0] = 0x81;
    reply[1] = 0x5A;
    std::memcpy(reply + 2, wire.data(), 128);
    reply[130] = 0xC4;

    const SettingsPage s = DecodeSettingsPage(reply);
    const SettingsPage sExpected = SettingsPageFromWire(wire);
    EXPECT_EQ(std::memcmp(&s, &sExpected, 128), 0);
    const SensorPage p = DecodeSensorPage(reply);
    const SensorPage pExpected = SensorPageFromWire(wire);
    EXPECT_EQ(std::memcmp(&p, &pExpected, 128), 0);
}

TEST(PageCodec, RoundTripsRandomPages)
{
    std::mt19937 rng(2024);
    for (int round = 0; round < 200; ++round) {
        const WirePage a = RandomWire(rng);
        // The random bytes are copied in as a ready in-memory record, without conversion, so every
        // field takes arbitrary values, reserved ones included.
        SettingsPage s;
        std::memcpy(&s, a.data(), 128);
        SensorPage p;
        std::memcpy(&p, a.data(), 128);

        const SettingsPage s2 = SettingsPageFromWire(EncodeSettingsPage(s));
        const SensorPage p2 = SensorPageFromWire(EncodeSensorPage(p));
        ASSERT_EQ(std::memcmp(&s, &s2, 128), 0) << "round " << round;
        ASSERT_EQ(std::memcmp(&p, &p2, 128), 0) << "round " << round;
        // The opposite direction to the two checks above; together they show that encoder and
        // decoder undo each other. A field left unswapped in both would still pass here, which is
        // why the layout test compares against the offset tables.
        ASSERT_EQ(EncodeSettingsPage(SettingsPageFromWire(a)), a) << "round " << round;
        ASSERT_EQ(EncodeSensorPage(SensorPageFromWire(a)), a) << "round " << round;
    }
}

TEST(DefaultPageImage, HoldsTheTableDefaults)
{
    const PageImage image = DefaultPageImage();
    const std::uint8_t* bytes = BytesOf(image);

    struct Field {
        const char* name;
        int offset;  // within the 256-byte image
        int width;
        std::uint32_t value;  // in-memory (little-endian) value
    };
    const Field fields[] = {
        {"Options", 0, 1, 1},
        {"SelfTestInterval", 7, 1, 20},
        {"Settings16", 16, 2, 3080},
        {"Settings18", 18, 2, 2861},
        {"ModelFlags", 20, 1, 0},
        {"HardwareVersion", 31, 1, 0},
        {"LifeRemaining", 40, 4, 63072000u},
        {"AlarmTime", 44, 4, 0},
        {"LastTestStamp", 48, 4, 0xFFFFFFFFu},
        {"TotalAlarmTime", 52, 4, 0},
        {"AlarmCount", 56, 2, 0},
        {"SecondaryCount", 58, 2, 0},
        {"TotalAlarmCount", 60, 2, 0},
        {"FirmwareVersion", 64, 1, 0},
        {"HighAlarm", 128 + 0, 2, 150},
        {"LowAlarm", 128 + 2, 2, 100},
        {"CalInterval", 128 + 4, 4, 0},
        {"BumpInterval", 128 + 8, 2, 0},
        {"SpanGas", 128 + 20, 2, 250},
        {"Base", 128 + 22, 2, 0},
        {"MaxReading", 128 + 24, 2, 1000},
        {"DeadZone", 128 + 26, 2, 15},
        {"SensorCode", 128 + 28, 1, 1},
        {"ZeroCount", 128 + 60, 2, 819},
        {"SpanCount", 128 + 62, 2, 5476},
        {"MinSpanCount", 128 + 64, 2, 1822},
        {"Sensor66", 128 + 66, 2, 7823},
        {"LastCalStamp", 128 + 68, 4, 0xFFFFFFFFu},
        {"Sensor72", 128 + 72, 4, 0},
        {"LastBumpStamp", 128 + 76, 4, 0xFFFFFFFFu},
        {"Sensor80", 128 + 80, 4, 0xFFFFFFFFu},
        {"Sensor84", 128 + 84, 4, 0xFFFFFFFFu},
        {"Tau", 128 + 92, 1, 255},
    };
    // Marks each image byte that has an expected value, so that the loop near the end can demand
    // zero of all the others. A new nonzero default therefore needs a row in the table or a mark
    // of its own.
    std::vector<bool> covered(256, false);
    for (const Field& f : fields) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(ReadLe(bytes + f.offset, f.width), f.value);
        for (int i = 0; i < f.width; ++i)
            covered[f.offset + i] = true;
    }

    // The lengths are given because the text fills its field with no terminating zero to stop at.
    EXPECT_EQ(std::string(image.Settings.UserId, 6), "      ");
    EXPECT_EQ(std::string(image.Settings.SerialNumber, 10), "0000000000");
    // UserId takes bytes 1 to 6 and SerialNumber bytes 21 to 30, between the table's rows for
    // bytes 20 and 31.
    for (int i = 0; i < 6; ++i)
        covered[1 + i] = true;
    for (int i = 0; i < 10; ++i)
        covered[21 + i] = true;
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(image.Sensor.Table1[i], 100) << "Table1[" << i << "]";
        covered[128 + 29 + i] = true;
    }
    // Everything else, the logo text and the second table among it, is zero.
    for (int i = 0; i < 256; ++i) {
        // Bytes 8 to 15, for example, lie between SelfTestInterval and Settings16 and belong to no
        // row, so they must be zero.
        if (!covered[i]) {
            EXPECT_EQ(bytes[i], 0) << "image byte " << i;
        }
    }
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(image.Settings.LogoText[i], 0);
}

TEST(Records, ModelCheckAndStampLimit)
{
    // Only equality counts in these cases: a first number above or below the second gives the same
    // 146, and 7 with 7 matches as well as 1 with 1.
    EXPECT_EQ(CheckModel(1, 1), 0);
    EXPECT_EQ(CheckModel(2, 1), 146);
    EXPECT_EQ(CheckModel(0, 1), 146);
    EXPECT_EQ(CheckModel(7, 7), 0);

    struct Case {
        std::uint8_t flags;
        std::uint32_t limit;
    };
    // Bit 0x40 alone picks the limit: 0xBF has every other bit set and still gets the smaller one,
    // while 0x40 by itself gets the larger.
    const Case cases[] = {
        {0x00, 64368000u}, {0x80, 64368000u}, {0xBF, 64368000u},
        {0x40, 0x7FFFFFF1u}, {0xFF, 0x7FFFFFF1u}, {0xC0, 0x7FFFFFF1u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StampLimit(c.flags), c.limit) << "flags " << int(c.flags);
}

TEST(Crc16, XmodemCheckValueAndIncrementalUse)
{
    const char* check = "123456789";
    const auto* data = reinterpret_cast<const std::uint8_t*>(check);
    EXPECT_EQ(Crc16Xmodem(data, 9), 0x31C3);
    // With no bytes the result is the start value, 0.
    EXPECT_EQ(Crc16Xmodem(data, 0), 0);

    // Starting from 0 and feeding single bytes must equal the one-call result, so a caller can
    // carry the value across blocks with no closing step.
    std::uint16_t crc = 0;
    for (int i = 0; i < 9; ++i)
        crc = Crc16Update(crc, data[i]);
    EXPECT_EQ(crc, 0x31C3);

    // A single set bit: 0x01 gives the polynomial itself.
    const std::uint8_t one = 0x01;
    // The byte enters at bit 8 of the register. Seven shifts bring its set bit to bit 15, and the
    // eighth pushes it out, which XORs 0x1021 into a register that is then zero.
    EXPECT_EQ(Crc16Xmodem(&one, 1), 0x1021);
}
