#include "AccessibleLabels.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>

namespace {

// The caption a value label is read under, kept on the label itself.
constexpr char kCaptionProperty[] = "accessibleCaption";

class ValueLabelInterface : public QAccessibleWidget {
public:
    explicit ValueLabelInterface(QLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override
    {
        const QString value = label()->text().trimmed();
        switch (t) {
        case QAccessible::Name: {
            const QString caption = label()->property(kCaptionProperty).toString();
            return value.isEmpty() ? caption : caption + QStringLiteral(": ") + value;
        }
        case QAccessible::Value:
            return value;
        default:
            return QAccessibleWidget::text(t);
        }
    }

private:
    QLabel* label() const { return static_cast<QLabel*>(object()); }
};

QAccessibleInterface* ValueLabelFactory(const QString&, QObject* object)
{
    auto* label = qobject_cast<QLabel*>(object);
    if (label && label->property(kCaptionProperty).isValid())
        return new ValueLabelInterface(label);
    return nullptr;
}

}  // namespace

void ExposeValueLabel(QLabel* label, const QString& caption)
{
    static const bool installed = [] {
        QAccessible::installFactory(ValueLabelFactory);
        return true;
    }();
    (void)installed;

    // The label's own text must not be hidden behind a fixed name; without
    // one, every new text is announced as a change of the name.
    label->setAccessibleName(QString());
    label->setProperty(kCaptionProperty, caption);
    // An interface made before the label became a value label (its texts set
    // while the form was built) is dropped, so the next query makes ours.
    if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(label);
        iface && !dynamic_cast<ValueLabelInterface*>(iface)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
    }
    QAccessibleEvent changed(label, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}
