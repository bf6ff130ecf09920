#pragma once
// Qt's accessibility as a screen reader sees it, without one: the platform's
// accessibility is switched on (offscreen has no client that would do it) and
// every event Qt sends to assistive technology is recorded instead, with the
// name and text of its object at the moment it was sent.
#include <vector>

#include <QAccessible>
#include <QPointer>
#include <QString>
#ifndef LUMARO_NO_QT_PRIVATE
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#endif

class AccessibilityProbe {
public:
    struct Event {
        QPointer<QObject> object;
        QAccessible::Event type;
        QString name;   // the object's accessible name as it was sent
        QString value;  // its accessible value, or the new value of a value change
        QString text;   // the new text of a text update
    };

    AccessibilityProbe()
    {
        Active() = this;
#ifndef LUMARO_NO_QT_PRIVATE
        if (QPlatformAccessibility* platform = QGuiApplicationPrivate::platformIntegration()->accessibility())
            platform->setActive(true);
#endif
        QAccessible::installUpdateHandler(&AccessibilityProbe::Record);
    }
    ~AccessibilityProbe()
    {
        QAccessible::installUpdateHandler(nullptr);
        Active() = nullptr;
    }
    AccessibilityProbe(const AccessibilityProbe&) = delete;
    AccessibilityProbe& operator=(const AccessibilityProbe&) = delete;

    // False where Qt's private interface is missing (the tests then skip).
    static bool active() { return QAccessible::isActive(); }
    void clear() { events.clear(); }

    // The events sent for one object, of one type.
    std::vector<Event> of(const QObject* object, QAccessible::Event type) const
    {
        std::vector<Event> out;
        for (const Event& e : events)
            if (e.object == object && e.type == type)
                out.push_back(e);
        return out;
    }
    // Whether a change of the object's text to this text was sent.
    bool announced(const QObject* object, const QString& text) const
    {
        for (const Event& e : events)
            if (e.object == object && e.type == QAccessible::TextUpdated && e.text == text)
                return true;
        return false;
    }

    std::vector<Event> events;

private:
    static AccessibilityProbe*& Active()
    {
        static AccessibilityProbe* probe = nullptr;
        return probe;
    }
    static void Record(QAccessibleEvent* event)
    {
        AccessibilityProbe* probe = Active();
        if (!probe)
            return;
        Event e{event->object(), event->type(), {}, {}, {}};
        if (QAccessibleInterface* iface = event->accessibleInterface()) {
            e.name = iface->text(QAccessible::Name);
            e.value = iface->text(QAccessible::Value);
        }
        if (event->type() == QAccessible::ValueChanged)
            e.value = static_cast<QAccessibleValueChangeEvent*>(event)->value().toString();
        if (event->type() == QAccessible::TextUpdated)
            e.text = static_cast<QAccessibleTextUpdateEvent*>(event)->textInserted();
        probe->events.push_back(e);
    }
};
