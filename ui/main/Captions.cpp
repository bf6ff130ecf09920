#include "Captions.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>

void SetCaption(QObject* o, const QString& caption)
{
    if (auto* label = qobject_cast<QLabel*>(o))
        label->setText(caption);
    else if (auto* button = qobject_cast<QAbstractButton*>(o))
        button->setText(caption);
    else if (auto* action = qobject_cast<QAction*>(o))
        action->setText(caption);
    else if (auto* menu = qobject_cast<QMenu*>(o))
        menu->setTitle(caption);
    else if (auto* group = qobject_cast<QGroupBox*>(o))
        group->setTitle(caption);
    else if (auto* widget = qobject_cast<QWidget*>(o); widget && widget->isWindow())
        widget->setWindowTitle(caption);
}

QObject* FindControl(QObject* root, const char* name)
{
    const QLatin1String wanted(name);
    return root->objectName() == wanted ? root : root->findChild<QObject*>(wanted);
}

void ApplyCaptions(QObject* root, std::span<const CaptionRow> rows, const TextLookup& text)
{
    if (!root)
        return;
    for (const CaptionRow& row : rows) {
        QObject* o = FindControl(root, row.control);
        if (!o)
            continue;
        const QString caption = text ? text(row.text) : QString::fromUtf8(row.builtIn);
        SetCaption(o, row.indent ? QStringLiteral("  ") + caption : caption);
    }
}
