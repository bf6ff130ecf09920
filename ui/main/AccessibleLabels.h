#pragma once
// Value labels for assistive technology. A label that shows a value beside a
// caption label (the serial number beside "Serial Number") is read as the
// caption followed by the value: its accessible name is "caption: value" and
// its accessible value is the value, both taken from the label as it is now,
// so a screen reader hears the current value whenever it asks. A new text of
// the label is announced as a change of its name.
#include <QString>

class QLabel;

// Makes label a value label read under caption; called again when the
// caption changes (a new language).
void ExposeValueLabel(QLabel* label, const QString& caption);
