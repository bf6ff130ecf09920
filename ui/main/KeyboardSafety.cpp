/*
 * Controls what Return does and where the focus goes around dialogs. One function strips a
 * window's push buttons of their default role, an event filter on the application turns Return
 * into a click on the focused button, and a scope object notes the window and focus when built and
 * restores them when destroyed.
 */
#include "KeyboardSafety.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

namespace {

class ReturnPressesButtonFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        // Enter on the keypad carries KeypadModifier, so that bit is masked out; Return with Ctrl,
        // Shift or Alt passes on unhandled.
        if (key->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier))
            return false;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button || !(qobject_cast<QPushButton*>(button) || qobject_cast<QToolButton*>(button)))
            return false;
        if (!button->hasFocus() || !button->isEnabled() || !button->isVisible())
            return false;
        // A held key presses once.
        if (!key->isAutoRepeat())
            button->click();
        // Repeats are consumed too, so that a held key does not travel on to the dialog.
        return true;
    }
};

}  // namespace

void NoDefaultButtons(QWidget* window)
{
    for (QPushButton* b : window->findChildren<QPushButton*>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
}

void ReturnPressesFocusedButtons()
{
    // The pointer clears itself when qApp deletes the filter, so a later application object can
    // get a new one.
    static QPointer<QObject> installed;
    if (installed || !qApp)
        return;
    installed = new ReturnPressesButtonFilter(qApp);
    qApp->installEventFilter(installed);
}

FocusReturn::FocusReturn(QWidget* fallback)
{
    QWidget* window = QApplication::activeWindow();
    if (!window && fallback)
        window = fallback->window();
    m_window = window;
    m_focus = window ? window->focusWidget() : nullptr;
}

FocusReturn::~FocusReturn()
{
    if (!m_window || !m_window->isVisible())
        return;
    m_window->raise();
    m_window->activateWindow();
    // The control may have been deleted, hidden, disabled or moved to another window while the
    // dialog was open.
    if (m_focus && m_focus->window() == m_window && m_focus->isVisible() && m_focus->isEnabled()
        && m_focus->focusPolicy() != Qt::NoFocus)
        m_focus->setFocus(Qt::OtherFocusReason);
}
