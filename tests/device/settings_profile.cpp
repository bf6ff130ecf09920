// The INI layer: reading rules, writing one key in a file edited by hand,
// atomic replacement.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include "ProfileFile.h"

namespace {

// Checks the INI layer byte by byte on files in a temporary folder. A test writes raw bytes, goes
// through a ProfileFile (load, setValue, save) or through the one-call functions ReadProfileString
// and WriteProfileString, and then compares either the decoded values or the exact bytes on disk.
// Changes made with setValue reach the file only after save.
class ProfileTest : public ::testing::Test {
protected:
    QString path(const QString& name = "test.ini") const { return dir.path() + "/" + name; }
    void write(const QByteArray& bytes, const QString& name = "test.ini") const
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray read(const QString& name = "test.ini") const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    ProfileFile loaded(const QString& name = "test.ini") const
    {
        ProfileFile p(path(name));
        EXPECT_TRUE(p.load());
        return p;
    }
    QTemporaryDir dir;
};

TEST_F(ProfileTest, ReadsValuesLikeTheProfileFunctions)
{
    write("; comment\r\n"
          "[Folder]\r\n"
          "  Data  =   /tmp/a b   \r\n"
          "q1=\"  quoted  \"\r\n"
          "q2='single'\r\n"
          "q3=\"\"twice\"\"\r\n"
          "q4=\"open\r\n"
          "empty=\r\n"
          "data=second wins not\r\n"
          "[ SET ]\r\n"
          "Language=2\r\n"
          "bad=x2\r\n"
          "[folder]\r\n"
          "other=in the second section of that name\r\n");
    ProfileFile p = loaded();
    struct Case {
        const char* section;
        const char* key;
        const char* expected;  // nullptr: absent
    };
    // One pair of quotes is taken off, so q3 keeps its inner pair, while q4 has no closing quote
    // and keeps its opening one. The first of two equal keys wins, and so does the first of two
    // equal sections: "other" in the second [folder] is not found.
    const Case cases[] = {
        {"FOLDER", "DATA", "/tmp/a b"},   {"folder", "q1", "  quoted  "},  {"Folder", "Q2", "single"},
        {"Folder", "q3", "\"twice\""},     {"Folder", "q4", "\"open"},      {"Folder", "empty", ""},
        {"set", "LANGUAGE", "2"},          {"Folder", "other", nullptr},    {"Nope", "x", nullptr},
        {"Folder", "comment", nullptr},
    };
    for (const auto& c : cases) {
        auto v = p.rawValue(c.section, c.key);
        if (!c.expected) {
            EXPECT_FALSE(v.has_value()) << c.section << "/" << c.key;
        } else {
            // The optional tells an absent key from an empty value, and it must hold something
            // before it is dereferenced.
            ASSERT_TRUE(v.has_value()) << c.section << "/" << c.key;
            EXPECT_EQ(*v, QByteArray(c.expected)) << c.section << "/" << c.key;
        }
    }
    EXPECT_TRUE(p.contains("folder", "EMPTY"));
    EXPECT_EQ(p.intValue("SET", "language", 0), 2);
    // "x2" is present but no number, so it yields the default just as an absent key does.
    EXPECT_EQ(p.intValue("SET", "bad", 7), 7);
    EXPECT_EQ(p.intValue("SET", "absent", 7), 7);
}

TEST_F(ProfileTest, LongValuesAreCutAt2047Bytes)
{
    // In u the two bytes of the last character fall on positions 2047 and 2048. The cut at 2047
    // would split it, so the whole character goes and 2046 remain.
    write("[A]\nk=" + QByteArray(3000, 'x') + "\nu=" + QByteArray(2046, 'x') + "\xC3\xA9tail\n");
    ProfileFile p = loaded();
    EXPECT_EQ(p.rawValue("A", "k")->size(), 2047);
    EXPECT_EQ(p.value("A", "u"), QString(2046, 'x')) << "a UTF-8 character is not cut in two";
}

TEST_F(ProfileTest, SectionEntriesInFileOrder)
{
    write("[SENSOR]\n"
          "CO=2,ppm\n"
          "; not an entry\n"
          "\n"
          "  H2S = 1,ppm  \n"
          "junk line without equals\n"
          "CO=3\n"
          "[Other]\n"
          "x=1\n");
    ProfileFile p = loaded();
    // Blanks around the key and at the line end are removed; comments, blank lines and lines
    // without "=" are left out. Both CO lines stay, unlike in a lookup by key, which finds just
    // the first.
    const std::vector<QByteArray> expected = {"CO=2,ppm", "H2S=1,ppm", "CO=3"};
    EXPECT_EQ(p.sectionLines("sensor"), expected);
    EXPECT_EQ(p.sectionLines("SENSOR"), expected);
    EXPECT_TRUE(p.sectionLines("absent").empty());
}

TEST_F(ProfileTest, MissingFileReadsEmptyAndWriteCreatesIt)
{
    ProfileFile p(path("new.ini"));
    // A missing file is not an error for load: it counts as empty, which lets the first write
    // create it.
    EXPECT_TRUE(p.load());
    EXPECT_FALSE(p.contains("A", "b"));
    EXPECT_EQ(ReadProfileString(path("new.ini"), "A", "b", "dflt"), "dflt");
    ASSERT_TRUE(WriteProfileString(path("new.ini"), "FOLDER", "DATA", "/x"));
    ASSERT_TRUE(WriteProfileInt(path("new.ini"), "SET", "LANGUAGE", 1));
    EXPECT_EQ(read("new.ini"), "[FOLDER]\r\nDATA=/x\r\n[SET]\r\nLANGUAGE=1\r\n");
}

TEST_F(ProfileTest, WritingOneKeyKeepsTheRestOfAFileEditedByHand)
{
    const QByteArray original =
        "; settings of the service tool\n"
        "[Folder]\n"
        "UpgradeFile = /fw/a.img   ; keep me\n"
        "# another comment\n"
        "\n"
        "[SENSOR]\n"
        "CO=2,ppm,C,180,0,1000\n"
        "\n"
        "[window]\n"
        "WIDTH=600\n";
    write(original);
    // The new key goes after the last line of its section that is not blank, here a comment, so
    // the blank line before [SENSOR] stays where it was.
    ASSERT_TRUE(WriteProfileString(path(), "FOLDER", "Data", "/home/t/logs"));
    // Only the value changes; the key keeps the file's spelling WIDTH.
    ASSERT_TRUE(WriteProfileString(path(), "WINDOW", "width", "640"));
    // An unknown section is appended at the end. The file uses LF, and the added lines do too.
    ASSERT_TRUE(WriteProfileString(path(), "SensorCal", "CO", "500"));
    EXPECT_EQ(read(),
              "; settings of the service tool\n"
              "[Folder]\n"
              "UpgradeFile = /fw/a.img   ; keep me\n"
              "# another comment\n"
              "Data=/home/t/logs\n"
              "\n"
              "[SENSOR]\n"
              "CO=2,ppm,C,180,0,1000\n"
              "\n"
              "[window]\n"
              "WIDTH=640\n"
              "[SensorCal]\n"
              "CO=500\n");
    // The file is replaced, not rewritten in place: no temporary file stays behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"test.ini"}));
}

TEST_F(ProfileTest, ValuesReadBackAsWrittenAlsoWithAPlainIniReader)
{
    // Reading strips outer blanks and one pair of quotes, so the padded and the quoted value come
    // back whole only if writing protects them.
    const QStringList values = {"/plain/path", "  padded  ", "\"quoted\"", "", "C:\\Data\\Logs", "Grüße/ü"};
    for (int i = 0; i < values.size(); ++i)
        ASSERT_TRUE(WriteProfileString(path(), "FOLDER", QString("K%1").arg(i), values[i]));
    for (int i = 0; i < values.size(); ++i)
        EXPECT_EQ(ReadProfileString(path(), "folder", QString("k%1").arg(i)), values[i]) << i;

    // QSettings knows nothing of ProfileFile's own rules, so it shows that the plain and the
    // accented value are ordinary INI text.
    QSettings plain(path(), QSettings::IniFormat);
    EXPECT_EQ(plain.value("FOLDER/K0").toString(), "/plain/path");
    EXPECT_EQ(plain.value("FOLDER/K5").toString(), QString("Grüße/ü"));
}

TEST_F(ProfileTest, KeysAndValuesThatWouldBreakTheFileAreRefused)
{
    write("[A]\nk=1\n");
    ProfileFile p = loaded();
    // Each refused text would change the structure when read again: a line break could start a new
    // section, "=" would end the key early, a leading ";" would make the line a comment and "]"
    // would close the header too soon.
    EXPECT_FALSE(p.setValue("A", "k", "x\r\n[B]\r\ny=2"));
    EXPECT_FALSE(p.setValue("A", "a=b", "1"));
    EXPECT_FALSE(p.setValue("A", ";k", "1"));
    EXPECT_FALSE(p.setValue("A", "", "1"));
    EXPECT_FALSE(p.setValue("A]", "k", "1"));
    EXPECT_FALSE(WriteProfileString(path(), "A", "k", "two\nlines"));
    EXPECT_EQ(read(), "[A]\nk=1\n");
}

TEST_F(ProfileTest, AFailedWriteIsReportedAndLeavesTheOldFile)
{
    QString missingFolderError;
    // The folder is not created on the way; the write fails and fills the error text.
    EXPECT_FALSE(WriteProfileString(path("absent/x.ini"), "A", "k", "1", &missingFolderError));
    EXPECT_FALSE(missingFolderError.isEmpty());

    write("[A]\nk=1\n");
    // The folder is locked, not the file, because replacing a file needs the right to create and
    // rename entries in its folder.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QString error;
    bool written = WriteProfileString(path(), "A", "k", "2", &error);
    // The rights are restored before any check or skip can leave the test, or the temporary folder
    // could not be deleted.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (written) GTEST_SKIP() << "the folder stays writable for this user (root)";
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(read(), "[A]\nk=1\n");
}

TEST_F(ProfileTest, EightBitFilesStayInTheirCodePage)
{
    // The literal is split before the "e" because a hex escape takes every hex digit that follows
    // it.
    write("\xEF\xBB\xBF[A]\r\nname=Stra\xC3\x9F" "e\r\n", "utf8.ini");
    ProfileFile u = loaded("utf8.ini");
    EXPECT_TRUE(u.isUtf8());
    EXPECT_EQ(u.value("A", "name"), QString("Straße"));

    // DF followed by "e" is not valid UTF-8, so the file is taken as Windows-1252, in which 80 is
    // the euro sign.
    write("[A]\r\nname=Stra\xDF" "e \x80\r\n", "ansi.ini");
    ProfileFile a = loaded("ansi.ini");
    EXPECT_FALSE(a.isUtf8());
    EXPECT_EQ(a.value("A", "name"), QString("Straße €"));
    ASSERT_TRUE(a.setValue("A", "other", "Größe"));
    ASSERT_TRUE(a.save());
    // The new value fits the code page, so it is written as F6 and DF and the old bytes stay as
    // they were.
    EXPECT_EQ(read("ansi.ini"), "[A]\r\nname=Stra\xDF" "e \x80\r\nother=Gr\xF6\xDF" "e\r\n");

    ASSERT_TRUE(WriteProfileString(path("utf8.ini"), "A", "k", "x"));
    EXPECT_TRUE(read("utf8.ini").startsWith("\xEF\xBB\xBF[A]\r\n"));
}

TEST_F(ProfileTest, WhatIsWrittenReadsBackAsWrittenWhateverTheBytesLookLike)
{
    const QString looksUtf8 = QString::fromUtf8("\xC3\x83\xC2\xA9");  // "Ã©": in 8 bits C3 A9, UTF-8 for "é"
    // The third case is the delicate one. E9 is the only byte that marks the file as 8-bit;
    // writing C3 A9 in its place would leave a file that is valid UTF-8 throughout, and the value
    // would read back as a single "é". The value has to survive all the same. In the second case
    // the Greek letter has no place in the code page, so the file cannot stay 8-bit.
    const struct {
        const char* name;
        QByteArray file;  // key "other" holds the text Straße in the file's encoding
        QString value;
    } cases[] = {
        {"8-bit, UTF-8-looking value", "[A]\r\nother=Stra\xDF" "e\r\n", looksUtf8},
        {"8-bit, value outside the code page", "[A]\r\nother=Stra\xDF" "e\r\n", QString::fromUtf8("\xCE\xA9 \xE2\x82\xAC")},
        {"8-bit, its only 8-bit value replaced", "[A]\r\nk=\xE9\r\nother=Strasse\r\n", looksUtf8},
        {"UTF-8, 8-bit-looking value", "[A]\r\nother=Stra\xC3\x9F" "e\r\n", QString::fromUtf8("\xC3\x9F\xC3\xA9")},
        {"UTF-8, UTF-8-looking value", "[A]\r\nother=Stra\xC3\x9F" "e\r\n", looksUtf8},
        {"missing file", {}, looksUtf8},
    };
    for (const auto& c : cases) {
        QFile::remove(path());
        // A null array stands for no file at all, which differs from an empty file.
        if (!c.file.isNull()) write(c.file);
        // Read before the write, so that a change of the file's encoding cannot silently alter a
        // value nobody touched.
        const QString other = ReadProfileString(path(), "A", "other");
        ASSERT_TRUE(WriteProfileString(path(), "A", "k", c.value)) << c.name;
        EXPECT_EQ(ReadProfileString(path(), "A", "k"), c.value) << c.name;
        EXPECT_EQ(ReadProfileString(path(), "A", "other"), other) << c.name;
        // A second write into the file as it now is.
        ASSERT_TRUE(WriteProfileString(path(), "A", "k2", QString::fromUtf8("\xC3\xA9"))) << c.name;
        // The second write must recognise the encoding the first one left behind; a wrong guess
        // would spoil k here.
        EXPECT_EQ(ReadProfileString(path(), "A", "k"), c.value) << c.name;
        EXPECT_EQ(ReadProfileString(path(), "A", "k2"), QString::fromUtf8("\xC3\xA9")) << c.name;
    }

    // In an 8-bit file a value is read in the file's code page, also when its
    // own bytes happen to be valid UTF-8.
    write("[A]\r\nk=\xC3\xA9\r\nother=Stra\xDF" "e\r\n");
    // The DF in the other line makes the whole file 8-bit, so C3 A9 are two characters.
    EXPECT_EQ(ReadProfileString(path(), "A", "k"), looksUtf8);
    // And a file that fits the code page stays in it.
    ASSERT_TRUE(WriteProfileString(path(), "A", "k", looksUtf8));
    // The DF still marks the file as 8-bit after the write, so no conversion is needed and the
    // bytes come out the same.
    EXPECT_EQ(read(), "[A]\r\nk=\xC3\xA9\r\nother=Stra\xDF" "e\r\n");
}

TEST_F(ProfileTest, NamesOutsideAsciiAreFoundAndWrittenInTheFilesEncoding)
{
    // An 8-bit file names a sensor type "Öl" and a section "Größe" in its code page.
    write("[SENSORCAL]\r\n\xD6l=120\r\n[Gr\xF6\xDF" "e]\r\nk=1\r\n");
    ProfileFile p = loaded();
    ASSERT_FALSE(p.isUtf8());
    // The name is looked up in the file's encoding: "Ö" is the single byte D6 here, not C3 96.
    EXPECT_EQ(p.value("SENSORCAL", QString::fromUtf8("\xC3\x96l")), QString("120"));
    EXPECT_EQ(p.value(QString::fromUtf8("Gr\xC3\xB6\xC3\x9F" "e"), "k"), QString("1"));
    ASSERT_TRUE(p.setValue("SENSORCAL", QString::fromUtf8("\xC3\x96l"), "130"));
    ASSERT_TRUE(p.setValue(QString::fromUtf8("Gr\xC3\xB6\xC3\x9F" "e"), QString::fromUtf8("\xC3\xA4"), "2"));
    ASSERT_TRUE(p.save());
    EXPECT_EQ(read(), "[SENSORCAL]\r\n\xD6l=130\r\n[Gr\xF6\xDF" "e]\r\nk=1\r\n\xE4=2\r\n");

    // A name the code page cannot hold turns the file into UTF-8, as a value does.
    ASSERT_TRUE(WriteProfileString(path(), "SENSORCAL", QString::fromUtf8("\xCE\xA9"), "5"));
    // Converting covers names as well as values: D6 becomes C3 96 and E4 becomes C3 A4, in the
    // keys and in the section header. Otherwise the older entries could no longer be found. No
    // byte order mark is added.
    EXPECT_EQ(read(), "[SENSORCAL]\r\n\xC3\x96l=130\r\n\xCE\xA9=5\r\n[Gr\xC3\xB6\xC3\x9F" "e]\r\nk=1\r\n\xC3\xA4=2\r\n");
    EXPECT_EQ(ReadProfileString(path(), "SENSORCAL", QString::fromUtf8("\xC3\x96l")), QString("130"));
}

TEST_F(ProfileTest, AByteOrderMarkInsideAUtf8FileBelongsToTheNameItStarts)
{
    // The file's own mark is taken off; a second one, at the start of a line,
    // is part of that line's key and its key is found by the name listed.
    write("\xEF\xBB\xBF[SET]\r\n\xEF\xBB\xBF" "AGE=1\r\nAGE=2\r\n");
    ProfileFile p = loaded();
    ASSERT_TRUE(p.isUtf8());
    const std::vector<QByteArray> lines = p.sectionLines("SET");
    ASSERT_EQ(lines.size(), 2u);
    // Takes the key as raw bytes up to "=", decodes it and looks it up again by that name, so
    // decoding must not drop the mark. Without it the name would be "AGE" and the lookup would
    // give 2 instead of 1.
    const QString marked = p.decode(lines[0].left(lines[0].indexOf('=')));
    EXPECT_EQ(marked, QString(QChar(0xFEFF)) + "AGE");
    EXPECT_EQ(p.value("SET", marked), QString("1"));
    EXPECT_EQ(p.value("SET", "AGE"), QString("2"));
}

TEST_F(ProfileTest, BytesTheCodePageLeavesUndefinedReadAndWriteBackUnchanged)
{
    // Windows-1252 assigns no character to 81, 8D, 8F, 90 and 9D. They must still survive decoding
    // and encoding, or saving a file would damage lines that were not edited.
    for (int b = 0; b < 256; ++b) {
        const QByteArray byte(1, char(b));
        EXPECT_EQ(EncodeWindows1252(DecodeWindows1252(byte)), std::optional<QByteArray>(byte)) << b;
    }
    write("[A]\r\nk\x8F=1\r\nv=\x81\x8D\x90\x9D\r\n");
    ProfileFile p = loaded();
    ASSERT_FALSE(p.isUtf8());
    // An undefined byte decodes to the character with the same number, so 8F in a key is found as
    // U+008F.
    EXPECT_EQ(p.value("A", QString(QChar(u'k')) + QChar(0x8F)), QString("1"));
    // The value passes through a QString on its way to the copy, so both directions are tested
    // with the other four bytes.
    ASSERT_TRUE(p.setValue("A", "copy", p.value("A", "v")));
    ASSERT_TRUE(p.save());
    EXPECT_EQ(read(), "[A]\r\nk\x8F=1\r\nv=\x81\x8D\x90\x9D\r\ncopy=\x81\x8D\x90\x9D\r\n");
}

// Looks a name up in a folder while only the lower-case spelling exists, again once the exact one
// has been added, and finally for a name that is not there. An exact match wins over one that
// differs in case, and without a match the path is returned as asked for, which a caller can use
// to create the file.
TEST(FindPathIgnoringCase, MatchesAnyCaseAndPrefersTheExactName)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    QDir(dir.path()).mkdir("language");
    EXPECT_EQ(FindPathIgnoringCase(folder, "Language"), folder + "language");
    QDir(dir.path()).mkdir("Language");
    EXPECT_EQ(FindPathIgnoringCase(folder, "Language"), folder + "Language");
    EXPECT_EQ(FindPathIgnoringCase(folder, "Absent.INI"), folder + "Absent.INI");
}

}  // namespace
