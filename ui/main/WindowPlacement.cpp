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
    p.width = file.intValue(kSection, QStringLiteral("WIDTH"), p.width);
    p.height = file.intValue(kSection, QStringLiteral("HEIGHT"), p.height);
    p.left = file.intValue(kSection, QStringLiteral("LEFT"), p.left);
    p.top = file.intValue(kSection, QStringLiteral("TOP"), p.top);
    return p;
}

bool WriteWindowPlacement(const QString& settingsPath, const WindowPlacement& placement, QString* error)
{
    ProfileFile file(settingsPath);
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
    return {placement.width - frame.left() - frame.right(), placement.height - frame.top() - frame.bottom()};
}

QMargins FrameMargins(const QRect& frameGeometry, const QRect& innerGeometry)
{
    return {innerGeometry.left() - frameGeometry.left(), innerGeometry.top() - frameGeometry.top(),
            frameGeometry.right() - innerGeometry.right(), frameGeometry.bottom() - innerGeometry.bottom()};
}

QPoint ReachablePosition(const WindowPlacement& placement, const QList<QRect>& screens)
{
    const QPoint saved(placement.left, placement.top);
    if (screens.isEmpty())
        return saved;
    // The strip along the top of the window by which it is dragged.
    const QRect strip(saved, QSize(std::max(placement.width, 1), 24));
    for (const QRect& s : screens) {
        const QRect common = s.intersected(strip);
        if (common.width() >= std::min(strip.width(), 60) && common.height() >= 8)
            return saved;
    }
    // Move it into the screen whose centre is nearest.
    const QRect* best = &screens.front();
    qint64 bestDistance = std::numeric_limits<qint64>::max();
    for (const QRect& s : screens) {
        const QPoint d = s.center() - strip.center();
        const qint64 distance = qint64(d.x()) * d.x() + qint64(d.y()) * d.y();
        if (distance < bestDistance) {
            bestDistance = distance;
            best = &s;
        }
    }
    const int x = std::clamp(saved.x(), best->left(), std::max(best->left(), best->right() - placement.width + 1));
    const int y = std::clamp(saved.y(), best->top(), std::max(best->top(), best->bottom() - placement.height + 1));
    return {x, y};
}
