#include <gtest/gtest.h>

#include "MessageTable.h"
#include "ResultReport.h"

namespace {

// Every text reads "tN", so each row's texts can be named in the expectations.
class ResultReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int n = 1; n <= kMessageCount; ++n)
            SetMessageText(n, QStringLiteral("t%1").arg(n));
    }
    void TearDown() override { ClearMessageTable(); }
};

const QColor kRed(255, 0, 0), kWhite(255, 255, 255), kLime(0, 255, 0), kBlack(0, 0, 0);

TEST_F(ResultReportTest, SuccessIsLimeWithTheSuccessWordAndNoBox)
{
    const ResultReport r = ReportForResult(0, QStringLiteral("Read"));
    EXPECT_FALSE(r.failure);
    EXPECT_EQ(r.background, kLime);
    EXPECT_EQ(r.foreground, kBlack);
    EXPECT_EQ(r.statusText, QStringLiteral("Read... t35"));
    EXPECT_TRUE(r.boxText.isEmpty());
    EXPECT_EQ(StartStatusText(QStringLiteral("Read")), QStringLiteral("Read..."));
}

struct Row {
    int result;
    const char* status;
    const char* box;
};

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
    const std::pair<int, int> buckets[] = {{7, 7},     {10, 127},  {136, 145}, {148, 159},
                                           {163, 175}, {179, 192}, {196, 251}};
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
    ClearMessageTable();
    const ResultReport r = ReportForResult(160, QStringLiteral("Op"));
    EXPECT_EQ(r.statusText, QStringLiteral("Op... "));
    EXPECT_EQ(r.boxText, QStringLiteral("\r"));
}

TEST_F(ResultReportTest, PlatformErrorCarriesTheSystemMessage)
{
    const ResultReport r = ReportForPlatformError(QStringLiteral("Op"), QStringLiteral("Permission denied (Error: 13)"), 13);
    EXPECT_TRUE(r.failure);
    EXPECT_EQ(r.background, kRed);
    EXPECT_EQ(r.statusText, QStringLiteral("Op... t460"));
    EXPECT_TRUE(r.boxText.startsWith(QStringLiteral("t460\rt464\rPermission denied (Error: 13)")));
#ifdef Q_OS_LINUX
    EXPECT_TRUE(r.boxText.contains(QStringLiteral("\"dialout\"")));
    // A port held by another program (EBUSY) is no matter of permission.
    EXPECT_FALSE(ReportForPlatformError(QStringLiteral("Op"), QStringLiteral("busy"), 16).boxText.contains(
        QStringLiteral("dialout")));
    // A message that already names the group gets no second hint.
    const QString named = QStringLiteral("Permission denied. Join the \"dialout\" group (Error: 13)");
    EXPECT_EQ(ReportForPlatformError(QStringLiteral("Op"), named, 13).boxText,
              QStringLiteral("t460\rt464\r") + named);
#endif
}

TEST_F(ResultReportTest, OutcomeUsesThePlatformBoxOnlyWhenASystemMessageCame)
{
    EXPECT_EQ(ReportForOutcome(161, QString(), 0, QStringLiteral("Op")).boxText, QStringLiteral("t460\rt464"));
    EXPECT_TRUE(ReportForOutcome(161, QStringLiteral("gone"), 19, QStringLiteral("Op")).boxText.contains(
        QStringLiteral("gone")));
    EXPECT_EQ(ReportForOutcome(0, QString(), 0, QStringLiteral("Op")).background, kLime);
}

}  // namespace
