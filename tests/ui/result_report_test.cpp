/*
 * Checks how the result of an operation turns into the colours, the status line and the message
 * box shown to the user. The fixture fills the message table with texts that name their own
 * numbers, so a wrong lookup shows up as a wrong number. The first tests give ReportForResult a
 * bare code; the last ones give ReportForOutcome a code with an optional platform failure, whose
 * domain and kind then choose the texts and the hint. Box lines are joined by a carriage return.
 */
#include <gtest/gtest.h>

#include "MessageTable.h"
#include "ResultReport.h"

namespace {

// Every text reads "tN", so each row's texts can be named in the expectations.
class ResultReportTest : public ::testing::Test {
protected:
    // Message numbers start at 1 and kMessageCount itself is included, so the loop fills the whole
    // range.
    void SetUp() override
    {
        for (int n = 1; n <= kMessageCount; ++n)
            SetMessageText(n, QStringLiteral("t%1").arg(n));
    }
    // The table is global and would otherwise keep these texts for tests that run later in the
    // same process.
    void TearDown() override { ClearMessageTable(); }
};

// White on red marks a failure, black on lime a success.
const QColor kRed(255, 0, 0), kWhite(255, 255, 255), kLime(0, 255, 0), kBlack(0, 0, 0);

TEST_F(ResultReportTest, SuccessIsLimeWithTheSuccessWordAndNoBox)
{
    const ResultReport r = ReportForResult(0, QStringLiteral("Read"));
    EXPECT_FALSE(r.failure);
    EXPECT_EQ(r.background, kLime);
    EXPECT_EQ(r.foreground, kBlack);
    EXPECT_EQ(r.statusText, QStringLiteral("Read... t35"));
    EXPECT_TRUE(r.boxText.isEmpty());
    // The text shown at the start has no space after the dots; the space comes with the result's
    // word, as in "Read... t35".
    EXPECT_EQ(StartStatusText(QStringLiteral("Read")), QStringLiteral("Read..."));
}

// Holds the expected texts of one code. The status leaves out the "Op... " prefix, which the loop
// adds, while the box is the complete text.
struct Row {
    int result;
    const char* status;
    const char* box;
};

// Code 1, for example, must give the status "Op... t457" and the box "t458\rt459". Many codes
// share the general status t36 and differ only in their box, so both texts are compared for each
// row.
TEST_F(ResultReportTest, EachFailureRowHasItsTexts)
{
    const Row rows[] = {
        {1, "t457", "t458\rt459"},       {2, "t460", "t460\rt461\rt454"}, {128, "t36", "t476\rt477"},
        {129, "t36", "t478\rt477"},      {130, "t36", "t479\rt477"},      {131, "t36", "t480\rt477"},
        {132, "t36", "t482\rt477"},      {133, "t36", "t481\rt477"},      {134, "t483", "t483"},
        {135, "t36", "t484\rt485"},      {146, "t36", "t474"},            {147, "t36", "t501"},
        {160, "t462", "t462\rt463"},     {161, "t460", "t460\rt464"},     {162, "t36", "t465"},
        {176, "t36", "t466"},            {177, "t36", "t467"},            {178, "t36", "t468"},
        {193, "t36", "t471"},            {194, "t36", "t472"},            {195, "t36", "t473"},
        {252, "t455", "t455\rt454"},     {253, "t456", "t456"},           {254, "t451", "t451\rt452"},
        {255, "t453", "t453\rt454"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.result);
        const ResultReport r = ReportForResult(static_cast<LinkResult>(row.result), QStringLiteral("Op"));
        EXPECT_TRUE(r.failure);
        EXPECT_EQ(r.background, kRed);
        EXPECT_EQ(r.foreground, kWhite);
        EXPECT_EQ(r.statusText, QStringLiteral("Op... ") + QString::fromLatin1(row.status));
        EXPECT_EQ(r.boxText, QString::fromLatin1(row.box));
    }
}

// Code 2 is spelled out in the table of rows above and serves here as the reference for 3 to 6, 8
// and 9. Code 7 lies inside that span but gets the general box t486, and code 1 has a box of its
// own.
TEST_F(ResultReportTest, BridgeStatusCodesTwoToNineShareOneBoxButOneAndSevenDoNot)
{
    const ResultReport two = ReportForResult(2, QStringLiteral("Op"));
    for (int code : {3, 4, 5, 6, 8, 9}) {
        SCOPED_TRACE(code);
        const ResultReport r = ReportForResult(static_cast<LinkResult>(code), QStringLiteral("Op"));
        EXPECT_EQ(r.statusText, two.statusText);
        EXPECT_EQ(r.boxText, two.boxText);
    }
    EXPECT_NE(ReportForResult(1, QStringLiteral("Op")).boxText, two.boxText);
    EXPECT_EQ(ReportForResult(7, QStringLiteral("Op")).boxText, QStringLiteral("t486"));
}

TEST_F(ResultReportTest, EveryUnlistedValueFallsIntoTheLastRow)
{
    // Both ends of a range are included, so {7, 7} tests a single code and {136, 145} fills the
    // gap between the listed codes 135 and 146.
    const std::pair<int, int> buckets[] = {{7, 7},     {10, 127},  {136, 145}, {148, 159},
                                           {163, 175}, {179, 192}, {198, 251}};
    for (auto [from, to] : buckets) {
        for (int code = from; code <= to; ++code) {
            SCOPED_TRACE(code);
            const ResultReport r = ReportForResult(static_cast<LinkResult>(code), QStringLiteral("Op"));
            EXPECT_TRUE(r.failure);
            EXPECT_EQ(r.statusText, QStringLiteral("Op... t36"));
            EXPECT_EQ(r.boxText, QStringLiteral("t486"));
        }
    }
}

TEST_F(ResultReportTest, MissingTextsLeaveTheOtherPieces)
{
    // With the table empty each lookup gives an empty string. Code 160 normally gives
    // "t462\rt463", so only the separator is left in the box, and the status keeps its prefix with
    // the trailing space.
    ClearMessageTable();
    const ResultReport r = ReportForResult(160, QStringLiteral("Op"));
    EXPECT_EQ(r.statusText, QStringLiteral("Op... "));
    EXPECT_EQ(r.boxText, QStringLiteral("\r"));
}

TEST_F(ResultReportTest, PlatformErrorsPickTextsAndHintByDomainAndKind)
{
    const QString dev = QStringLiteral("/dev/ttyUSB0");
    const QString csv = QStringLiteral("/media/stick/dump.csv");
    // One platform failure with the texts it must give. boxStart is only the beginning of the box
    // when a hint follows, and the whole box when hintPart is empty.
    struct Case {
        PlatformFailure failure;
        QString status;
        QString boxStart;
        QString hintPart;  // empty: no hint at all
    };
    // The detail line reads "path: message (Error: 13)" for a port, while a file's path gets a
    // line of its own. A system code of 0 leaves out the error number and an empty path leaves out
    // the path, as "no window" shows. The port's permission case is built on Linux only, where its
    // hint names the dialout group.
    const Case cases[] = {
#ifdef Q_OS_LINUX
        {{ErrorDomain::Port, ErrorKind::PermissionDenied, 13, QStringLiteral("Permission denied"), dev},
         QStringLiteral("Op... t460"), QStringLiteral("t460\rt464\r/dev/ttyUSB0: Permission denied (Error: 13)"),
         QStringLiteral("\"dialout\"")},
#endif
        {{ErrorDomain::Port, ErrorKind::Busy, 16, QStringLiteral("in use by another program"), dev},
         QStringLiteral("Op... t460"), QStringLiteral("t460\rt464\r/dev/ttyUSB0: in use"), QStringLiteral("Another program holds")},
        {{ErrorDomain::Port, ErrorKind::DeviceGone, 5, QStringLiteral("I/O error"), dev},
         QStringLiteral("Op... t460"), QStringLiteral("t460\rt464\r/dev/ttyUSB0: I/O error"), QStringLiteral("went away")},
        // Another exception: its text, no hint.
        {{ErrorDomain::Port, ErrorKind::Other, 0, QStringLiteral("no window"), QString()},
         QStringLiteral("Op... t460"), QStringLiteral("t460\rt464\rno window"), QString()},
        {{ErrorDomain::File, ErrorKind::NoSpace, 0, QStringLiteral("No space left on device"), csv},
         QStringLiteral("Op... t36"), QStringLiteral("File: /media/stick/dump.csv\rNo space left on device"),
         QStringLiteral("t562")},  // a file's hints are texts of the language
        {{ErrorDomain::File, ErrorKind::ReadOnly, 0, QStringLiteral("Read-only file system"), csv},
         QStringLiteral("Op... t36"), QStringLiteral("File: /media/stick/dump.csv\r"), QStringLiteral("t563")},
        {{ErrorDomain::File, ErrorKind::PermissionDenied, 13, QStringLiteral("Permission denied"), csv},
         QStringLiteral("Op... t36"), QStringLiteral("File: /media/stick/dump.csv\rPermission denied (Error: 13)"),
         QStringLiteral("t563")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.boxStart.toStdString());
        // The code is 161 for every case, which alone would give the status t460. The file cases
        // expect t36 instead, so the failure's domain decides and not the code.
        const ResultReport r = ReportForOutcome(161, c.failure, QStringLiteral("Op"));
        EXPECT_TRUE(r.failure);
        EXPECT_EQ(r.background, kRed);
        EXPECT_EQ(r.statusText, c.status);
        EXPECT_TRUE(r.boxText.startsWith(c.boxStart)) << r.boxText.toStdString();
        // Without a hint the box must match exactly, so an unexpected extra line fails here; the
        // startsWith check above would let it pass.
        if (c.hintPart.isEmpty())
            EXPECT_EQ(r.boxText, c.boxStart);
        else
            EXPECT_TRUE(r.boxText.contains(c.hintPart)) << r.boxText.toStdString();
        // The group hint belongs to a port's permission error alone.
        const bool portPermission =
            c.failure.domain == ErrorDomain::Port && c.failure.kind == ErrorKind::PermissionDenied;
        // Compared in both directions: the file case has the same kind and the same system code 13
        // as the port's, yet must not mention the group.
        EXPECT_EQ(r.boxText.contains(QStringLiteral("dialout")), portPermission);
    }
}

TEST_F(ResultReportTest, OutcomeUsesThePlatformBoxOnlyWhenAPlatformErrorCame)
{
    // Without a failure the report falls back to the code's own row: 161 gives the two texts with
    // no detail line or hint, and 0 still counts as success.
    EXPECT_EQ(ReportForOutcome(161, std::nullopt, QStringLiteral("Op")).boxText, QStringLiteral("t460\rt464"));
    EXPECT_EQ(ReportForOutcome(0, std::nullopt, QStringLiteral("Op")).background, kLime);
}

}  // namespace
