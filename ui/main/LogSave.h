#pragma once
// The window's log files: Save Event Log, Status Reading and EEPROM Read, each
// run through the host's operation frame. The records, rows and file names
// are device/ functions shared with lumaro-cli; this binds them to the
// prompts, the remembered folders and the frame.
#include "LogDownloads.h"
#include "PanelHost.h"

class OperationRecordHold;

// Downloads the log with the identity and both pages (the window's pages are
// refreshed and shown), then asks for the file and writes it: the information
// box for a log without records, the save dialog with the proposed name in
// the remembered folder, a file error reported under the operation's name.
void RunLogSave(PanelHost& host, LogKind kind);

// Asks for the file first (a cancel neither connects nor remembers a
// folder), reads the EEPROM and writes the dump; a block that fails three
// times leaves no file and is named on the status line.
void RunEepromRead(PanelHost& host);

// Writes a file the user chose; a failure is reported under the operation's
// name with the path and the system's reason. The folder is remembered
// under folderKey either way. True when the file was written. hold, when
// given, is the record of the operation that read what the file holds: it
// names the file.
bool WriteChosenFile(PanelHost& host, const QString& path, const QByteArray& bytes, const QString& folderKey,
                     const QString& operationName, OperationRecordHold* hold = nullptr);
