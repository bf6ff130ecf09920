#include "AccessibleLabels.h"

#include <QAccessibleWidget>
#include <QLabel>
#include <QRect>
#include <QWidget>

namespace {

// What a value label is read under, kept on the label itself.
constexpr char kCaptionProperty[] = "accessibleCaption";
constexpr char kUnitProperty[] = "accessibleUnit";
constexpr char kRoleProperty[] = "accessibleRole";

// A value label: its name is the caption and the value, its value and its
// text the value as shown. The text interface lets a screen reader read the
// value by characters and words in its review mode.
class ValueLabelInterface : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ValueLabelInterface(QLabel* label)
        : QAccessibleWidget(label, QAccessible::Role(label->property(kRoleProperty).toInt()))
    {
    }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name: {
            const QString caption = label()->property(kCaptionProperty).toString();
            const QString value = spoken();
            if (caption.isEmpty())
                return value;
            return value.isEmpty() ? caption : caption + QStringLiteral(": ") + value;
        }
        case QAccessible::Value:
            return spoken();
        default:
            return QAccessibleWidget::text(t);
        }
    }

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // Text interface: the value as read, nothing selectable.
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int start, int end) const override { return spoken().mid(start, end - start); }
    int characterCount() const override { return int(spoken().size()); }
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* start, int* end) const override
    {
        *start = *end = offset;
        return QString();
    }

private:
    QLabel* label() const { return static_cast<QLabel*>(object()); }
    // The value as shown, with its unit when it has one.
    QString spoken() const
    {
        const QString value = label()->text().trimmed();
        const QString unit = label()->property(kUnitProperty).toString();
        return value.isEmpty() || unit.isEmpty() ? value : value + QLatin1Char(' ') + unit;
    }
};

QAccessibleInterface* ValueLabelFactory(const QString&, QObject* object)
{
    auto* label = qobject_cast<QLabel*>(object);
    if (label && label->property(kCaptionProperty).isValid())
        return new ValueLabelInterface(label);
    return nullptr;
}

void Expose(QLabel* label, const QString& caption, const QString& unit, QAccessible::Role role)
{
    static const bool installed = [] {
        QAccessible::installFactory(ValueLabelFactory);
        return true;
    }();
    (void)installed;

    // The label's own text must not be hidden behind a fixed name; without
    // one, every new text is announced as a change of the name.
    label->setAccessibleName(QString());
    const bool roleChanged = label->property(kRoleProperty).toInt() != int(role);
    label->setProperty(kCaptionProperty, caption);
    label->setProperty(kUnitProperty, unit);
    label->setProperty(kRoleProperty, int(role));
    // An interface made before the label became a value label (its texts set
    // while the form was built), or in another role, is dropped, so the next
    // query makes ours.
    if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(label);
        iface && (!dynamic_cast<ValueLabelInterface*>(iface) || roleChanged)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
    }
    QAccessibleEvent changed(label, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

}  // namespace

void ExposeValueLabel(QLabel* label, const QString& caption, const QString& unit)
{
    Expose(label, caption, unit, QAccessible::StaticText);
}

void ExposeResultLabel(QLabel* label, const QString& caption, QAccessible::Role role)
{
    Expose(label, caption, QString(), role);
}

void ShowAnnounced(QLabel* label, const QString& text)
{
    const QString before = label->text();
    // The label itself announces the change of its name.
    label->setText(text);
    if (before == text)
        return;
    QAccessibleTextUpdateEvent updated(label, 0, before, text);
    QAccessible::updateAccessibility(&updated);
}

void ApplyAccessibleNames(QObject* root, std::span<const AccessibleRow> rows, const TextLookup& text)
{
    if (!root)
        return;
    for (const AccessibleRow& row : rows) {
        auto* widget = qobject_cast<QWidget*>(FindControl(root, row.control));
        if (!widget)
            continue;
        const QString caption = text(row.text);
        auto* label = qobject_cast<QLabel*>(widget);
        if (row.kind == AccessibleKind::Value && label)
            ExposeValueLabel(label, caption);
        else if (row.kind == AccessibleKind::Result && label)
            ExposeResultLabel(label, caption);
        else
            widget->setAccessibleName(caption);
    }
}
