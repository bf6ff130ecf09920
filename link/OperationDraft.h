#pragma once
// What one device operation read and wrote, gathered while it runs: the path
// (RunDeviceOperation) fills in what passes over the link (the identity
// block, the pages before and after, what a write did not store), and the
// operation's commands add what only they know (a downloaded log, the CSV
// file made from it, a firmware image). The observer of the operation turns
// it into the operation's record when the connection has closed.
#include <functional>
#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include "GlobalUtils.h"
#include "LinkResult.h"

class OperationRecordHold;

struct OperationDraft {
    QDateTime started;  // UTC, when the operation began

    // What the detector held before the operation changed anything (for a
    // read: what it read): the last identity block and pages read before the
    // first write, the backup among them.
    std::optional<DeviceInfo> identity;
    std::optional<WirePage> settingsBefore;
    std::optional<WirePage> sensorBefore;
    // Pages read after the first write (the read-back of a page write).
    std::optional<WirePage> settingsAfter;
    std::optional<WirePage> sensorAfter;

    bool wrote = false;             // a command that changes the detector was sent
    bool spanGasWritten = false;    // a sensor page write reached the span gas
    LinkResult backupResult = 0;    // the last backup's read failed with this: nothing was written
    QStringList differingFields;    // a page write that did not read back as written

    // Added by the commands.
    QString logKind;                // "EventLog", "StatusLog", "Eeprom"
    QByteArray logImage;            // as received
    QString csvPath;                // the file written from it
    QByteArray firmwareHeader;      // the image's first block
    int firmwareCrc = -1;           // CRC of the image's body
    int firmwareAfter = -1;         // the version the detector runs after a complete upgrade
    // Further named values of the operation under stable keys (a bump
    // test's peak, a calibration's counts), kept in the record as they are.
    QJsonObject values;

    // Set by a command whose caller writes a file from what was read after
    // the connection (OperationRecordHold::Attach): the record waits there.
    OperationRecordHold* hold = nullptr;
};

// The draft of the operation that runs on this thread (inside
// RunDeviceOperation); null outside one.
OperationDraft* CurrentOperationDraft();

// Keeps the record of an operation until its caller has written the file
// made from what the operation read (a log saved after the connection
// closed, to a path the user chooses then): the record is submitted when the
// hold ends, with the file named by setFile, or with none.
class OperationRecordHold {
public:
    OperationRecordHold() = default;
    ~OperationRecordHold() { Release(); }
    OperationRecordHold(const OperationRecordHold&) = delete;
    OperationRecordHold& operator=(const OperationRecordHold&) = delete;

    // From inside the operation's commands: its record waits for this hold.
    void Attach();
    void setFile(const QString& path) { m_file = path; }
    // Submits the record now (nothing when none waits).
    void Release();

    // The observer's side: how the record is submitted, given the file.
    void Keep(std::function<void(const QString& file)> submit) { m_submit = std::move(submit); }

private:
    std::function<void(const QString&)> m_submit;
    QString m_file;
};
