#pragma once
// The captions of a form: one table per form names each control, the number
// of its text in the chosen language and its built-in caption; one function
// puts them on the controls. The main window and the tool dialogs share it:
//
//     const CaptionRow kCaptions[] = {
//         {"GasLogStartBtn", 250, "Start"},
//         {"GasLogLabel1", 251, "Sensor", true},  // shown with two blanks in front
//     };
//     ApplyCaptions(this, kCaptions, MessageText);  // texts of the language
//     ApplyCaptions(this, kCaptions, {});           // the built-in captions
#include <functional>
#include <span>

#include <QString>

class QObject;

struct CaptionRow {
    const char* control;  // object name of a label, button, action, menu, group box or the form itself
    int text;             // number of the text in the language's message table
    const char* builtIn;  // the caption the form is designed with
    bool indent = false;  // shown with two blanks in front
};

using TextLookup = std::function<QString(int)>;

// Sets the caption of every control of the table found below root (or root
// itself), in the table's order: text(row.text), or the built-in caption when
// text is empty. Rows whose control does not exist are passed over.
void ApplyCaptions(QObject* root, std::span<const CaptionRow> rows, const TextLookup& text);

// The control of that object name below root, or root itself; null when
// there is none.
QObject* FindControl(QObject* root, const char* name);

// The caption of one control, whatever its kind: a label's or a button's
// text, an action's text, a menu's or a group box's title, a window's title.
void SetCaption(QObject* control, const QString& caption);
