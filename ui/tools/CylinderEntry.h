#pragma once
// The entries of the test gas cylinder in the sensor tools' dialogs: its lot
// number and its expiry date beside the concentration that each dialog shows
// in its own way, and the question before a cylinder that is not usable (see
// TestGasCylinder.h) is used.
#include <cstdint>

#include <QDate>

#include "Captions.h"
#include "TestGasCylinder.h"

class Prompts;
class QLabel;
class QLineEdit;

class CylinderEntry {
public:
    // Binds the two edits and their captions (the captions name the edits
    // for screen readers), once the form is set up.
    void Bind(QLabel* lotLabel, QLineEdit* lot, QLabel* expiryLabel, QLineEdit* expiry);

    // Captions and the date's form in the language's texts.
    void ApplyTexts(const TextLookup& text);
    void Show(const TestGasCylinder& cylinder);
    // The cylinder as entered, with the concentration the dialog uses. An
    // expiry that is not a whole date (empty, or a day that does not exist)
    // is unknown.
    TestGasCylinder Entered(std::int16_t concentration) const;
    void setEnabled(bool enabled);

private:
    QLineEdit* m_lot = nullptr;
    QLineEdit* m_expiry = nullptr;
};

// True when the cylinder may be used: it is usable on today, or the user
// answered Yes to the question that names what is wrong with it (No is the
// default answer).
bool ConfirmCylinder(Prompts& prompts, const QString& caption, const TestGasCylinder& cylinder, const QDate& today,
                     const TextLookup& text);
