// Text, number and timing helpers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <QCoreApplication>
#include <QTimer>

#include "DeviceUtils.h"
#include "MessageTable.h"

namespace {

// One row of the table below. Both texts are stored as plain bytes and decoded as UTF-8 when they
// are compared.
struct FieldCase {
    FieldKind kind;
    const char* input;
    const char* expected;
};

TEST(NormalizeField, CanonicalTexts)
{
    // An integer is read from the first digits after leading blanks and at most one minus, so
    // "1.9" stops at the point and "--5" finds no digit and gives 0. A decimal takes a comma or a
    // point, and a second separator ends it. At most eight decimals remain: 0.123456789 rounds to
    // 0.12345679, and -0.000000001 rounds to 0 without keeping its sign.
    const FieldCase cases[] = {
        {FieldKind::Integer, " 12ab", "12"},
        {FieldKind::Integer, "-", "0"},
        {FieldKind::Integer, "--5", "0"},
        {FieldKind::Integer, "+5", "0"},
        {FieldKind::Integer, "-007", "-7"},
        {FieldKind::Integer, "-0", "0"},
        {FieldKind::Integer, "", "0"},
        {FieldKind::Integer, "  42  ", "42"},
        {FieldKind::Integer, "1.9", "1"},
        // Beyond the signed 32-bit range: saturate at its ends.
        {FieldKind::Integer, "2147483647", "2147483647"},
        {FieldKind::Integer, "2147483648", "2147483647"},
        {FieldKind::Integer, "99999999999999999999999", "2147483647"},
        {FieldKind::Integer, "-2147483648", "-2147483648"},
        {FieldKind::Integer, "-2147483649", "-2147483648"},
        {FieldKind::Integer, "000000000000000000000001", "1"},
        {FieldKind::Decimal, "1,5", "1.5"},
        {FieldKind::Decimal, "1.5", "1.5"},
        {FieldKind::Decimal, "1.5.3", "1.5"},
        {FieldKind::Decimal, "1,5,3", "1.5"},
        {FieldKind::Decimal, "-0.25", "-0.25"},
        {FieldKind::Decimal, ".", "0"},
        {FieldKind::Decimal, "-.5", "-0.5"},
        {FieldKind::Decimal, "20.05", "20.05"},
        {FieldKind::Decimal, "1000", "1000"},
        {FieldKind::Decimal, "0.123456789", "0.12345679"},
        {FieldKind::Decimal, "0.000000001", "0"},
        {FieldKind::Decimal, "-0.000000001", "0"},
        {FieldKind::Decimal, "abc", "0"},
    };
    // The input is printed in quotes on failure, so that leading and trailing blanks can be seen.
    for (const auto& c : cases)
        EXPECT_EQ(NormalizeField(c.kind, QString::fromUtf8(c.input)), QString::fromUtf8(c.expected))
            << (c.kind == FieldKind::Integer ? "integer " : "decimal ") << '"' << c.input << '"';
}

TEST(SplitFields, Cases)
{
    // Blanks before a field are dropped and blanks after it are kept: " b " becomes "b ".
    EXPECT_EQ(SplitFields("a , b ,c", ",", 3), QStringList({"a ", "b ", "c"}));
    // The count fixes the length of the list. Missing fields are filled with empty texts, and
    // surplus ones are dropped rather than joined to the last.
    EXPECT_EQ(SplitFields("x", ",", 3), QStringList({"x", "", ""}));
    EXPECT_EQ(SplitFields("a=b=c", "=", 2), QStringList({"a", "b"}));
    EXPECT_EQ(SplitFields("  ", ",", 2), QStringList({"", ""}));
    EXPECT_EQ(SplitFields("a,,b", ",", 3), QStringList({"a", "", "b"}));
    EXPECT_EQ(SplitFields("a,b,", ",", 4), QStringList({"a", "b", "", ""}));
    // The second field is the empty text between the two separators; "v" would be the third and is
    // dropped.
    EXPECT_EQ(SplitFields("key==v", "=", 2), QStringList({"key", ""}));
    EXPECT_EQ(SplitFields("a, b", ",", 0), QStringList());
    // An empty separator splits nothing, so the whole text is the first field.
    EXPECT_EQ(SplitFields("ab", "", 2), QStringList({"ab", ""}));
}

TEST(PadLeft, PadsAndCuts)
{
    // The first argument chooses the side: true fills on the left, false on the right. The width
    // is exact, so a longer text keeps its first characters, and a negative width gives an empty
    // text.
    EXPECT_EQ(PadLeft(true, 2, 'S', "H"), "SH");
    EXPECT_EQ(PadLeft(true, 2, 'S', "ABC"), "AB");
    EXPECT_EQ(PadLeft(true, 2, 'S', ""), "SS");
    EXPECT_EQ(PadLeft(false, 6, ' ', "AB12"), "AB12  ");
    EXPECT_EQ(PadLeft(true, 3, '0', "7"), "007");
    EXPECT_EQ(PadLeft(true, -1, '0', "7"), "");
}

TEST(Formatters, Versions)
{
    EXPECT_EQ(FormatHardwareVersion(7), "007");
    EXPECT_EQ(FormatHardwareVersion(255), "255");
    // The number counts tenths: 23 is 2.3, and 5 still gets its leading zero.
    EXPECT_EQ(FormatFirmwareVersion(23), "2.3");
    EXPECT_EQ(FormatFirmwareVersion(5), "0.5");
    EXPECT_EQ(FormatFirmwareVersion(100), "10.0");
}

TEST(Formatters, SplitLifeTime)
{
    struct Case {
        std::uint32_t s, months, days;
    };
    // A month is 2628000 seconds (730 hours) and a started day counts as a whole one, so 86401
    // gives 2 days. Exactly one month still reads as 31 days, because 2628000 / 86400 is 30.4; one
    // second more gives 1 month and 1 day. Zero gives 1 day, and the two largest inputs end at 24
    // months and 30 days.
    const Case cases[] = {
        {0, 0, 1},          {86400, 0, 1},        {86401, 0, 2},         {2628000, 0, 31},
        {2628001, 1, 1},    {63072000, 24, 0},    {100000000, 24, 30},   {0xFFFFFFFFu, 24, 30},
        {2541601, 0, 30},   {5256000, 2, 0},      {5256001, 2, 1},
    };
    for (const auto& c : cases) {
        LifeTime lt = SplitLifeTime(c.s);
        EXPECT_EQ(lt.Months, c.months) << c.s;
        EXPECT_EQ(lt.Days, c.days) << c.s;
    }
}

TEST(Formatters, LifeTimeUsesTimeWords)
{
    // Texts 1 and 2 are the words for months and days. A month count of zero is left out, as in "2
    // Days", but a day count of zero is shown.
    SetMessageText(1, "Months");
    SetMessageText(2, "Days");
    EXPECT_EQ(FormatLifeTime(86401), "2 Days");
    EXPECT_EQ(FormatLifeTime(2628001), "1 Months 1 Days");
    EXPECT_EQ(FormatLifeTime(63072000), "24 Months 0 Days");
    ClearMessageTable();
    // With the table empty the word is missing, while the number and its blank remain.
    EXPECT_EQ(FormatLifeTime(0), "1 ");
}

TEST(Formatters, Duration)
{
    // Hours are neither padded nor limited to a day: 3725 is 1 hour, 2 minutes and 5 seconds.
    // Negative input counts as zero.
    EXPECT_EQ(FormatDuration(3725), "1:02:05");
    EXPECT_EQ(FormatDuration(0), "0:00:00");
    EXPECT_EQ(FormatDuration(-5), "0:00:00");
    EXPECT_EQ(FormatDuration(360000), "100:00:00");
    EXPECT_EQ(FormatDuration(59), "0:00:59");
}

TEST(EscapeControlCharacters, NoLineBreakSurvives)
{
    // Characters below 0x100 are escaped with two hex digits, the Unicode line and paragraph
    // separators with four. Backslashes and letters outside ASCII pass unchanged, so the result
    // cannot be turned back into the input without doubt.
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {"/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"C:\\tmp\\a b.csv", "C:\\tmp\\a b.csv"},
        {"a\nLinkResult 0: ok", "a\\nLinkResult 0: ok"},
        {"x\r\ty", "x\\r\\ty"},
        {QString("e") + QChar(0x1B) + "[2J" + QChar(0x7F), "e\\x1b[2J\\x7f"},
        {QString("n") + QChar(0x85) + QChar(0x2028) + QChar(0x2029), "n\\x85\\u2028\\u2029"},
        {QString::fromUtf8("Gr\xc3\xbc\xc3\x9f" "e"), QString::fromUtf8("Gr\xc3\xbc\xc3\x9f" "e")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EscapeControlCharacters(c.in), c.out) << c.in.toStdString();
        EXPECT_FALSE(EscapeControlCharacters(c.in).contains(QChar('\n')));
    }
}

TEST(DelaySeconds, KeepsHandlingEventsOnTheAppThreadAndSleepsElsewhere)
{
    int argc = 1;
    char name[] = "helpers";
    char* argv[] = {name, nullptr};
    // Timers need an application object. It keeps references to argc and argv, so these are
    // declared first and outlive it.
    QCoreApplication app(argc, argv);

    bool fired = false;
    // The timer is due long before the 100 ms wait ends, but it can fire only if DelaySeconds()
    // runs the event loop on this thread.
    QTimer::singleShot(20, [&] { fired = true; });
    auto start = std::chrono::steady_clock::now();
    DelaySeconds(0.1f);
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(fired) << "a timer event must be handled while waiting";
    EXPECT_GE(waited, std::chrono::milliseconds(100));

    // Written by the worker and read after join(), which orders the two accesses, so no lock is
    // needed.
    std::chrono::steady_clock::duration workerWaited{};
    std::thread worker([&] {
        auto s = std::chrono::steady_clock::now();
        DelaySeconds(0.1f);
        workerWaited = std::chrono::steady_clock::now() - s;
    });
    worker.join();
    EXPECT_GE(workerWaited, std::chrono::milliseconds(100));

    // Zero and negative times must return at once; 50 ms leaves room for a busy machine.
    start = std::chrono::steady_clock::now();
    DelaySeconds(0.0f);
    DelaySeconds(-1.0f);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
}

}  // namespace
