#pragma once
// The working folder of the window (AppFolder, where LUMARO.INI and the
// Language folder lie). Started in a folder that holds its own Language
// folder, the window works there; an installed window started elsewhere (from
// the desktop menu) works in a folder of the user's, prepared from the
// installation's data folder.
#include <QString>

// The folder to work in: current when it holds a Language folder (of any
// case), or when shippedData holds none (a program run from its build
// folder); otherwise perUser.
QString ChooseWorkingFolder(const QString& current, const QString& shippedData, const QString& perUser);

// Makes folder and its Language folder, and copies into it the shipped
// language files that are missing there or older than the shipped ones; a copy
// changed since it was copied is kept. The copies can be written by the user
// (the Font menu rewrites Language.INI). False with the reason when the folder
// cannot be made or a file cannot be copied.
bool PrepareWorkingFolder(const QString& folder, const QString& shippedData, QString* error);
