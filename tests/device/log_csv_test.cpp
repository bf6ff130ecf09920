// Event log, status log and EEPROM dump files built from log images: record
// selection and order, rows, headers, CSV fields from the detector, proposed
// file names.
#include <gtest/gtest.h>

#include <cstring>

#include <QLocale>

#include "EventLog.h"
#include "MessageTable.h"
#include "StatusLog.h"

namespace {

// MessageTable text n reads "Kn", so the header layout shows in the bytes.
class LogCsv : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int n = 1; n <= kMessageCount; ++n)
            SetMessageText(n, QStringLiteral("K%1").arg(n));
    }
    // The table is shared by the whole test program, so the "Kn" texts must not stay behind for
    // other tests.
    void TearDown() override { ClearMessageTable(); }
};

// UTC has no daylight saving, so going back by seconds gives the same clock times on every
// machine.
const QDateTime kNow(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::UTC);
// The life counter at kNow. It runs down, so an older record has a higher stamp: kLife + 59 is 59
// seconds ago.
constexpr std::uint32_t kLife = 52000000;

// Writes one 12-byte event record with the high byte of each number first. The slot must lie
// inside the image, as nothing checks it.
void PutEvent(LogImage& image, int slot, std::uint32_t stamp, std::uint32_t duration, std::uint16_t reading,
              std::uint8_t alarms, std::uint8_t ack)
{
    // Ten slots fit in a block of 128 bytes and leave 8 bytes over. Slot 13 is therefore the
    // fourth of the second block, at 128 + 36 = 164.
    std::uint8_t* r = image.Data + (slot / 10) * 128 + (slot % 10) * 12;
    const std::uint8_t bytes[12] = {std::uint8_t(stamp >> 24), std::uint8_t(stamp >> 16), std::uint8_t(stamp >> 8),
                                    std::uint8_t(stamp), std::uint8_t(duration >> 24), std::uint8_t(duration >> 16),
                                    std::uint8_t(duration >> 8), std::uint8_t(duration), std::uint8_t(reading >> 8),
                                    std::uint8_t(reading), alarms, ack};
    std::memcpy(r, bytes, 12);
}

void PutStatus(LogImage& image, int slot, std::uint32_t stamp, std::uint16_t value, std::uint8_t detail,
               std::uint8_t type)
{
    // Sixteen slots of 8 bytes fill a block exactly, so the offset needs no step for blocks.
    std::uint8_t* r = image.Data + slot * 8;
    const std::uint8_t bytes[8] = {std::uint8_t(stamp >> 24), std::uint8_t(stamp >> 16), std::uint8_t(stamp >> 8),
                                   std::uint8_t(stamp), std::uint8_t(value >> 8), std::uint8_t(value), detail, type};
    std::memcpy(r, bytes, 8);
}

// Erased memory reads as 0xFF, which gives each slot the stamp 0xFFFFFFFF. Selection rejects that
// stamp, so the records found are those a test puts in.
LogImage ErasedLog()
{
    LogImage image;
    std::memset(image.Data, 0xFF, sizeof image.Data);
    return image;
}

// Checks that each line ends in CR LF and returns the lines without it. The empty piece after the
// last LF is dropped, while a blank line would remain, since its CR is still there. It cannot be
// used on a quoted field that holds a line break.
std::vector<QByteArray> Lines(const QByteArray& file)
{
    EXPECT_TRUE(file.endsWith("\r\n"));
    std::vector<QByteArray> lines;
    for (const QByteArray& line : file.split('\n'))
        if (!line.isEmpty()) {
            EXPECT_TRUE(line.endsWith('\r')) << line.constData();
            lines.push_back(line.chopped(1));
        }
    return lines;
}

TEST_F(LogCsv, EventSlotsOutsideTheBoundsOrWithoutDurationAreLeftOut)
{
    struct Case {
        std::uint32_t stamp;
        std::uint32_t duration;
        std::uint8_t modelFlags;
        bool kept;
    };
    // A slot is dropped if its stamp is 0 or erased, if its duration is 0, or if its stamp reaches
    // the bound. The bound itself is excluded: 64367999 is kept and 64368000 is not. The on/off
    // flag raises it to 2147483633.
    const Case cases[] = {
        {0, 10, 0, false},
        {0xFFFFFFFFu, 10, 0, false},
        {kLife + 5, 0, 0, false},
        {64368000u, 10, 0, false},
        {64367999u, 10, 0, true},
        {64368000u, 10, kModelFlagOnOff, true},
        {2147483632u, 10, kModelFlagOnOff, true},
        {2147483633u, 10, kModelFlagOnOff, false},
    };
    for (const Case& c : cases) {
        LogImage image = ErasedLog();
        // Slot 13 lies in the second block, so a reader that ignored the 8 spare bytes would miss
        // it.
        PutEvent(image, 13, c.stamp, c.duration, 100, 0x04, 0);
        const auto records = SelectEventRecords(image, StampLimit(c.modelFlags));
        EXPECT_EQ(records.size(), c.kept ? 1u : 0u) << c.stamp << " " << c.duration;
    }
    // Block bytes 120-127 hold no slot.
    LogImage image = ErasedLog();
    PutEvent(image, 0, 0, 0, 0, 0, 0);
    // Read as an eleventh slot, these bytes would give stamp 9 and duration 9, which both pass the
    // checks. Slot 0 is zeroed above, so nothing else can be selected.
    std::memset(image.Data + 120, 0, 8);
    image.Data[123] = 9;
    image.Data[127] = 9;
    EXPECT_TRUE(SelectEventRecords(image, StampLimit(0)).empty());
}

TEST_F(LogCsv, RecordsComeOutOldestFirstInTheExchangeOrder)
{
    // Stamps 5, 9, 5, 9 in slots 0 to 3 come out as slots 1, 3, 2, 0; a
    // stable sort would give 1, 3, 0, 2.
    LogImage image = ErasedLog();
    // The order follows from comparing each place with all later ones and swapping when the later
    // stamp is higher. Place 0 swaps with 1, giving slots 1, 0, 2, 3; place 1 then swaps with 3,
    // giving 1, 3, 2, 0. Equal stamps are not swapped.
    const std::uint32_t stamps[] = {kLife + 5, kLife + 9, kLife + 5, kLife + 9};
    // The duration carries the slot number plus 10, which tells records with equal stamps apart
    // and keeps slot 0 from having no duration.
    for (int slot = 0; slot < 4; ++slot)
        PutEvent(image, slot, stamps[slot], 10 + slot, 0, 0, 0);
    std::vector<std::uint32_t> durations;
    for (const EventRecord& e : SelectEventRecords(image, StampLimit(0)))
        durations.push_back(e.Duration);
    EXPECT_EQ(durations, (std::vector<std::uint32_t>{11, 13, 12, 10}));

    LogImage status = ErasedLog();
    for (int slot = 0; slot < 4; ++slot)
        PutStatus(status, 20 + slot, stamps[slot], std::uint16_t(slot), 0, 2);
    std::vector<int> values;
    for (const StatusRecord& s : SelectStatusRecords(status, StampLimit(0)))
        values.push_back(s.Value);
    EXPECT_EQ(values, (std::vector<int>{1, 3, 2, 0}));
}

TEST_F(LogCsv, EventRows)
{
    struct Case {
        std::uint32_t age;
        std::uint32_t duration;
        std::uint16_t reading;
        std::uint8_t alarms;
        std::uint8_t ack;
        const char* row;
    };
    // The reading is a signed number of tenths: 0xFFFB is -5 and prints as -0.5, while 0x7FFF
    // stands for overload. Alarm bit 0x04 gives LOW and 0x08 gives HIGH; 0xF3 has neither, so its
    // other bits print nothing. Any acknowledge value but 0 is YES, and a duration of 0x80000000
    // prints as zero.
    const Case cases[] = {
        {0, 90, 255, 0x08, 1, "2024-03-05,14:07:09,YES,0:01:30,25.5,HIGH "},
        {86400 + 3600, 3725, 0x7FFF, 0x04, 0, "2024-03-04,13:07:09,NO,1:02:05,O.L.,LOW "},
        {59, 5, 0xFFFB, 0x0C, 0, "2024-03-05,14:06:10,NO,0:00:05,-0.5,LOW HIGH "},
        {1, 360000, 0x8000, 0xF3, 7, "2024-03-05,14:07:08,YES,100:00:00,-3276.8,"},
        {2, 0x80000000u, 9, 0, 0, "2024-03-05,14:07:07,NO,0:00:00,0.9,"},
    };
    // A decimal comma in the user's locale changes nothing.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    for (const Case& c : cases) {
        EventRecord e;
        e.Stamp = kLife + c.age;
        e.Duration = c.duration;
        e.Reading = std::int16_t(c.reading);
        e.Alarms = c.alarms;
        e.Acknowledged = c.ack;
        EXPECT_EQ(EventLogRow(e, kLife, kNow), QByteArray(c.row));
    }
    // The default locale holds for the whole program, so it is set back for the tests that follow.
    QLocale::setDefault(QLocale::c());
}

TEST_F(LogCsv, StampsOlderThanTheCounterWrapAroundTo2To32)
{
    // stamp - counter is taken modulo 2^32: one below the counter is
    // 4294967295 s (some 136 years) in the past, never in the future.
    EXPECT_EQ(StampTime(kLife - 1, kLife, kNow), kNow.addSecs(-4294967295LL));
    EXPECT_EQ(StampTime(kLife, kLife, kNow), kNow);
}

// The remaining fields are zero. The serial number field has ten bytes: a shorter text is followed
// by zeros, and a text of ten fills the field without an end mark.
DeviceInfo Info(const char* serial, std::uint32_t life)
{
    DeviceInfo info{};
    info.ModelCode = 1;
    info.LifeCounter = life;
    std::memcpy(info.SerialNumber, serial, std::min<std::size_t>(std::strlen(serial), 10));
    return info;
}

// A settings page whose serial number differs from the one the tests give to Info(), so the header
// lines show which source they use. The user id is padded with zeros, which must not reach the
// file.
SettingsPage Page()
{
    SettingsPage p = DefaultPageImage().Settings;
    std::memcpy(p.SerialNumber, "PAGE000001", 10);
    std::memcpy(p.UserId, "AB\0\0\0\0", 6);
    p.FirmwareVersion = 35;
    p.LifeRemaining = 63072000;
    p.AlarmCount = 7;
    p.AlarmTime = 3725;
    p.TotalAlarmCount = 31;
    p.TotalAlarmTime = 90;
    p.SecondaryCount = 2;
    return p;
}

const QByteArray rule(71, '*');

// Header lines 1 to 9 of both files for Page().
std::vector<QByteArray> HeaderStart(const char* contents)
{
    // The life line "24 K1 0 K2" comes from 63072000 seconds, and "1:02:05" from an alarm time of
    // 3725.
    return {rule, "K307,Halvex QOR Single Gas Detector", contents, "K204,PAGE000001", "K203,3.5", "K211,AB",
            "K205,24 K1 0 K2", "K310,7", "K311,1:02:05"};
}

TEST_F(LogCsv, EventLogHeaderWithAndWithoutFactoryMode)
{
    // The stamp equals the counter, so the age is 0 and the row shows kNow itself.
    const std::vector<EventRecord> records(1, EventRecord{kLife, 90, 255, 0x08, 1});
    std::vector<QByteArray> expected = HeaderStart("K308,K322");
    expected.insert(expected.end(), {
        "K328,31",
        "K329,0:01:30",
        "K312,2",
        rule,
        "K47,K10,K48,K49,K313,K11",
        "2024-03-05,14:07:09,YES,0:01:30,25.5,HIGH ",
    });
    EXPECT_EQ(Lines(EventLogCsv(records, Info("DEV", kLife), Page(), true, kNow)), expected);

    std::vector<QByteArray> user = expected;
    user.erase(user.begin() + 9, user.begin() + 11);
    SettingsPage onOff = Page();
    onOff.ModelFlags = kModelFlagOnOff;
    user[6] = "K205, ---";
    EXPECT_EQ(Lines(EventLogCsv(records, Info("DEV", kLife), onOff, false, kNow)), user);
}

TEST_F(LogCsv, StatusLogHeaderAlwaysHoldsTheTotalsAndTheCounter)
{
    std::vector<QByteArray> expected = HeaderStart("K308,K327");
    // The order differs from the event log: here K312 stands before the totals, and the counter
    // follows them.
    expected.insert(expected.end(), {
        "K312,2",
        "K328,31",
        "K329,0:01:30",
        "K215,4294967295 K9",
        rule,
        "K47,K10,K215,K50,K51,K52",
        "2024-03-05,14:07:09,4294967295,RESET,P03,0",
    });
    // Counter and stamp are the highest 32-bit value, which must print as 4294967295 and not as
    // -1. Being equal, they again give the time kNow.
    const std::vector<StatusRecord> records(1, StatusRecord{0xFFFFFFFFu, 0, 3, 18});
    EXPECT_EQ(Lines(StatusLogCsv(records, Info("DEV", 0xFFFFFFFFu), Page(), kNow)), expected);
}

TEST_F(LogCsv, StatusBodies)
{
    struct Case {
        std::uint8_t type;
        std::uint8_t detail;
        std::uint16_t value;
        const char* body;
    };
    // The type chooses the first word and, for type 1, the detail chooses the label. Unknown types
    // and details fall back to text 53 with the number in brackets. The value is signed, so 0xFFFF
    // prints as -1. Types 2, 17 and 18 pad the detail to two digits after their letter.
    const Case cases[] = {
        {1, 0, 112, "GAS,K330,K19=112"},
        {1, 1, 77, "GAS,K53(1),77"},
        {1, 2, 819, "GAS,K331,ADC=819"},
        {1, 3, 5, "GAS,K332,K19=5"},
        {1, 4, 6, "GAS,K333,K19=6"},
        {1, 5, 7, "GAS,K334,K21=7"},
        {1, 6, 8, "GAS,K335,K19=8"},
        {1, 7, 9, "GAS,K335,K58=9"},
        {1, 8, 10, "GAS,K336,K10=10"},
        {1, 9, 11, "GAS,K53(9),11"},
        {1, 255, 0xFFFF, "GAS,K53(255),-1"},
        {2, 7, 410, "UNIT,U07,410"},
        {2, 123, 1, "UNIT,U123,1"},  // the whole code, not U12
        {17, 0, 3, "ERROR,E00,3"},
        {18, 3, 0, "RESET,P03,0"},
        {19, 45, 0x8000, "SHUTDOWN,45,-32768"},
        {5, 9, 10, "K53(5),9,10"},
        {0, 0, 0, "K53(0),0,0"},
        {255, 200, 1, "K53(255),200,1"},
    };
    // The stamp of 1 is a filler, since the body does not depend on it.
    for (const Case& c : cases)
        EXPECT_EQ(StatusLogBody(StatusRecord{1, std::int16_t(c.value), c.detail, c.type}, EncodeWindows1252Lossy),
                  QByteArray(c.body));
}

TEST_F(LogCsv, StatusSlotsNeedOnlyAStampBelowTheBound)
{
    LogImage image = ErasedLog();
    // Stamp 0 is dropped although the other bytes are filled, and so is slot 50 below, whose stamp
    // is exactly the bound. Slot 111 is kept with all its other bytes zero, which an event record
    // without a duration would not survive.
    PutStatus(image, 0, 0, 5, 5, 5);
    PutStatus(image, 111, kLife, 0, 0, 0);  // last slot of block 6; other bytes zero
    PutStatus(image, 50, 64368000u, 1, 1, 1);
    const auto records = SelectStatusRecords(image, StampLimit(0));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].Stamp, kLife);
}

TEST_F(LogCsv, TextsOfTheDetectorCannotBreakARow)
{
    SettingsPage p = Page();
    // Fills all six bytes, so the text ends with the field and not with a zero.
    std::memcpy(p.UserId, "A,\"B\r\n", 6);
    // The fifth byte is a zero that ends the text. The rest of the old serial number still follows
    // it and must not be printed.
    std::memcpy(p.SerialNumber, "S1,2\0", 5);
    // The field is quoted, so the CR LF inside it is data, not a line end.
    const QByteArray file = StatusLogCsv({}, Info("DEV", kLife), p, kNow);
    // The comma, quote and line break put the field in quotes, and the quote inside it is doubled.
    EXPECT_TRUE(file.contains("\r\nK211,\"A,\"\"B\r\n\"\r\n"));
    EXPECT_TRUE(file.contains("\r\nK204,\"S1,2\"\r\n"));
}

TEST_F(LogCsv, TextsAreWrittenInTheLanguagesCodePage)
{
    // The first two added characters exist in Windows-1252 as 0xE9 and 0x80. The third does not
    // and becomes a question mark, whereas UTF-8 holds all three.
    SetMessageText(307, QStringLiteral("Produkt \u00e9\u20ac\u4e00"));
    SettingsPage p = Page();
    p.UserId[0] = char(0xE9);  // the detector's own byte stays as it is
    // Without a last argument the texts are encoded in Windows-1252; the call below passes an
    // encoder of its own.
    const QByteArray cp1252 = EventLogCsv({}, Info("DEV", kLife), p, false, kNow);
    EXPECT_TRUE(cp1252.contains("Produkt \xE9\x80?,Halvex")) << cp1252.constData();
    EXPECT_TRUE(cp1252.contains("K211,\xE9" "B\r\n"));
    const QByteArray utf8 =
        EventLogCsv({}, Info("DEV", kLife), p, false, kNow, [](const QString& t) { return t.toUtf8(); });
    EXPECT_TRUE(utf8.contains("Produkt \xC3\xA9\xE2\x82\xAC\xE4\xB8\x80,Halvex"));
}

TEST_F(LogCsv, ProposedNamesKeepOnlySafeCharactersOfTheSerialNumber)
{
    // The digits in the name are two each for year, month, day, hour, minute and second, so
    // 04:07:09 keeps its leading zero.
    const QDateTime now(QDate(2024, 3, 5), QTime(4, 7, 9));
    EXPECT_EQ(ProposedLogFileName(Info("QS00012345", 1), QStringLiteral("EVENT"), now),
              QStringLiteral("QS00012345_EVENT_240305040709.CSV"));
    // Dots, slashes, colons and stars are removed, so a serial number cannot lead the name to
    // another folder. If nothing is left, the name begins with the underscore.
    EXPECT_EQ(ProposedLogFileName(Info("../a\\b:c*", 1), QStringLiteral("STATUS"), now),
              QStringLiteral("abc_STATUS_240305040709.CSV"));
    EXPECT_EQ(ProposedLogFileName(Info("/", 1), QStringLiteral("EVENT"), now),
              QStringLiteral("_EVENT_240305040709.CSV"));
    EXPECT_EQ(ProposedEepromFileName(now), QStringLiteral("EEPROM_240305040709.CSV"));
}

TEST(EepromDumpCsv, OneLinePerWholeBlock)
{
    // Two blocks of 128 bytes. Byte 128 opens the second block and byte 255 closes it, so a shift
    // by one place would show.
    QByteArray image(256, '\0');
    image[128] = char(255);
    image[255] = char(7);
    image += QByteArray(5, 'x');  // no whole block: not written
    const QByteArray csv = EepromDumpCsv(image);
    const QList<QByteArray> lines = csv.split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith("0,0,0,"));
    // A line starts with the offset of its block. Bytes print as unsigned numbers, so 0xFF is 255
    // and not -1.
    EXPECT_TRUE(lines[1].startsWith("128,255,0,"));
    EXPECT_TRUE(lines[1].endsWith(",0,7,\r"));
    // The offset and the 128 values are each followed by a comma, the last one included.
    EXPECT_EQ(lines[1].count(','), 129);
    EXPECT_TRUE(lines[2].isEmpty());
}

}  // namespace
