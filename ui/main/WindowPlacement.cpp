/*
 * Stores the main window's outer frame in the settings file and brings a stored frame back onto
 * the screens now present. Sizes and positions include the window frame; InnerSize and
 * FrameMargins convert between it and the inner area. ReachablePosition moves a window only when
 * its top strip can't be reached, while PlacementOnScreen also shrinks it and always puts it
 * wholly on one screen. Both return the placement unchanged when there are no screens.
 */
#include "WindowPlacement.h"

#include <algorithm>
#include <limits>

#include "ProfileFile.h"

namespace {
const QString kSection = QStringLiteral("WINDOW");
}

WindowPlacement ReadWindowPlacement(const QString& settingsPath)
{
    ProfileFile file(settingsPath);
    file.load();
    WindowPlacement p;
    // The member's default is passed as the fallback, for a key that the file does not have.
    p.width = file.intValue(kSection, QStringLiteral("WIDTH"), p.width);
    p.height = file.intValue(kSection, QStringLiteral("HEIGHT"), p.height);
    p.left = file.intValue(kSection, QStringLiteral("LEFT"), p.left);
    p.top = file.intValue(kSection, QStringLiteral("TOP"), p.top);
    return p;
}

bool WriteWindowPlacement(const QString& settingsPath, const WindowPlacement& placement, QString* error)
{
    ProfileFile file(settingsPath);
    // The existing file is loaded first so that saving keeps its other settings; if that fails,
    // nothing is written over it.
    if (!file.load(error))
        return false;
    file.setValue(kSection, QStringLiteral("WIDTH"), QString::number(placement.width));
    file.setValue(kSection, QStringLiteral("HEIGHT"), QString::number(placement.height));
    file.setValue(kSection, QStringLiteral("LEFT"), QString::number(placement.left));
    file.setValue(kSection, QStringLiteral("TOP"), QString::number(placement.top));
    return file.save(error);
}

WindowPlacement PlacementOfFrame(const QRect& frameGeometry)
{
    return {frameGeometry.width(), frameGeometry.height(), frameGeometry.x(), frameGeometry.y()};
}

QSize InnerSize(const WindowPlacement& placement, const QMargins& frame)
{
    // An 816 by 639 frame with margins of 8 left, right and bottom and 31 on top leaves 800 by
    // 600.
    return {placement.width - frame.left() - frame.right(), placement.height - frame.top() - frame.bottom()};
}

QMargins FrameMargins(const QRect& frameGeometry, const QRect& innerGeometry)
{
    // QRect's right() is left + width - 1, but the one cancels out in the difference: right edges
    // 915 and 907 give 8.
    return {innerGeometry.left() - frameGeometry.left(), innerGeometry.top() - frameGeometry.top(),
            frameGeometry.right() - innerGeometry.right(), frameGeometry.bottom() - innerGeometry.bottom()};
}

namespace {

// The screen that the strip along the top of the window (by which it is
// dragged) lies on; else the one whose centre is nearest (onIt false).
const QRect& ScreenOfPlacement(const WindowPlacement& placement, const QList<QRect>& screens, bool* onIt)
{
    const QRect strip(QPoint(placement.left, placement.top), QSize(std::max(placement.width, 1), 24));
    for (const QRect& s : screens) {
        const QRect common = s.intersected(strip);
        // Enough of the strip must show to be grabbed: 60 pixels across, or all of a narrower
        // strip, and 8 down. On a screen ending at x 1919, a wide window at x 1900 shows only 20
        // and fails. The first screen that fits wins.
        if (common.width() >= std::min(strip.width(), 60) && common.height() >= 8) {
            *onIt = true;
            return s;
        }
    }
    *onIt = false;
    // Callers must pass at least one screen; the returned reference points into their list.
    const QRect* best = &screens.front();
    qint64 bestDistance = std::numeric_limits<qint64>::max();
    for (const QRect& s : screens) {
        const QPoint d = s.center() - strip.center();
        // Squared distances are enough for comparing, and 64 bits keep the squares from
        // overflowing.
        const qint64 distance = qint64(d.x()) * d.x() + qint64(d.y()) * d.y();
        if (distance < bestDistance) {
            bestDistance = distance;
            best = &s;
        }
    }
    return *best;
}

QPoint ClampedInto(const QRect& screen, const QPoint& at, const QSize& size)
{
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow. On a screen 1920 wide from 0, a width of 800 gives at most 1120; a width of 2500
    // gives 0, so the top left corner stays visible.
    return {std::clamp(at.x(), screen.left(), std::max(screen.left(), screen.right() - size.width() + 1)),
            std::clamp(at.y(), screen.top(), std::max(screen.top(), screen.bottom() - size.height() + 1))};
}

}  // namespace

QPoint ReachablePosition(const WindowPlacement& placement, const QList<QRect>& screens)
{
    const QPoint saved(placement.left, placement.top);
    if (screens.isEmpty())
        return saved;
    bool onIt = false;
    const QRect& screen = ScreenOfPlacement(placement, screens, &onIt);
    return onIt ? saved : ClampedInto(screen, saved, QSize(placement.width, placement.height));
}

WindowPlacement PlacementOnScreen(const WindowPlacement& placement, const QList<QRect>& screens)
{
    if (screens.isEmpty())
        return placement;
    bool onIt = false;
    const QRect& screen = ScreenOfPlacement(placement, screens, &onIt);
    WindowPlacement fitted = placement;
    // Shrunk before clamping, so that the position is worked out for the size the window will
    // have.
    fitted.width = std::min(placement.width, screen.width());
    fitted.height = std::min(placement.height, screen.height());
    const QPoint at = ClampedInto(screen, QPoint(placement.left, placement.top), QSize(fitted.width, fitted.height));
    fitted.left = at.x();
    fitted.top = at.y();
    return fitted;
}
