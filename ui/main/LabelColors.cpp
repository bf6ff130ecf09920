/*
 * Recolours a widget through a copy of its palette, keeping the other roles.
 */
#include "LabelColors.h"

#include <QWidget>

void SetColors(QWidget* w, const QColor& background, const QColor& text)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, background);
    p.setColor(QPalette::WindowText, text);
    w->setPalette(p);
}
