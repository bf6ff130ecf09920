#pragma once
// Settings file LUMARO.INI, the sensor type table, the installed languages and
// the remembered folders of the file dialogs.
#include <cstdint>
#include <vector>

#include <QDate>
#include <QString>
#include <QStringList>

struct RSensorType {
    QString Name;
    std::uint8_t Code = 0;
    QString Units;
    QString Tag;
    std::int16_t CalTime = 0;
    float RangeLow = 0;
    float RangeHigh = 0;
};

struct RLangList {
    QString Name;
    std::int32_t Number = 0;
    QString FontName;
    std::int32_t FontSize = 0;
    // The key ("1" to "20") of Language/Language.INI the entry was read from;
    // 0 when unknown. The font entry is written back under this key.
    std::int32_t IndexKey = 0;
};

// Process-wide tables, filled by LoadSettings.
extern std::vector<RSensorType> SensorTypes;
extern std::vector<RLangList> LanguageList;
extern std::int32_t LanguageIndex;
// The working folder with a trailing separator, set once at start.
extern QString AppFolder;

const std::vector<RSensorType>& BuiltInSensorTypes();

// Fills SensorTypes, LanguageIndex and LanguageList from AppFolder; returns
// the path of the last firmware image ([Folder] "UpgradeFile"). LanguageList
// may be empty (no language installed); LanguageIndex is then 0.
QString LoadSettings();
// Why the last LoadSettings could not use a file it looked at: LUMARO.INI or
// Language/Language.INI refused or unreadable (then read as empty), a listed
// language file that is not a regular file (then left out). One text per
// file, naming it; empty when all went well.
const QStringList& SettingsProblems();

int FindSensorType(std::uint8_t code);

QString GetAppFolder();
QString SettingsFilePath();        // AppFolder + "LUMARO.INI" (found regardless of case)
QString LanguageFolderPath();      // AppFolder + "Language/" (found regardless of case)
QString LanguageIndexFilePath();   // LanguageFolderPath() + "Language.INI" (regardless of case)
// The file LanguageFolderPath() + name + ".INI", found regardless of case;
// empty for a name that is not a plain file name (path separators, "..").
QString LanguageFilePath(const QString& name);
QString GetFolder(const QString& name);

// [HISTORY] of LUMARO.INI: where the instrument history is kept. The database
// file is "Database" (a path relative to AppFolder unless absolute), or
// AppFolder + "LUMARO.DB" when the key is absent or empty.
QString HistoryDatabasePath();
// "Server": the connection string of a shared PostgreSQL server, as written;
// empty when the history stays on this bench.
QString HistoryServerSetting();
// Returns false when the settings file could not be written (it then stays as it was).
bool SetFolder(const QString& name, const QString& folder);

// The bump test's time limits, [BUMPTEST] of the settings file: Limit= the
// seconds in which the alarm must trip once the test gas is applied, and
// ClearLimit= the seconds in which the reading must come back once it is
// removed. A missing key, or a value that is not a whole number from 1 to
// kMaxLimitSeconds, gives the default.
struct BumpTestSettings {
    static constexpr int kDefaultLimitSeconds = 60;
    static constexpr int kDefaultClearLimitSeconds = 120;
    static constexpr int kMaxLimitSeconds = 3600;
    int limitSeconds = kDefaultLimitSeconds;
    int clearLimitSeconds = kDefaultClearLimitSeconds;
};
BumpTestSettings LoadBumpTestSettings();

// The service shop on calibration certificates, [CERTIFICATE] of the settings
// file: Shop= its name, Address= its address (lines separated by "|"), Logo=
// a PNG or SVG file (a relative path is taken from AppFolder), Technician=
// the name to print instead of the login. Missing keys are empty.
struct CertificateSettings {
    QString shop;
    QStringList address;
    QString logoPath;
    QString technician;
};
CertificateSettings LoadCertificateSettings();

// The test gas cylinder last used for a sensor type, [SENSORCAL] of the
// settings file beside the type's span gas (key <Name>): <Name>.Lot= its lot
// number and <Name>.Expiry= its expiry date as YYYY-MM-DD. A missing key
// gives an empty lot number or an unknown date.
struct CylinderSettings {
    QString lot;
    QDate expiry;  // invalid when unknown
};
CylinderSettings LoadCylinderSettings(const QString& typeName);
// Writes both keys (an unknown date as an empty value); false when the
// settings file could not be written (it then stays as it was).
bool StoreCylinderSettings(const QString& typeName, const CylinderSettings& cylinder);
