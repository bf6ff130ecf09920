// The calibration certificate: a real PDF in a temporary folder, its text read
// back with pdftotext for every field, its page rendered with pdftoppm to find
// the result's colour, in English and German, with PNG and SVG logos.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "Certificate.h"
#include "Languages.h"
#include "MessageTable.h"
#include "PdfText.h"
#include "PlatformError.h"
#include "ProfileFile.h"

namespace {

// The application is built on the first call and shared by every later one, since Qt allows only
// one per process. argc and argv are static because QGuiApplication keeps referring to them for as
// long as it lives.
QGuiApplication& App()
{
    static int argc = 1;
    static char name[] = "certificate_test";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    return app;
}

// Loads a shipped language file (1 English, 2 German) into the message table.
void LoadLanguage(int number)
{
    AppFolder = QStringLiteral(LUMARO_LANG_DIR "/../");
    LanguageList = {{QStringLiteral("English"), 1, {}, 0, 1}, {QStringLiteral("German"), 2, {}, 0, 2}};
    // The loader takes a zero-based position in LanguageList, so number 2 loads entry 1, German.
    // The list and AppFolder are globals set just above, and both stay set after the call.
    const LanguageLoadResult r = LoadMessageTable(number - 1);
    ASSERT_TRUE(r.fileFound) << r.path.toStdString();
}

// A complete, passed certificate that each test copies and changes in one or two places. The
// expected strings in the tests repeat these values, so a change here needs the same change there.
CertificateData Sample()
{
    CertificateData d;
    d.shop = QStringLiteral("Nordgas Service GmbH");
    d.address = {QStringLiteral("Hafenstraße 12"), QStringLiteral("20457 Hamburg")};
    d.number = QStringLiteral("2025-000042");
    d.serialNumber = QStringLiteral("QA7731K02");
    d.model = QStringLiteral("QOR410P");
    d.firmware = QStringLiteral("3.5");
    d.sensorType = QStringLiteral("H2S");
    d.userId = QStringLiteral("TECH01");
    d.unit = QStringLiteral("ppm");
    d.time = QDateTime(QDate(2025, 3, 14), QTime(9, 26), Qt::LocalTime);
    // Counted in tenths: 250 is expected on the page as "25.0 ppm".
    d.concentration = 250;
    d.lot = QStringLiteral("LOT-88A17");
    d.expiry = QDate(2026, 1, 31);
    d.zeroReading = QStringLiteral("0.1");
    d.spanReading = QStringLiteral("24.8");
    // Each pair is the count before and after the calibration, so this one is read back as "Zero
    // 819 822".
    d.zeroCount = {819, 822};
    d.spanCount = {5476, 5391};
    d.minSpanCount = {1822, 1822};
    d.passed = true;
    d.nextDue = QDate(2025, 6, 12);
    d.technician = QStringLiteral("J. Brandt");
    return d;
}

bool HaveTool(const char* tool)
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty();
}

// Runs a tool to its end, for at most a minute, and returns its standard output. A timeout or a
// non-zero exit code marks the test as failed, but the output so far is still returned and the
// caller goes on.
QByteArray RunTool(const QString& tool, const QStringList& args)
{
    QProcess p;
    p.start(tool, args);
    EXPECT_TRUE(p.waitForFinished(60000)) << tool.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

// The first page at a low resolution.
QImage Render(const QString& pdf, const QString& dir)
{
    const QString prefix = dir + QStringLiteral("/page");
    // With -singlefile pdftoppm adds no page number to the prefix, so the picture is exactly
    // page.png, the name loaded below. At 40 dpi an A4 page is about 331 by 468 pixels; the pixel
    // thresholds in the tests depend on this resolution. Another call with the same folder
    // overwrites the picture.
    RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-png"),
                                         QStringLiteral("-singlefile"), pdf, prefix});
    return QImage(prefix + QStringLiteral(".png"));
}

int PixelsNear(const QImage& image, QColor colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Each channel may differ by at most 11, so red 0xc6 (198) matches 187 to 209. This
            // absorbs small rendering differences, while the blended pixels at the edges of
            // letters mostly fall outside and are not counted.
            if (std::abs(c.red() - colour.red()) < 12 && std::abs(c.green() - colour.green()) < 12 &&
                std::abs(c.blue() - colour.blue()) < 12)
                ++n;
        }
    return n;
}

const QColor kGreen(0x1b, 0x7f, 0x3b);
const QColor kRed(0xc6, 0x28, 0x28);

// Gives each test its own temporary folder, removed together with the fixture, and skips the test
// when the poppler tools are not found.
class Certificate : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        if (!HaveTool("pdftotext") || !HaveTool("pdftoppm"))
            GTEST_SKIP() << "poppler-utils is not installed (scripts/install-deps.sh installs it)";
        // A fatal failure in SetUp keeps the test body from running, so no test writes into an
        // invalid folder.
        ASSERT_TRUE(dir.isValid());
    }
    QString Write(const CertificateData& d, const QString& name = QStringLiteral("cert.pdf"),
                  QStringList* problems = nullptr)
    {
        const QString path = dir.filePath(name);
        // An exception thrown here leaves the helper and fails the calling test. The problems list
        // stays null unless the test wants to look at it.
        WriteCertificatePdf(d, path, {}, problems);
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(Certificate, EveryFieldInEnglish)
{
    LoadLanguage(1);
    const QString pdf = Write(Sample());
    const QString text = PdfText(pdf);
    // Label and value are matched as one string with a single space between them, which also
    // proves that they stand next to each other in the extracted text.
    for (const char* expected : {
             "Nordgas Service GmbH", "Hafenstraße 12", "20457 Hamburg",
             "Calibration Certificate", "Certificate No. 2025-000042",
             "Serial Number QA7731K02", "Model QOR410P", "Firmware Version 3.5", "Sensor Type H2S", "User ID TECH01",
             "Date and time 2025-03-14 09:26", "Technician J. Brandt", "Next calibration due 2025-06-12",
             "Test gas cylinder", "Concentration 25.0 ppm", "Lot number LOT-88A17", "Expiry date 2026-01-31",
             "Before After", "Zero 819 822", "Span 5476 5391", "Min. Span 1822 1822",
             "Reading in zero gas 0.1 ppm", "Reading in span gas 24.8 ppm",
             "Result Passed", "Signature (J. Brandt)", "Date"}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\nin: " << text.toStdString();
    }
    EXPECT_FALSE(text.contains(QStringLiteral("Failed")));
    const QString info = QString::fromUtf8(RunTool(QStringLiteral("pdfinfo"), {pdf}));
    // The line break after the 1 matters: without it, 10 or 12 pages would match too.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("(A4)"))) << info.toStdString();

    const QImage page = Render(pdf, dir.path());
    ASSERT_FALSE(page.isNull());
    EXPECT_GT(PixelsNear(page, kGreen), 500) << "the result in green";
    // No red pixel at all is allowed, so any other page element drawn close to this red would
    // break the test.
    EXPECT_EQ(PixelsNear(page, kRed), 0);
}

TEST_F(Certificate, AFailedOneSaysSoInRed)
{
    LoadLanguage(1);
    CertificateData d = Sample();
    // The readings stay those of the passed sample, so the flag alone must turn the wording and
    // the colour.
    d.passed = false;
    const QString pdf = Write(d);
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Result Failed"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Passed")));
    const QImage page = Render(pdf, dir.path());
    EXPECT_GT(PixelsNear(page, kRed), 500);
    EXPECT_EQ(PixelsNear(page, kGreen), 0);
}

TEST_F(Certificate, GermanTextsInGerman)
{
    LoadLanguage(2);
    CertificateData d = Sample();
    d.passed = false;
    d.nextDue = QDate();  // the detector holds no interval
    // A missing count is expected as an en dash in its column: "Null – 822".
    d.zeroCount.before.reset();
    const QString text = PdfText(Write(d));
    for (const char* expected : {"Kalibrierzertifikat", "Zertifikat-Nr. 2025-000042", "Seriennummer QA7731K02",
                                 "Gerät", "Prüfgasflasche", "Chargennummer LOT-88A17", "Verfallsdatum 2026-01-31",
                                 "Vorher Nachher", "Null \u2013 822", "Nächste Kalibrierung fällig Kein Intervall eingestellt",
                                 "Ergebnis Nicht bestanden", "Unterschrift", "Techniker J. Brandt"}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\nin: " << text.toStdString();
    }
    EXPECT_FALSE(text.contains(QStringLiteral("Certificate")));
    // The message table is global, so English is put back for whatever runs next in this process.
    LoadLanguage(1);
}

TEST_F(Certificate, LogosPngAndSvgAndAMissingOne)
{
    LoadLanguage(1);
    QImage png(120, 60, QImage::Format_RGB32);
    // The same blue as the SVG's fill, so one colour check serves both logos.
    png.fill(QColor(0x20, 0x40, 0xc0));
    const QString pngPath = dir.filePath(QStringLiteral("logo.png"));
    ASSERT_TRUE(png.save(pngPath));
    const QString svgPath = dir.filePath(QStringLiteral("logo.svg"));
    QFile svg(svgPath);
    ASSERT_TRUE(svg.open(QIODevice::WriteOnly));
    svg.write("<svg xmlns='http://www.w3.org/2000/svg' width='200' height='80'>"
              "<rect width='200' height='80' fill='#2040c0'/></svg>");
    svg.close();

    const QColor logoBlue(0x20, 0x40, 0xc0);
    // Both rounds write the same logo.pdf and page.png, one after the other; the trace tells which
    // logo a failure belongs to.
    for (const QString& logo : {pngPath, svgPath}) {
        SCOPED_TRACE(logo.toStdString());
        CertificateData d = Sample();
        d.logoPath = logo;
        QStringList problems;
        const QString pdf = Write(d, QStringLiteral("logo.pdf"), &problems);
        EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
        EXPECT_GT(PixelsNear(Render(pdf, dir.path()), logoBlue), 100) << "the logo is drawn";
        EXPECT_TRUE(PdfText(pdf).contains(QStringLiteral("Nordgas Service GmbH")));
    }

    CertificateData d = Sample();
    d.logoPath = dir.filePath(QStringLiteral("missing.png"));
    QStringList problems;
    const QString pdf = Write(d, QStringLiteral("nologo.pdf"), &problems);
    // Fatal, because the next line reads the first entry and must not do so on an empty list.
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].contains(d.logoPath));
    EXPECT_TRUE(PdfText(pdf).contains(QStringLiteral("Calibration Certificate"))) << "made without the logo";
}

TEST_F(Certificate, TheShopFromTheSettingsFile)
{
    // The trailing slash is needed, as file names are appended directly to AppFolder.
    AppFolder = dir.path() + QLatin1Char('/');
    const QString ini = SettingsFilePath();
    ASSERT_TRUE(WriteProfileString(ini, "CERTIFICATE", "Shop", "Gas Check Ltd"));
    // The address is split at the bars, the parts are trimmed and the blank one is dropped, so
    // four parts become three lines.
    ASSERT_TRUE(WriteProfileString(ini, "CERTIFICATE", "Address", "Unit 4 | Dock Road |  | Leeds LS1 4AB"));
    ASSERT_TRUE(WriteProfileString(ini, "CERTIFICATE", "Logo", "shop.svg"));
    ASSERT_TRUE(WriteProfileString(ini, "CERTIFICATE", "Technician", "A. Patel"));
    const CertificateSettings s = LoadCertificateSettings();
    EXPECT_EQ(s.shop, "Gas Check Ltd");
    EXPECT_EQ(s.address, (QStringList{"Unit 4", "Dock Road", "Leeds LS1 4AB"}));
    // A bare file name in the settings is taken relative to AppFolder.
    EXPECT_EQ(s.logoPath, AppFolder + "shop.svg");
    CertificateData d = Sample();
    ApplyCertificateSettings(d, s);
    EXPECT_EQ(d.technician, "A. Patel");
    EXPECT_EQ(d.shop, "Gas Check Ltd");

    // Without Technician= the login given stays.
    ASSERT_TRUE(WriteProfileString(ini, "CERTIFICATE", "Technician", ""));
    // Starts from a fresh sample, since d already carries the technician from the first round.
    d = Sample();
    ApplyCertificateSettings(d, LoadCertificateSettings());
    EXPECT_EQ(d.technician, "J. Brandt");
}

TEST_F(Certificate, AFileThatCannotBeWrittenIsAnError)
{
    LoadLanguage(1);
    EXPECT_THROW(WriteCertificatePdf(Sample(), dir.filePath(QStringLiteral("no/such/folder/c.pdf"))), FileError);
    // A folder in the file's place is not replaced.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("taken.pdf")));
    EXPECT_THROW(WriteCertificatePdf(Sample(), dir.filePath(QStringLiteral("taken.pdf"))), FileError);
    // Throwing is not enough: the folder must also still be there afterwards.
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("taken.pdf"))).isDir());
}

}  // namespace
