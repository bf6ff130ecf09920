#pragma once
// What assistive technology reads of the window's controls.
//
// Value labels: a label that shows a value beside a caption label (the serial
// number beside "Serial Number") is read as the caption followed by the
// value and its unit: its accessible name is "caption: value unit", its
// accessible value and its text are the value, all taken from the label as
// it is now, so a screen reader hears the current value whenever it asks. A
// new text of the label is announced as a change of its name.
//
// Result labels (the status line, the detector's family badge, the outcome
// lines of the sensor tools) are value labels whose every new text is a
// result the user must hear: ShowAnnounced sets their text and also sends a
// change of the text, which screen readers speak for a status line.
//
// Names: one table per form gives each control that takes the focus the
// number of the text that says what it does; ApplyAccessibleNames puts them
// on the controls at each change of language.
#include <span>

#include <QAccessible>
#include <QString>

#include "Captions.h"

class QLabel;
class QObject;

// Makes label a value label read under caption, its value followed by unit;
// called again when the caption changes (a new language).
void ExposeValueLabel(QLabel* label, const QString& caption, const QString& unit = {});

// Makes label a result label read under caption, in the given role (the
// status line is a status bar).
void ExposeResultLabel(QLabel* label, const QString& caption, QAccessible::Role role = QAccessible::StaticText);

// Sets the text of a label; a text that differs from the one shown is
// announced as a change of the label's name and of its text.
void ShowAnnounced(QLabel* label, const QString& text);

// How a control of a names table is read.
enum class AccessibleKind {
    Name,    // a control that takes the focus: its accessible name
    Value,   // a value label under the text as caption
    Result,  // a result label under the text as caption
};

struct AccessibleRow {
    const char* control;  // object name below the form, or the form itself
    int text;             // number of the text in the language's message table
    AccessibleKind kind = AccessibleKind::Name;
};

// Puts the names of the table on the controls found below root. Rows whose
// control does not exist are passed over.
void ApplyAccessibleNames(QObject* root, std::span<const AccessibleRow> rows, const TextLookup& text);
