/*
 * Keeps the process-wide tables filled from LUMARO.INI and the language index, and reads or writes
 * single groups of settings on demand. The paths are built on AppFolder, so it has to be set
 * before anything here is called. LoadSettings rebuilds the sensor types first, then the
 * languages, and gathers what went wrong in a list that SettingsProblems hands out. The remaining
 * loaders and stores go back to the settings file on each call instead of using those tables.
 */
#include "Settings.h"

#include <QDir>
#include <QFileInfo>

#include "DeviceUtils.h"
#include "ProfileFile.h"
#include "TestGasCylinder.h"

std::vector<RSensorType> SensorTypes;
std::vector<RLangList> LanguageList;
std::int32_t LanguageIndex = 0;
QString AppFolder;

namespace {
// Emptied at the start of LoadSettings, so it describes the latest load only; the reference from
// SettingsProblems changes with it.
QStringList g_settingsProblems;
}

namespace {

constexpr int kMaxLanguages = 20;

// QString::toInt gives 0 for text it cannot convert, so an unusable field ends as 0 and not as an
// error.
int IntegerField(const QString& text) { return NormalizeField(FieldKind::Integer, text).toInt(); }

float DecimalField(const QString& text) { return NormalizeField(FieldKind::Decimal, text).toFloat(); }

// Takes a line of the form Name=Code,Units,Tag,CalTime,RangeLow,RangeHigh. The parts are indexed
// without a size check, which relies on SplitFields returning at least the number of fields asked
// for.
RSensorType SensorFromLine(const QString& line)
{
    const QStringList nameAndRest = SplitFields(line, QStringLiteral("="), 2);
    const QStringList f = SplitFields(nameAndRest[1], QStringLiteral(","), 6);
    RSensorType t;
    t.Name = nameAndRest[0];
    t.Code = static_cast<std::uint8_t>(IntegerField(f[0]) & 0xFF);
    t.Units = f[1];
    t.Tag = PadLeft(true, 2, QLatin1Char('S'), f[2]);
    // Keeps the low 16 bits and reads them as signed: 180 stays 180, 65535 becomes -1.
    t.CalTime = static_cast<std::int16_t>(static_cast<std::uint16_t>(IntegerField(f[3]) & 0xFFFF));
    t.RangeLow = DecimalField(f[4]);
    t.RangeHigh = DecimalField(f[5]);
    // The upper end must exceed the lower by more than 0.1, otherwise both are replaced. A line
    // with code 2 and the range 0,0 gets 0 to 300. Written as a negation so that a NaN also ends
    // in the replacement.
    if (!(double(t.RangeHigh) - 0.1 > double(t.RangeLow))) {
        t.RangeLow = 0;
        t.RangeHigh = t.Code == 2 ? 300.0f : t.Code == 4 ? 30.0f : 100.0f;
    }
    return t;
}

// A language name from the index file names a file in the language folder and
// nothing else.
bool IsPlainFileName(const QString& name)
{
    // Both kinds of slash are refused on every platform, so an index file gives the same result
    // wherever it is read.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(QChar(0));
}

}  // namespace

const std::vector<RSensorType>& BuiltInSensorTypes()
{
    // Built once on the first call and kept until the program ends, so the returned reference
    // stays valid.
    static const std::vector<RSensorType> table = {
        {QStringLiteral("H2S"), 1, QStringLiteral("ppm"), QStringLiteral("SH"), 180, 0, 100},
        {QStringLiteral("CO"), 2, QStringLiteral("ppm"), QStringLiteral("SC"), 180, 0, 1000},
        {QStringLiteral("O2"), 4, QStringLiteral("%"), QStringLiteral("SO"), 60, 0, 30},
        {QStringLiteral("SO2"), 8, QStringLiteral("ppm"), QStringLiteral("SS"), 180, 0, 150},
    };
    return table;
}

QString GetAppFolder()
{
    // Qt returns an empty path when the current folder no longer exists. The root path already
    // ends in a slash, and the check below keeps a working folder of "/" from becoming "//".
    QString folder = QDir::currentPath();
    if (folder.isEmpty()) return QDir::rootPath();
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

QString SettingsFilePath() { return FindPathIgnoringCase(AppFolder, QStringLiteral("LUMARO.INI")); }

QString LanguageFolderPath() { return FindPathIgnoringCase(AppFolder, QStringLiteral("Language")) + QLatin1Char('/'); }

QString LanguageIndexFilePath() { return FindPathIgnoringCase(LanguageFolderPath(), QStringLiteral("Language.INI")); }

// A non-empty result does not mean that the file exists; LoadSettings tests that itself.
QString LanguageFilePath(const QString& name)
{
    if (!IsPlainFileName(name)) return {};
    return FindPathIgnoringCase(LanguageFolderPath(), name + QStringLiteral(".INI"));
}

QString LoadSettings()
{
    g_settingsProblems.clear();
    QString problem;
    ProfileFile settings(SettingsFilePath());
    if (!settings.load(&problem))  // then read like a missing one, and said
        g_settingsProblems << problem;

    // Cleared first, so that loading again replaces the entries instead of appending to them.
    SensorTypes.clear();
    for (const QByteArray& line : settings.sectionLines(QStringLiteral("SENSOR")))
        SensorTypes.push_back(SensorFromLine(settings.decode(line)));
    // The built-in table stands in only when the section yields no line at all; a single line
    // there replaces all four built-in types.
    if (SensorTypes.empty()) SensorTypes = BuiltInSensorTypes();

    LanguageIndex = settings.intValue(QStringLiteral("SET"), QStringLiteral("LANGUAGE"), 0);
    const QString upgradeFile = settings.value(QStringLiteral("Folder"), QStringLiteral("UpgradeFile"));

    LanguageList.clear();
    ProfileFile index(LanguageIndexFilePath());
    if (!index.load(&problem))
        g_settingsProblems << problem;
    // The keys must run without a gap: with 1, 2 and 4 present the loop ends at 3 and never looks
    // at 4.
    for (int n = 1; n <= kMaxLanguages; ++n) {
        const QString key = QString::number(n);
        if (!index.contains(QStringLiteral("LANGUAGE"), key)) break;
        const QStringList f = SplitFields(index.value(QStringLiteral("LANGUAGE"), key), QStringLiteral(","), 4);
        const QString path = LanguageFilePath(f[0]);
        // A listed language whose file is absent is skipped without a report, and the later keys
        // are still read.
        if (path.isEmpty() || !QFileInfo::exists(path)) continue;
        if (!QFileInfo(path).isFile()) {
            g_settingsProblems << QStringLiteral("%1: not a regular file (a folder, a pipe or a device); the language is left out")
                                      .arg(path);
            continue;
        }
        // The key is stored because it can differ from the position: if the file of key 2 is
        // missing, key 3 lands at position 1.
        LanguageList.push_back({f[0], IntegerField(f[1]), f[2], IntegerField(f[3]), n});
    }

    // The index counts positions in the filtered list, not keys. The cast to int matters for an
    // empty list: the bound is then -1 and any index falls back to 0, whereas an unsigned size
    // minus 1 would wrap to a huge number.
    if (LanguageIndex < 0 || LanguageIndex > int(LanguageList.size()) - 1) LanguageIndex = 0;
    return upgradeFile;
}

const QStringList& SettingsProblems() { return g_settingsProblems; }

// Returns the position in SensorTypes or -1. The loop runs to the end, so of several entries with
// the same code the last one wins.
int FindSensorType(std::uint8_t code)
{
    int found = -1;
    for (size_t i = 0; i < SensorTypes.size(); ++i)
        if (SensorTypes[i].Code == code) found = int(i);
    return found;
}

QString GetFolder(const QString& name) { return ReadProfileString(SettingsFilePath(), QStringLiteral("FOLDER"), name); }

QString HistoryDatabasePath()
{
    const QString database =
        ReadProfileString(SettingsFilePath(), QStringLiteral("HISTORY"), QStringLiteral("Database")).trimmed();
    if (database.isEmpty()) return FindPathIgnoringCase(AppFolder, QStringLiteral("LUMARO.DB"));
    // An absolute path passes through absoluteFilePath unchanged, a relative one is joined to
    // AppFolder; cleanPath then resolves the dots, so "data/../h.db" becomes h.db in AppFolder.
    return QDir::cleanPath(QDir(AppFolder).absoluteFilePath(QDir::fromNativeSeparators(database)));
}

QString HistoryServerSetting()
{
    return ReadProfileString(SettingsFilePath(), QStringLiteral("HISTORY"), QStringLiteral("Server")).trimmed();
}

bool SetFolder(const QString& name, const QString& folder)
{
    return WriteProfileString(SettingsFilePath(), QStringLiteral("FOLDER"), name, folder);
}

namespace {

int LimitSetting(const ProfileFile& settings, const QString& key, int defaultSeconds)
{
    const int v = settings.intValue(QStringLiteral("BUMPTEST"), key, defaultSeconds);
    // A value out of range is replaced by the default, not moved to the nearest bound: for Limit,
    // both 0 and 3601 give 60.
    return v >= 1 && v <= BumpTestSettings::kMaxLimitSeconds ? v : defaultSeconds;
}

}  // namespace

BumpTestSettings LoadBumpTestSettings()
{
    ProfileFile settings(SettingsFilePath());
    settings.load();
    BumpTestSettings b;
    b.limitSeconds = LimitSetting(settings, QStringLiteral("Limit"), BumpTestSettings::kDefaultLimitSeconds);
    b.clearLimitSeconds =
        LimitSetting(settings, QStringLiteral("ClearLimit"), BumpTestSettings::kDefaultClearLimitSeconds);
    return b;
}

CertificateSettings LoadCertificateSettings()
{
    const QString section = QStringLiteral("CERTIFICATE");
    ProfileFile settings(SettingsFilePath());
    settings.load();
    CertificateSettings c;
    c.shop = settings.value(section, QStringLiteral("Shop"));
    for (const QString& line : settings.value(section, QStringLiteral("Address")).split(QLatin1Char('|'))) {
        // Empty parts are dropped, so "A | | B" gives the two lines "A" and "B".
        if (!line.trimmed().isEmpty())
            c.address << line.trimmed();
    }
    const QString logo = settings.value(section, QStringLiteral("Logo"));
    // Without this test an empty key would give the path of AppFolder itself as the logo.
    if (!logo.isEmpty())
        c.logoPath = QDir::isAbsolutePath(logo) ? logo : QDir(AppFolder).filePath(logo);
    c.technician = settings.value(section, QStringLiteral("Technician"));
    return c;
}

namespace {

const QString kSensorCalSection = QStringLiteral("SENSORCAL");

QString LotKey(const QString& typeName) { return typeName + QStringLiteral(".Lot"); }
QString ExpiryKey(const QString& typeName) { return typeName + QStringLiteral(".Expiry"); }

}  // namespace

// The lot number goes through the same cleaning here as in StoreCylinderSettings, so a hand-edited
// entry is treated like a stored one.
CylinderSettings LoadCylinderSettings(const QString& typeName)
{
    ProfileFile settings(SettingsFilePath());
    settings.load();
    CylinderSettings c;
    c.lot = CleanLotNumber(settings.value(kSensorCalSection, LotKey(typeName)));
    c.expiry = ParseCylinderExpiry(settings.value(kSensorCalSection, ExpiryKey(typeName)));
    return c;
}

bool StoreCylinderSettings(const QString& typeName, const CylinderSettings& cylinder)
{
    ProfileFile settings(SettingsFilePath());
    // A file that cannot be read is not overwritten.
    if (!settings.load())
        return false;
    // Both keys are changed in memory and written by one save, so a refusal of either returns
    // before the file is touched.
    if (!settings.setValue(kSensorCalSection, LotKey(typeName), CleanLotNumber(cylinder.lot))
        || !settings.setValue(kSensorCalSection, ExpiryKey(typeName), CylinderExpiryText(cylinder.expiry)))
        return false;
    return settings.save();
}
