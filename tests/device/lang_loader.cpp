// Loading a language: macros, menu captions, code pages, the built-in English
// fallback, and writing the choices of language and font.
#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#ifdef __linux__
#include <sys/inotify.h>
#include <unistd.h>
#endif

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryDir>

#include "Languages.h"
#include "MessageTable.h"
#include "ProfileFile.h"
#include "Settings.h"

namespace {

// The euro sign as the CSV files write it: tells the code page in use.
QByteArray EuroInFiles() { return EncodeForFiles(QString::fromUtf8("\xE2\x82\xAC")); }

TEST(ExpandMacros, Rules)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // An unknown letter is swallowed together with its percent sign, so "50%ppm" loses one "p". A
    // percent sign before another one is dropped alone, and the second then starts a macro: "%%A"
    // expands like "%A". Letters are case-sensitive, and a percent sign at the end vanishes.
    const Case cases[] = {
        {"%B Setup", "QOR Lumaro Setup"},
        {"100%", "100"},
        {"50%ppm", "50pm"},
        {"%%A", "QOR"},
        {"%a", ""},
        {"%C/%D by %Z", "QOR410P/QOR420P by Halvex"},
        {"%A%B", "QORQOR Lumaro"},
        {"no macro", "no macro"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ExpandMacros(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

#ifdef __linux__
// Counts the openings of one file between its making and count(). Closings
// are watched too, since the system merges like events that follow each other.
class OpenCounter {
public:
    explicit OpenCounter(const QString& path)
    {
        // Non-blocking, so that the read in count() fails when the queue is empty instead of
        // waiting for another event.
        m_fd = inotify_init1(IN_NONBLOCK);
        if (m_fd >= 0)
            m_ok = inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN | IN_CLOSE) >= 0;
    }
    ~OpenCounter()
    {
        // Closing the descriptor also removes its watch.
        if (m_fd >= 0)
            close(m_fd);
    }
    // To be checked before count() is trusted: without a watch no event arrives, and the count
    // would be 0 for a file that was opened.
    bool ok() const { return m_ok; }
    // Empties the event queue, so a second call counts just the openings since the first.
    int count()
    {
        // The bytes are read through inotify_event pointers, so the buffer needs the alignment of
        // that type.
        alignas(inotify_event) char buffer[4096];
        int opens = 0;
        // Ends on 0 or on an error, which includes the "nothing queued" result of the non-blocking
        // descriptor.
        for (ssize_t n; (n = read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (char* p = buffer; p < buffer + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                if (e->mask & IN_OPEN)
                    ++opens;
                // Events differ in length: a fixed head is followed by len bytes of name, and the
                // next event starts after both.
                p += sizeof(inotify_event) + e->len;
            }
        }
        return opens;
    }

private:
    int m_fd = -1;
    bool m_ok = false;
};
#endif

// Gives each test a new temporary folder as the application folder. The paths, the language list
// and the message table are globals, so the tests set them up through files and LoadSettings() and
// clear them afterwards.
class LanguageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The slash is needed because the tests build paths by appending names directly to
        // AppFolder.
        AppFolder = dir.path() + "/";
        // write() creates files but no folders, so this one must exist first.
        QDir(dir.path()).mkdir("Language");
    }
    void TearDown() override
    {
        // These globals outlive the fixture, and the folder is deleted with it; left alone, they
        // would describe files that no longer exist.
        AppFolder.clear();
        LanguageList.clear();
        ClearMessageTable();
    }
    // Replaces the whole content of the file. A failed assertion here leaves only this helper, and
    // the calling test goes on with the failure recorded.
    void write(const QString& relative, const QByteArray& bytes) const
    {
        QFile f(AppFolder + relative);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A file that cannot be opened gives the same empty result as an empty file.
    QByteArray read(const QString& relative) const
    {
        QFile f(AppFolder + relative);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Installs English at position 0 and German at position 1. The German file differs on purpose:
    // its section names use another case, it has no "L2" caption, and it declares a code page.
    void installTwo()
    {
        // Each entry is key=name,number,font,size. The name also gives the file name, here
        // English.INI.
        write("Language/Language.INI", "[LANGUAGE]\r\n1=English,1,Tahoma,9\r\n2=German,2,Arial,10\r\n");
        write("Language/English.INI",
              "[LANGUAGE]\r\nL1=English\r\nL2=German\r\n[Data]\r\n35=OK\r\n270=%B Gas Reading\r\n"
              "504=\"  kept  \"\r\n");
        // The literal is broken after \xDF because a hex escape takes in all hex digits that
        // follow, and the "e" of "en" is one. The bytes are Windows-1252 and not valid UTF-8.
        write("Language/German.INI",
              "[language]\r\nCodePage=1252\r\nL1=Englisch\r\n[DATA]\r\n54=Schlie\xDF" "en\r\n"
              "408=\x84Ger\xE4t lesen\x93 \x80\r\n");
        // Must come after the files are written, since it builds LanguageList from them.
        LoadSettings();
    }
    QTemporaryDir dir;
};

TEST_F(LanguageTest, LoadsTextsAndMenuCaptions)
{
    installTwo();
    ASSERT_EQ(LanguageList.size(), 2u);
    LanguageLoadResult r = LoadMessageTable(0);
    EXPECT_TRUE(r.fileFound);
    EXPECT_FALSE(r.builtIn);
    EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(MessageText(35), "OK");
    EXPECT_EQ(MessageText(270), "QOR Lumaro Gas Reading");
    // The quotes around the value are removed, but they protect the blanks inside them.
    EXPECT_EQ(MessageText(504), "  kept  ");
    // A number the file does not hold gives an empty text, not an error.
    EXPECT_EQ(MessageText(36), "");
    EXPECT_EQ(LanguageMenuCaptions(), QStringList({"English", "German"}));

    // The next load first empties the table; a missing "L" key gives an empty caption.
    r = LoadMessageTable(1);
    EXPECT_TRUE(r.fileFound);
    // Text 35 was loaded from the English file before. A text missing in German stays empty and is
    // not filled from another language.
    EXPECT_EQ(MessageText(35), "");
    EXPECT_EQ(MessageText(54), QString("Schließen"));
    EXPECT_EQ(MessageText(408), QString("„Gerät lesen“ €"));
    EXPECT_EQ(LanguageMenuCaptions(), QStringList({"Englisch", ""}));
    EXPECT_EQ(EuroInFiles(), QByteArray("\x80"));  // Windows-1252
}

TEST_F(LanguageTest, AFileThatCannotBeReadGivesTheBuiltInEnglishAndSaysWhy)
{
    // Each replaces German.INI after the languages were listed (while the tool runs).
    const QString german = AppFolder + "Language/German.INI";
    // Each make() runs when German.INI is already gone, puts something else in its place and tells
    // whether that worked. The reason is a part of the error text that must name the cause.
    const struct {
        const char* name;
        std::function<bool()> make;
        const char* reason;
    } cases[] = {
        {"removed", [] { return true; }, "missing"},
        {"pipe", [&] { return mkfifo(QFile::encodeName(german).constData(), 0600) == 0; }, "not a regular file"},
        {"endless device", [&] { return QFile::link("/dev/zero", german); }, "not a regular file"},
        {"folder", [&] { return QDir().mkdir(german); }, "not a regular file"},
        {"too large",
         [&] {
             // One byte over the limit is enough. The file is extended without writing real
             // content.
             QFile f(german);
             return f.open(QIODevice::WriteOnly) && f.resize(ProfileFile::kMaxFileBytes + 1);
         },
         "larger than"},
    };
    for (const auto& c : cases) {
        // Done again in each round, because German.INI must be a regular file while LoadSettings()
        // runs; otherwise the language would not be listed and position 1 would not exist.
        installTwo();
        // A pipe, link or folder cannot be made under a name that is still taken.
        QFile::remove(german);
        ASSERT_TRUE(c.make()) << c.name;
        const LanguageLoadResult r = LoadMessageTable(1);
        EXPECT_FALSE(r.fileFound) << c.name;
        EXPECT_TRUE(r.fellBack) << c.name;
        // Neither installed file holds text 218, so it can come only from the built-in texts.
        EXPECT_EQ(MessageText(218), "Read Device") << c.name;
        // Without the captions of the file, the menu shows plain numbers, one for each listed
        // language.
        EXPECT_EQ(LanguageMenuCaptions(), QStringList({"1", "2"})) << c.name;
        EXPECT_TRUE(r.error.contains(german)) << c.name << ": " << r.error.toStdString();
        EXPECT_TRUE(r.error.contains(c.reason)) << c.name << ": " << r.error.toStdString();
        EXPECT_TRUE(LanguageFallbackNotice(r).contains(QDir::toNativeSeparators(german))) << c.name;
        // remove() deletes a file, a pipe or the link itself, and rmdir() handles the folder. The
        // name must be free again so that installTwo() can write a regular file in the next round.
        QFile::remove(german);
        QDir().rmdir(german);
    }

    // A position outside the list loads nothing.
    const LanguageLoadResult r = LoadMessageTable(5);
    EXPECT_FALSE(r.fileFound);
    // Unlike an unreadable file, a wrong position does not bring in the built-in English: the
    // table stays empty.
    EXPECT_FALSE(r.fellBack);
    EXPECT_EQ(MessageText(35), "");
}

TEST_F(LanguageTest, SettingsFilesThatAreNotRegularOrTooLargeAreRefusedAndNamed)
{
    const QString settings = AppFolder + "LUMARO.INI";
    const QString index = AppFolder + "Language/Language.INI";
    const QString german = AppFolder + "Language/German.INI";
    installTwo();
    // installTwo() writes no LUMARO.INI, so this also shows that a missing settings file is not a
    // problem worth reporting.
    ASSERT_TRUE(SettingsProblems().isEmpty());

    // Nothing here may block or read without end.
    ASSERT_EQ(mkfifo(QFile::encodeName(settings).constData(), 0600), 0);
    LoadSettings();
    ASSERT_EQ(SettingsProblems().size(), 1);
    EXPECT_TRUE(SettingsProblems()[0].startsWith(settings + ": not a regular file")) << SettingsProblems()[0].toStdString();
    // With the settings file refused, the built-in sensor types are used. The languages come from
    // their own file and are still listed.
    EXPECT_EQ(SensorTypes.size(), BuiltInSensorTypes().size());
    EXPECT_EQ(LanguageList.size(), 2u);
    EXPECT_EQ(GetFolder("DATA"), "");
    EXPECT_FALSE(SetFolder("DATA", "/tmp"));  // never replaced by a file
    // The pipe must still be there: the refused write may not have put a regular file in its
    // place.
    EXPECT_FALSE(QFileInfo(settings).isFile());
    QFile::remove(settings);

    // The link leads to a device that delivers zeros without end, so reading up to the end of the
    // file would never finish.
    ASSERT_TRUE(QFile::link("/dev/zero", settings));
    QFile::remove(german);
    ASSERT_EQ(mkfifo(QFile::encodeName(german).constData(), 0600), 0);
    LoadSettings();
    // One entry for each refused file, the settings file before the language file.
    ASSERT_EQ(SettingsProblems().size(), 2);
    EXPECT_TRUE(SettingsProblems()[0].startsWith(settings + ": not a regular file"));
    EXPECT_TRUE(SettingsProblems()[1].startsWith(german + ": not a regular file"));
    EXPECT_EQ(LanguageList.size(), 1u);  // the pipe is left out
    QFile::remove(settings);
    QFile::remove(german);

    {
        // The inner block closes the file before LoadSettings() opens it. Its first entry is
        // valid, so the empty list below shows that a file over the limit is refused whole and not
        // read up to the limit.
        QFile big(index);
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        big.write("[LANGUAGE]\r\n1=English,1,Tahoma,9\r\n");
        ASSERT_TRUE(big.resize(ProfileFile::kMaxFileBytes + 1));
    }
    LoadSettings();
    ASSERT_EQ(SettingsProblems().size(), 1);
    EXPECT_TRUE(SettingsProblems()[0].startsWith(index + ": larger than")) << SettingsProblems()[0].toStdString();
    EXPECT_TRUE(LanguageList.empty());
}

TEST_F(LanguageTest, AFileNearTheSizeLimitReadsInFullInOnePass)
{
    // Just under the limit: filler comments and sections around the texts.
    QByteArray bytes = "[LANGUAGE]\r\nL1=English\r\n";
    // Stops 40000 bytes below the limit. The 600 texts that follow take at most 14 bytes each,
    // about 8400 together, so the file stays within the limit.
    for (int i = 0; bytes.size() < ProfileFile::kMaxFileBytes - 40000; ++i)
        bytes += "[Filler" + QByteArray::number(i) + "]\r\nkey=" + QByteArray(60, 'x') + "\r\n";
    bytes += "[Data]\r\n";
    for (int n = 1; n <= 600; ++n) bytes += QByteArray::number(n) + "=Text " + QByteArray::number(n) + "\r\n";
    // Section names match without regard to case, so this is a second "Data" section. If it were
    // read, text 1 would no longer be "Text 1".
    bytes += "[data]\r\n1=second section of that name is not read\r\n";
    ASSERT_LE(bytes.size(), ProfileFile::kMaxFileBytes);
    write("Language/Language.INI", "[LANGUAGE]\r\n1=English,1,Tahoma,9\r\n");
    write("Language/English.INI", bytes);
    // Called before the counter is made, so that files opened while the languages are listed do
    // not count.
    LoadSettings();
#ifdef __linux__
    // The file is read in one pass, not once for each of its 600 texts.
    OpenCounter opens(AppFolder + "Language/English.INI");
    ASSERT_TRUE(opens.ok());
#endif
    const LanguageLoadResult r = LoadMessageTable(0);
#ifdef __linux__
    // Read right after the load, so that the one expected opening is that of LoadMessageTable().
    EXPECT_EQ(opens.count(), 1);
#endif
    ASSERT_TRUE(r.fileFound) << r.error.toStdString();
    EXPECT_EQ(MessageText(1), "Text 1");
    EXPECT_EQ(MessageText(600), "Text 600");
    EXPECT_EQ(LanguageMenuCaptions(), QStringList({"English"}));
}

TEST_F(LanguageTest, NoInstalledLanguageGivesTheBuiltInEnglishAndANotice)
{
    LoadSettings();
    ASSERT_TRUE(LanguageList.empty());
    // With an empty list the built-in texts are loaded, whereas a wrong position in a filled list
    // loads nothing.
    LanguageLoadResult r = LoadMessageTable(LanguageIndex);
    EXPECT_TRUE(r.builtIn);
    EXPECT_FALSE(r.fileFound);
    EXPECT_EQ(MessageText(218), "Read Device");
    EXPECT_EQ(MessageText(35), "OK");
    // Macros are expanded in the built-in texts too.
    EXPECT_EQ(MessageText(270), "QOR Lumaro Gas Reading");
    EXPECT_TRUE(LanguageMenuCaptions().isEmpty());
    const QString notice = NoLanguageNotice();
    EXPECT_TRUE(notice.contains(QDir::toNativeSeparators(AppFolder + "Language/"))) << notice.toStdString();
    // There is no entry to which the font could be written.
    EXPECT_FALSE(SaveLanguageFont(0, "Arial", 10));
}

TEST_F(LanguageTest, FileEncodings)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QString expected;
        int codePage;
    };
    // A byte order mark marks a file as UTF-8. Without one, bytes that form valid UTF-8 are read
    // as such even if the file declares a code page. Other bytes are read in the declared page, or
    // in Windows-1252 if none is declared: \xDC before "b" is not valid UTF-8, so it becomes "Ü".
    // The last member is the page expected for the CSV files.
    const Case cases[] = {
        {"Utf8Bom", QByteArray("\xEF\xBB\xBF[Data]\r\n1=Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC\r\n"), "Größe €", 1252},
        {"Utf8", QByteArray("[LANGUAGE]\r\nCodePage=1252\r\n[Data]\r\n1=\xC3\x9C" "bung\r\n"), "Übung", 1252},
        {"Ansi", QByteArray("[Data]\r\n1=\xDC" "bung\r\n"), "Übung", 1252},
        {"Cyrillic", QByteArray("[LANGUAGE]\r\nCodePage=1251\r\n[Data]\r\n1=\xC4\xE0\xED\xED\xFB\xE5\r\n"),
         QString::fromUtf8("Данные"), 1251},
    };
    QByteArray index = "[LANGUAGE]\r\n";
    int n = 1;
    for (const auto& c : cases) {
        write(QString("Language/%1.INI").arg(c.name), c.bytes);
        // Both %1 marks take the number and %2 the name, so the first entry is
        // "1=Utf8Bom,1,Arial,9".
        index += QString("%1=%2,%1,Arial,9\r\n").arg(n++).arg(c.name).toUtf8();
    }
    write("Language/Language.INI", index);
    LoadSettings();
    ASSERT_EQ(LanguageList.size(), std::size(cases));
    // Whether Qt can convert Windows-1251 depends on its build and the system, so that case is
    // skipped where the converter is missing.
    const bool haveCyrillic = QStringDecoder("windows-1251").isValid();
    for (size_t i = 0; i < std::size(cases); ++i) {
        if (cases[i].codePage == 1251 && !haveCyrillic) continue;
        LanguageLoadResult r = LoadMessageTable(int(i));
        EXPECT_TRUE(r.error.isEmpty()) << cases[i].name << ": " << r.error.toStdString();
        EXPECT_EQ(MessageText(1), cases[i].expected) << cases[i].name;
        // The CSV files take the code page the file declares.
        EXPECT_EQ(EuroInFiles(), QByteArray(cases[i].codePage == 1251 ? "\x88" : "\x80")) << cases[i].name;
    }
    if (haveCyrillic) {
        LoadMessageTable(3);
        EXPECT_EQ(EncodeForFiles(QString::fromUtf8("Да")), QByteArray("\xC4\xE0"));
    }
}

TEST_F(LanguageTest, UnknownCodePageIsReported)
{
    write("Language/Language.INI", "[LANGUAGE]\r\n1=Odd,1,Arial,9\r\n");
    write("Language/Odd.INI", "[LANGUAGE]\r\nCodePage=99999\r\n[Data]\r\n1=\xE9t\xE9\r\n");
    LoadSettings();
    LanguageLoadResult r = LoadMessageTable(0);
    EXPECT_TRUE(r.fileFound);
    // The error is set although the file was found and its texts were loaded, so a caller has to
    // look at both results.
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_EQ(MessageText(1), QString("été"));
    EXPECT_EQ(EuroInFiles(), QByteArray("\x80"));  // Windows-1252
}

TEST_F(LanguageTest, FilesForCsvUseTheCodePage)
{
    installTwo();
    LoadMessageTable(1);
    // A character the code page lacks becomes a question mark, here the omega; the others have a
    // byte of their own in Windows-1252.
    EXPECT_EQ(EncodeForFiles(QString("Größe € Ω „a“")), QByteArray("Gr\xF6\xDF" "e \x80 ? \x84" "a\x93"));
}

TEST_F(LanguageTest, LanguageChoiceIsWrittenToTheSettingsFile)
{
    installTwo();
    write("LUMARO.INI", "; mine\r\n[set]\r\nLanguage=0\r\n[WINDOW]\r\nWIDTH=600\r\n");
    ASSERT_TRUE(SaveLanguageChoice(1));
    // Just the value changes. The comment, the lower-case section name, the other section and the
    // line ends stay byte for byte.
    EXPECT_EQ(read("LUMARO.INI"), "; mine\r\n[set]\r\nLanguage=1\r\n[WINDOW]\r\nWIDTH=600\r\n");
    LoadSettings();
    EXPECT_EQ(LanguageIndex, 1);
}

TEST_F(LanguageTest, FontEntryIsWrittenBackUnderItsOwnKey)
{
    installTwo();
    ASSERT_TRUE(SaveLanguageFont(0, "Arial", 10));
    // The entry in memory is updated along with the file, without a new LoadSettings().
    EXPECT_EQ(LanguageList[0].FontName, "Arial");
    EXPECT_EQ(LanguageList[0].FontSize, 10);
    EXPECT_EQ(read("Language/Language.INI"), "[LANGUAGE]\r\n1=English,1,Arial,10\r\n2=German,2,Arial,10\r\n");

    // An entry whose file is missing is skipped, so German is at position 1
    // but was read from key 3: its font goes back to key 3, never over key 2.
    write("Language/Language.INI",
          "[LANGUAGE]\r\n1=English,1,Tahoma,9\r\n2=French,3,Arial,9\r\n3=German,2,Arial,9\r\n");
    LoadSettings();
    ASSERT_EQ(LanguageList.size(), 2u);
    ASSERT_TRUE(SaveLanguageFont(1, "Courier New", 12));
    EXPECT_EQ(read("Language/Language.INI"),
              "[LANGUAGE]\r\n1=English,1,Tahoma,9\r\n2=French,3,Arial,9\r\n3=German,2,Courier New,12\r\n");
    // The file has three entries but the list has two, so position 2 is past the end and nothing
    // is written.
    EXPECT_FALSE(SaveLanguageFont(2, "Arial", 10));
}

// The in-use numbers of the message table.
std::vector<int> TextsInUse()
{
    // Both ends of a range belong to it; {6, 6} is a single number. A text newly used by the
    // program needs its number here to be checked in the shipped files.
    const std::pair<int, int> ranges[] = {
        {1, 4},     {6, 6},     {9, 15},    {17, 17},   {19, 21},   {24, 24},   {28, 29},   {31, 33},
        {35, 54},   {56, 58},   {62, 62},   {64, 66},   {101, 103}, {203, 216}, {218, 218}, {220, 225},
        {229, 229}, {232, 233}, {235, 235}, {237, 237}, {239, 239}, {242, 249}, {255, 255}, {257, 257},
        {259, 271}, {287, 290}, {305, 322}, {327, 339}, {403, 404}, {406, 408}, {410, 411}, {413, 414},
        {417, 423}, {426, 433}, {451, 468}, {471, 474}, {476, 504}, {545, 568},
        {569, 588},
    };
    std::vector<int> out;
    for (auto [a, b] : ranges)
        for (int n = a; n <= b; ++n) out.push_back(n);
    return out;
}

// Texts that become CSV column names or header labels: a comma would shift the columns.
const int kCsvTexts[] = {9,   10,  11,  19,  21,  37,  38,  41,  42,  47,  48,  49,  50,  51,  52,  53,
                         58,  203, 204, 205, 211, 215, 263, 264, 265, 266, 267, 268, 307, 308, 309, 310,
                         311, 312, 313, 314, 315, 316, 322, 327, 328, 329, 330, 331, 332, 333, 334, 335, 336};

// Runs on copies of the language files from the source tree, so that a test cannot change the
// originals.
class ShippedLanguageTest : public LanguageTest {
protected:
    void SetUp() override
    {
        // Must come first: it sets AppFolder and makes the folder into which the files are copied.
        LanguageTest::SetUp();
        const QDir source(LUMARO_LANG_DIR);
        // A failed copy ends SetUp() with a fatal failure, and the test body is then not run.
        for (const QString& f : source.entryList({"*.INI"}, QDir::Files))
            ASSERT_TRUE(QFile::copy(source.filePath(f), AppFolder + "Language/" + f));
        LoadSettings();
    }
};

TEST_F(ShippedLanguageTest, EveryTextInUseIsPresentInEveryLanguage)
{
    ASSERT_EQ(LanguageList.size(), 2u);
    EXPECT_EQ(LanguageList[0].Name, "English");
    EXPECT_EQ(LanguageList[0].Number, 1);
    EXPECT_EQ(LanguageList[1].Name, "German");
    EXPECT_EQ(LanguageList[1].Number, 2);
    for (int i = 0; i < 2; ++i) {
        const std::string name = LanguageList[size_t(i)].Name.toStdString();
        LanguageLoadResult r = LoadMessageTable(i);
        ASSERT_TRUE(r.fileFound) << name;
        EXPECT_TRUE(r.error.isEmpty()) << name << ": " << r.error.toStdString();
        EXPECT_EQ(EuroInFiles(), QByteArray("\x80")) << name;  // Windows-1252
        // Trimmed first, so a text of blanks counts as missing.
        for (int n : TextsInUse()) EXPECT_FALSE(MessageText(n).trimmed().isEmpty()) << name << " text " << n;
        for (int n : kCsvTexts) EXPECT_FALSE(MessageText(n).contains(',')) << name << " text " << n;
        for (const QString& caption : LanguageMenuCaptions()) EXPECT_FALSE(caption.isEmpty()) << name;
        // Every text is representable in the code page of the CSV files.
        for (int n : TextsInUse()) EXPECT_FALSE(EncodeForFiles(MessageText(n)).contains('?') && !MessageText(n).contains('?'))
            << name << " text " << n;
    }
    LoadMessageTable(1);
    EXPECT_EQ(MessageText(54), QString("Schließen"));
    EXPECT_EQ(LanguageMenuCaptions(), QStringList({"Englisch", "Deutsch"}));
}

TEST_F(ShippedLanguageTest, MacrosInTheFilesAreKnownOnes)
{
    for (const RLangList& l : LanguageList) {
        // The raw lines are read because LoadMessageTable() has already expanded the macros, and
        // an unknown one would have vanished from the table without a trace.
        ProfileFile file(LanguageFilePath(l.Name));
        ASSERT_TRUE(file.load());
        for (const QByteArray& line : file.sectionLines("Data")) {
            const QByteArray value = line.mid(line.indexOf('=') + 1);
            // Looks at each percent sign, so a shipped text may not hold a plain one: "100%" fails
            // because nothing follows it, and "%%" because the next character is no macro letter.
            for (qsizetype at = value.indexOf('%'); at >= 0; at = value.indexOf('%', at + 1))
                EXPECT_TRUE(at + 1 < value.size() && QByteArray("ABCDZ").contains(value[at + 1]))
                    << l.Name.toStdString() << " text " << line.left(line.indexOf('=')).toStdString();
        }
    }
}

TEST_F(ShippedLanguageTest, BuiltInEnglishIsTheShippedEnglishFile)
{
    LoadMessageTable(0);
    // Covers unused numbers as well, which must be empty on both sides. A change to the shipped
    // English file therefore has to be made in the built-in texts too.
    for (int n = 1; n <= kMessageCount; ++n) EXPECT_EQ(BuiltInEnglishText(n), MessageText(n)) << n;
    // Numbers just outside the table, here 0 and 601, give an empty text.
    EXPECT_EQ(BuiltInEnglishText(0), "");
    EXPECT_EQ(BuiltInEnglishText(601), "");
}

}  // namespace
