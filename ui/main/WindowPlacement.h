#pragma once
// The window placement kept in section [WINDOW] of the settings file.
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

struct WindowPlacement {
    int width = 500;
    int height = 780;
    int left = 0;
    int top = 0;
};

// Reads WIDTH, HEIGHT, LEFT and TOP; a missing file or key gives its default.
WindowPlacement ReadWindowPlacement(const QString& settingsPath);
// Writes the four keys in that order, in one write of the file. False (with a
// reason in error) when the file could not be written; it then stays as it was.
bool WriteWindowPlacement(const QString& settingsPath, const WindowPlacement& placement, QString* error = nullptr);

// Where to put a window of the placement's size so that it can be reached:
// the saved position when the window's title strip lies on one of the screens,
// otherwise moved into the nearest of them (a monitor that is no longer
// attached must not leave the window out of sight).
QPoint ReachablePosition(const WindowPlacement& placement, const QList<QRect>& screens);
