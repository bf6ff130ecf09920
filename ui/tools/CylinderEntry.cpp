/*
 * Handles the lot number and expiry date of a test gas cylinder for the dialogs that have these
 * two edits. Bind comes first, as the other methods work on the edits it stores and skip one that
 * is null. Show fills the edits, Entered reads them back, and ConfirmCylinder asks the user about
 * a cylinder with a problem.
 */
#include "CylinderEntry.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include "Prompts.h"

namespace {

constexpr int kTextLotNumber = 576;
constexpr int kTextExpiryDate = 577;
constexpr int kTextDateForm = 433;

}  // namespace

void CylinderEntry::Bind(QLabel* lotLabel, QLineEdit* lot, QLabel* expiryLabel, QLineEdit* expiry)
{
    m_lot = lot;
    m_expiry = expiry;
    if (m_lot) {
        m_lot->setMaxLength(kMaxLotLength);
        if (lotLabel)
            lotLabel->setBuddy(m_lot);
    }
    // The nested optional groups let an incomplete date such as 2025-1 stand, so the validator
    // does not prove a date; Entered leaves that to the parser. The edit owns the validator.
    if (m_expiry) {
        // Digits and the two dashes of YYYY-MM-DD, also while it is typed.
        m_expiry->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[0-9]{0,4}(-[0-9]{0,2}(-[0-9]{0,2})?)?")), m_expiry));
        m_expiry->setMaxLength(10);
        if (expiryLabel)
            expiryLabel->setBuddy(m_expiry);
    }
}

void CylinderEntry::ApplyTexts(const TextLookup& text)
{
    if (m_lot) {
        m_lot->setAccessibleName(text(kTextLotNumber));
    }
    if (m_expiry) {
        m_expiry->setPlaceholderText(text(kTextDateForm));
        m_expiry->setAccessibleName(text(kTextExpiryDate));
        m_expiry->setAccessibleDescription(text(kTextDateForm));
    }
}

void CylinderEntry::Show(const TestGasCylinder& cylinder)
{
    if (m_lot)
        m_lot->setText(cylinder.lot);
    if (m_expiry)
        m_expiry->setText(CylinderExpiryText(cylinder.expiry));
}

TestGasCylinder CylinderEntry::Entered(std::int16_t concentration) const
{
    TestGasCylinder c;
    c.concentration = concentration;
    if (m_lot)
        c.lot = CleanLotNumber(m_lot->text());
    if (m_expiry)
        c.expiry = ParseCylinderExpiry(m_expiry->text());
    return c;
}

void CylinderEntry::setEnabled(bool enabled)
{
    for (QLineEdit* e : {m_lot, m_expiry}) {
        if (e)
            e->setEnabled(enabled);
    }
}

// An empty problem text means the cylinder is usable, and then no question is shown.
bool ConfirmCylinder(Prompts& prompts, const QString& caption, const TestGasCylinder& cylinder, const QDate& today,
                     const TextLookup& text)
{
    const QString problem = CylinderProblemText(cylinder, today, text);
    if (problem.isEmpty())
        return true;
    return prompts.message(caption, problem + QLatin1Char('\r') + CylinderQuestionText(text),
                           Prompts::Icon::Warning, Prompts::Buttons::YesNoDefaultNo)
           == Prompts::Answer::Yes;
}
