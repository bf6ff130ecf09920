#pragma once
// The ground and text colour of a label that shows a state (a result box, a
// status value, a due date), set through its palette; the label fills its
// ground when autoFillBackground is on.
#include <QColor>

class QWidget;

void SetColors(QWidget* w, const QColor& background, const QColor& text);

// The colours the window's states are shown in.
namespace StateColor {
inline const QColor Lime{0, 255, 0};
inline const QColor Red{255, 0, 0};
inline const QColor Amber{255, 191, 0};
inline const QColor White{255, 255, 255};
inline const QColor Black{0, 0, 0};
}  // namespace StateColor
