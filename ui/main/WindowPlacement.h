#pragma once
// The window placement kept in section [WINDOW] of the settings file.
#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

// Sizes and position are those of the window's outer frame (title bar and
// borders included), as the defaults and the minimum sizes are meant.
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

// The placement of a window whose frame (outer size and position) is frameGeometry.
WindowPlacement PlacementOfFrame(const QRect& frameGeometry);
// The inner size that makes a window with the given frame as large as the
// placement's outer size. Without a frame (no window manager) both are equal.
QSize InnerSize(const WindowPlacement& placement, const QMargins& frame);
// The frame around a window: its frame geometry less its inner geometry.
QMargins FrameMargins(const QRect& frameGeometry, const QRect& innerGeometry);

// Where to put a window of the placement's size so that it can be reached:
// the saved position when the window's title strip lies on one of the screens,
// otherwise moved into the nearest of them (a monitor that is no longer
// attached must not leave the window out of sight).
QPoint ReachablePosition(const WindowPlacement& placement, const QList<QRect>& screens);
// The placement cut down to the size of the screen it belongs to (the one its
// title strip lies on, else the nearest) and moved so that the whole window
// lies on that screen; screens are their available areas.
WindowPlacement PlacementOnScreen(const WindowPlacement& placement, const QList<QRect>& screens);
