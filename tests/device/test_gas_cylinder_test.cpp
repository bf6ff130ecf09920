// The test gas cylinder: when it may be used, its expiry date and lot number
// as typed, and what the settings file remembers of it per sensor type.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "ProfileFile.h"
#include "Settings.h"
#include "TestGasCylinder.h"

namespace {

QString Text(int n) { return QStringLiteral("T%1").arg(n); }

TEST(TestGasCylinder, UsableUpToAndIncludingItsExpiryDate)
{
    const QDate today(2026, 3, 15);
    struct Case {
        QDate expiry;
        CylinderState state;
        const char* said;  // what is said before it is used
    };
    const Case cases[] = {
        {QDate(2026, 3, 16), CylinderState::Usable, ""},
        {QDate(2026, 3, 15), CylinderState::Usable, ""},
        {QDate(2026, 3, 14), CylinderState::Expired, "T428\rT577: 2026-03-14"},
        {QDate(1999, 1, 1), CylinderState::Expired, "T428\rT577: 1999-01-01"},
        {QDate(), CylinderState::ExpiryUnknown, "T429"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expiry.toString(Qt::ISODate).toStdString());
        const TestGasCylinder cylinder{250, QStringLiteral("L-1"), c.expiry};
        EXPECT_EQ(CheckCylinder(cylinder, today), c.state);
        EXPECT_EQ(CylinderProblemText(cylinder, today, Text), QString::fromLatin1(c.said));
    }
    EXPECT_EQ(CylinderQuestionText(Text), QStringLiteral("T430"));
}

TEST(TestGasCylinder, ExpiryDateAndLotNumberAsTyped)
{
    struct Date {
        const char* typed;
        QDate date;
    };
    const Date dates[] = {
        {"2026-01-31", QDate(2026, 1, 31)}, {" 2028-02-29 ", QDate(2028, 2, 29)},
        {"2026-02-29", QDate()},            {"2026-13-01", QDate()},
        {"2026-1-31", QDate()},             {"26-01-31", QDate()},
        {"2026-01-31x", QDate()},           {"31.01.2026", QDate()},
        {"", QDate()},
    };
    for (const Date& d : dates)
        EXPECT_EQ(ParseCylinderExpiry(QString::fromLatin1(d.typed)), d.date) << d.typed;
    EXPECT_EQ(CylinderExpiryText(QDate(2026, 1, 5)), QStringLiteral("2026-01-05"));
    EXPECT_EQ(CylinderExpiryText(QDate()), QString());

    EXPECT_EQ(CleanLotNumber(QStringLiteral("  L-2291 ")), QStringLiteral("L-2291"));
    EXPECT_EQ(CleanLotNumber(QStringLiteral("A\r\nB\tC\x1b")), QStringLiteral("ABC"));
    EXPECT_EQ(CleanLotNumber(QString(40, QLatin1Char('9'))), QString(kMaxLotLength, QLatin1Char('9')));
}

class CylinderSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        AppFolder = m_dir.path() + "/";
        QFile f(AppFolder + "LUMARO.INI");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[SET]\r\nLANGUAGE=1\r\n[SensorCal]\r\nH2S=250\r\n");
    }
    void TearDown() override { AppFolder.clear(); }
    QString Raw(const char* key) const
    {
        return ReadProfileString(SettingsFilePath(), "SENSORCAL", key, QStringLiteral("<none>"));
    }

    QTemporaryDir m_dir;
};

TEST_F(CylinderSettingsTest, RememberedPerSensorTypeBesideTheSpanGas)
{
    // Nothing remembered yet: no lot, an unknown date, and the span gas.
    EXPECT_EQ(RememberedCylinder("H2S", 99), (TestGasCylinder{250, {}, {}}));

    // Lot numbers that an INI line could misread come back as they were.
    for (const QString& lot : {QStringLiteral("L-2291"), QStringLiteral("\"quoted\""), QStringLiteral("A;B=C"),
                               QStringLiteral("Prüfgas 7")}) {
        ASSERT_TRUE(StoreCylinderSettings("h2s", {lot, QDate(2026, 3, 31)}));
        EXPECT_EQ(RememberedCylinder("H2S", 99), (TestGasCylinder{250, lot, QDate(2026, 3, 31)}))
            << lot.toStdString();
    }
    EXPECT_EQ(Raw("H2S.Expiry"), QStringLiteral("2026-03-31"));
    EXPECT_EQ(Raw("H2S"), QStringLiteral("250"));  // the span gas stays as it was

    // Another type has its own cylinder, and its span gas is read, never written.
    EXPECT_EQ(RememberedCylinder("CO", 1000), (TestGasCylinder{1000, {}, {}}));
    EXPECT_EQ(Raw("CO"), QStringLiteral("<none>"));
    ASSERT_TRUE(StoreCylinderSettings("CO", {QStringLiteral("C-1"), QDate()}));
    EXPECT_EQ(RememberedCylinder("CO", 1000), (TestGasCylinder{1000, QStringLiteral("C-1"), QDate()}));
    EXPECT_EQ(RememberedCylinder("H2S", 99).lot, QStringLiteral("Prüfgas 7"));

    // A date that is not one reads as unknown.
    WriteProfileString(SettingsFilePath(), "SENSORCAL", "H2S.Expiry", "2026-02-30");
    EXPECT_FALSE(RememberedCylinder("H2S", 99).expiry.isValid());
    EXPECT_EQ(ReadProfileInt(SettingsFilePath(), "SET", "LANGUAGE", 0), 1);  // the rest kept
}

}  // namespace
