#pragma once
// Keys that start only what the user chose: no push button of a dialog
// answers Return unless it has the focus, a focused button takes Return as it
// takes Space, and the window that opened a dialog gets its focus back.
#include <QPointer>

class QWidget;

// No push button of the window (a dialog) is its default or becomes it on
// focus, so that Return in a check box, a spin box or an edit presses nothing.
void NoDefaultButtons(QWidget* window);

// Return and Enter press the focused push or tool button, as Space does, in
// every window of the application. Installed once; later calls do nothing.
void ReturnPressesFocusedButtons();

// Kept for the time a dialog is open: when it goes, the window that was active
// (else the fallback's window) is activated again and its focused control,
// while it can still take the focus, gets it back.
class FocusReturn {
public:
    explicit FocusReturn(QWidget* fallback);
    ~FocusReturn();
    FocusReturn(const FocusReturn&) = delete;
    FocusReturn& operator=(const FocusReturn&) = delete;

private:
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_focus;
};
