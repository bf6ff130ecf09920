// LUMARO.INI, the sensor table, the language list and the remembered folders.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "ProfileFile.h"
#include "Settings.h"

namespace {

// Gives each test a temporary application folder with its own LUMARO.INI and Language subfolder,
// then checks what LoadSettings puts into the globals SensorTypes, LanguageList and LanguageIndex.
// AppFolder must be set before anything is written or loaded, since the helpers build their paths
// from it. Those globals outlive a test, so a test calls LoadSettings before it looks at them.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The slash is needed because file names are appended to AppFolder directly.
        AppFolder = dir.path() + "/";
        QDir(dir.path()).mkdir("Language");
    }
    void TearDown() override { AppFolder.clear(); }
    void write(const QString& relative, const QByteArray& bytes) const
    {
        QFile f(AppFolder + relative);
        // A fatal assertion in a helper ends only the helper, so the test body carries on after a
        // failed open.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << relative.toStdString();
        f.write(bytes);
    }
    QByteArray read(const QString& relative) const
    {
        QFile f(AppFolder + relative);
        // A file that cannot be opened reads as empty, the same as a file without content.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void installLanguages(const QStringList& names) const
    {
        // The content hardly matters here: the language list needs the file to exist, or it drops
        // the entry.
        for (const QString& n : names) write("Language/" + n + ".INI", "[Data]\r\n1=x\r\n");
    }
    QTemporaryDir dir;
};

TEST_F(SettingsTest, SensorLines)
{
    // The numbers go past the field sizes on purpose. Code 264 keeps its low 8 bits, 264 - 256 =
    // 8, and -3 becomes 253. The calibration time 70000 keeps 16 bits, 70000 - 65536 = 4464, while
    // -1 fits and stays.
    write("LUMARO.INI",
          "[SENSOR]\r\n"
          "CO=2,ppm,C,180,0,1000\r\n"
          "O2=4,%,O,60,20,20.05\r\n"
          "CO2=2,ppm,C,180,5,5\r\n"
          "XY=\r\n"
          "NH3=264,ppm,NHX,70000,1,50.5\r\n"
          "HCN=-3, ppm , ,-1,0,10,extra\r\n"
          "SO2=8,ppm,S,180,10,10.05\r\n"
          "LEL=9,%LEL,L,90,0,100.11\r\n"
          "  CH4 = 16,%LEL,M,90,0,100\r\n");
    LoadSettings();
    struct Expected {
        const char* name;
        int code;
        const char* units;
        const char* tag;
        int calTime;
        float low, high;
    };
    // Entries keep the order of the file, and CO and CO2 may share code 2. A one-letter tag gets
    // an S in front, a blank or absent one becomes "SS". When the range is replaced its low end
    // goes too: CO2 with 5 to 5 becomes 0 to 300.
    const Expected expected[] = {
        {"CO", 2, "ppm", "SC", 180, 0, 1000},
        {"O2", 4, "%", "SO", 60, 0, 30},          // not more than 0.1 above: replaced
        {"CO2", 2, "ppm", "SC", 180, 0, 300},     // code 2 gets 300
        {"XY", 0, "", "SS", 0, 0, 100},           // empty value
        {"NH3", 8, "ppm", "NH", 4464, 1, 50.5f},  // low 8 and 16 bits, three letters keep two
        {"HCN", 253, "ppm ", "SS", -1, 0, 10},    // the field keeps its trailing blank
        {"SO2", 8, "ppm", "SS", 180, 0, 100},     // 10.05 is not 0.1 above 10: code 8 gets 100
        {"LEL", 9, "%LEL", "SL", 90, 0, 100.11f},
        {"CH4", 16, "%LEL", "SM", 90, 0, 100},     // blanks around the key are not part of the name
    };
    // The size must match before the loop, which indexes SensorTypes by the expected position.
    ASSERT_EQ(SensorTypes.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const auto& e = expected[i];
        const RSensorType& t = SensorTypes[i];
        EXPECT_EQ(t.Name, e.name) << i;
        EXPECT_EQ(t.Code, e.code) << e.name;
        EXPECT_EQ(t.Units, e.units) << e.name;
        EXPECT_EQ(t.Tag, e.tag) << e.name;
        EXPECT_EQ(t.CalTime, e.calTime) << e.name;
        EXPECT_FLOAT_EQ(t.RangeLow, e.low) << e.name;
        EXPECT_FLOAT_EQ(t.RangeHigh, e.high) << e.name;
    }
}

TEST_F(SettingsTest, BuiltInSensorsWhenTheSectionIsAbsentOrEmpty)
{
    // An empty file and a section holding only a comment both count as no sensors. The second pass
    // also shows that loading replaces the table: it still has four entries, not eight.
    for (const QByteArray& content : {QByteArray(), QByteArray("[SENSOR]\r\n; none yet\r\n[SET]\r\nLANGUAGE=0\r\n")}) {
        write("LUMARO.INI", content);
        LoadSettings();
        ASSERT_EQ(SensorTypes.size(), 4u);
        EXPECT_EQ(SensorTypes[1].Name, "CO");
        EXPECT_FLOAT_EQ(SensorTypes[1].RangeHigh, 1000);
        EXPECT_EQ(SensorTypes[3].Tag, "SS");
        EXPECT_FLOAT_EQ(SensorTypes[3].RangeHigh, 150);
        EXPECT_EQ(SensorTypes[2].CalTime, 60);
    }
    QFile::remove(AppFolder + "LUMARO.INI");
    // LoadSettings returns the remembered upgrade file, which is empty here because LUMARO.INI is
    // gone. A missing file gives the same defaults as an empty one.
    EXPECT_EQ(LoadSettings(), "");
    EXPECT_EQ(SensorTypes.size(), 4u);
    EXPECT_EQ(LanguageIndex, 0);
}

TEST_F(SettingsTest, FindSensorTypeReturnsTheLastOfDuplicates)
{
    write("LUMARO.INI", "[sensor]\r\nA=2\r\nB=4\r\nC=2\r\n");
    LoadSettings();
    // A and C both have code 2, at positions 0 and 2, and the later one is returned. A code not in
    // the table gives -1.
    EXPECT_EQ(FindSensorType(2), 2);
    EXPECT_EQ(FindSensorType(4), 1);
    EXPECT_EQ(FindSensorType(1), -1);
}

TEST_F(SettingsTest, LanguageIndexBounds)
{
    installLanguages({"English", "German", "French"});
    write("Language/Language.INI", "[LANGUAGE]\r\n1=English,1,Tahoma,8\r\n2=German,2,Arial,9\r\n3=French,3,,10\r\n");
    struct Case {
        const char* value;
        int expected;
    };
    // Three languages make 0 to 2 the valid indexes, so 3 is the first value past the end. Values
    // out of range, not numeric or empty fall back to 0.
    const Case cases[] = {{"2", 2}, {"7", 0}, {"3", 0}, {"-1", 0}, {"1", 1}, {"x", 0}, {"", 0}};
    for (const auto& c : cases) {
        write("LUMARO.INI", QByteArray("[set]\r\nlanguage=") + c.value + "\r\n");
        LoadSettings();
        EXPECT_EQ(LanguageIndex, c.expected) << c.value;
    }
}

TEST_F(SettingsTest, LanguageList)
{
    // Dutch is installed and Spanish is not, so Dutch can be absent from the list only because of
    // the gap at key 5.
    installLanguages({"English", "German", "Dutch"});
    // Key 3 names a missing file (skipped, later entries move up); key 5 is
    // missing, so 6 is hidden; an empty value at key 4 still counts as present.
    write("Language/Language.INI",
          "[Language]\r\n"
          "1=English,1,Tahoma,8\r\n"
          "2=German, 2 ,Arial, 10pt\r\n"
          "3=Spanish,3,Arial,10\r\n"
          "4=\r\n"
          "6=Dutch,6,Arial,10\r\n");
    LoadSettings();
    ASSERT_EQ(LanguageList.size(), 2u);
    EXPECT_EQ(LanguageList[0].Name, "English");
    EXPECT_EQ(LanguageList[0].FontName, "Tahoma");
    EXPECT_EQ(LanguageList[0].FontSize, 8);
    EXPECT_EQ(LanguageList[0].IndexKey, 1);
    EXPECT_EQ(LanguageList[1].Name, "German");
    EXPECT_EQ(LanguageList[1].Number, 2);
    EXPECT_EQ(LanguageList[1].FontName, "Arial");
    // The number is read up to the first character that is not a digit, so "10pt" gives 10.
    EXPECT_EQ(LanguageList[1].FontSize, 10);
    EXPECT_EQ(LanguageList[1].IndexKey, 2);
}

TEST_F(SettingsTest, LanguageNameOfTheIndexNeverLeavesTheLanguageFolder)
{
    installLanguages({"English"});
    // This file really exists one level above the language folder, so the entry is dropped because
    // of its name and not because the file is missing.
    write("secret.INI", "[Data]\r\n1=x\r\n");
    write("Language/Language.INI", "[LANGUAGE]\r\n1=../secret,1,Arial,9\r\n2=English,1,Arial,9\r\n");
    LoadSettings();
    ASSERT_EQ(LanguageList.size(), 1u);
    EXPECT_EQ(LanguageList[0].Name, "English");
    EXPECT_EQ(LanguageFilePath("../secret"), "");
}

TEST_F(SettingsTest, TwentyLanguagesAtMost)
{
    QByteArray index = "[LANGUAGE]\r\n";
    QStringList names;
    for (int n = 1; n <= 21; ++n) {
        names << QString("L%1").arg(n);
        index += QString("%1=L%1,%1,Arial,9\r\n").arg(n).toUtf8();
    }
    installLanguages(names);
    write("Language/Language.INI", index);
    // Index 19 is the last one allowed with twenty languages; the file lists 21, all of them
    // installed.
    write("LUMARO.INI", "[SET]\r\nLANGUAGE=19\r\n");
    LoadSettings();
    EXPECT_EQ(LanguageList.size(), 20u);
    EXPECT_EQ(LanguageIndex, 19);
}

TEST_F(SettingsTest, FoldersAndFilesFoundWithoutRegardToCase)
{
    // SetUp created "Language". It is removed so that, where file names are case sensitive, only
    // the upper-case folder can be found.
    QDir(dir.path()).rmdir("Language");
    QDir(dir.path()).mkdir("LANGUAGE");
    write("LANGUAGE/english.ini", "[Data]\r\n1=x\r\n");
    write("LANGUAGE/language.ini", "[LANGUAGE]\r\n1=English,1,Arial,9\r\n");
    write("lumaro.ini", "[Folder]\r\nUpgradeFile=/fw/latest.img\r\n");
    EXPECT_EQ(LoadSettings(), "/fw/latest.img");
    ASSERT_EQ(LanguageList.size(), 1u);
    // The path comes back in the spelling on disk, not the one asked for.
    EXPECT_EQ(LanguageFilePath("English"), AppFolder + "LANGUAGE/english.ini");
}

TEST_F(SettingsTest, AppFolderIsTheCurrentDirectoryWithATrailingSeparator)
{
    // The current directory belongs to the whole process, so it is put back at the end for the
    // tests that follow.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    EXPECT_EQ(GetAppFolder(), QDir::currentPath() + "/");
    ASSERT_TRUE(QDir::setCurrent("/"));
    // The root already ends in a separator and must not get a second one.
    EXPECT_EQ(GetAppFolder(), "/");
    QDir::setCurrent(before);
}

TEST_F(SettingsTest, RememberedFolders)
{
    EXPECT_EQ(GetFolder("DATA"), "");
    ASSERT_TRUE(SetFolder("EVENTLOG", "/home/tech/events"));
    // The first write creates the file, with its section header and CRLF line ends.
    EXPECT_EQ(read("LUMARO.INI"), "[FOLDER]\r\nEVENTLOG=/home/tech/events\r\n");

    write("LUMARO.INI",
          "; copied from the old PC\r\n"
          "[Folder]\r\n"
          "UpgradeFile=C:\\fw\\qor.img\r\n"
          "[SET]\r\n"
          "LANGUAGE=1\r\n");
    ASSERT_TRUE(SetFolder("Configure", "/cfg"));
    // The key matches in any case, so the second call replaces the value of the first. One line
    // remains, in the spelling of the first call, at the end of its section and before [SET].
    ASSERT_TRUE(SetFolder("CONFIGURE", "/cfg2"));
    EXPECT_EQ(GetFolder("configure"), "/cfg2");
    EXPECT_EQ(read("LUMARO.INI"),
              "; copied from the old PC\r\n"
              "[Folder]\r\n"
              "UpgradeFile=C:\\fw\\qor.img\r\n"
              "Configure=/cfg2\r\n"
              "[SET]\r\n"
              "LANGUAGE=1\r\n");
    EXPECT_EQ(LoadSettings(), "C:\\fw\\qor.img");
}

}  // namespace
