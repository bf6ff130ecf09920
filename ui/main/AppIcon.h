#pragma once
// The program's icon, in the sizes the desktop's icon theme gets, for the
// window and its dialogs.
#include <QIcon>

QIcon ApplicationIcon();
