/*
 * Decides whether a test gas cylinder may be used on a given day, converts its expiry date and lot
 * number to and from text, and words the messages about it. CylinderProblemText builds on the
 * decision of CheckCylinder, and RememberedCylinder fills a cylinder from the settings file.
 */
#include "TestGasCylinder.h"

#include <QRegularExpression>

#include "ProfileFile.h"
#include "Settings.h"

namespace {

constexpr int kTextExpired = 428;
constexpr int kTextExpiryUnknown = 429;
constexpr int kTextUseAllTheSame = 430;
constexpr int kTextExpiryDate = 577;

// Parsing and printing share this format, so a printed date reads back as the same day.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

}  // namespace

CylinderState CheckCylinder(const TestGasCylinder& cylinder, const QDate& today)
{
    // This test must come first: an invalid QDate compares as earlier than a valid one and would
    // count as expired.
    if (!cylinder.expiry.isValid())
        return CylinderState::ExpiryUnknown;
    return cylinder.expiry < today ? CylinderState::Expired : CylinderState::Usable;
}

QDate ParseCylinderExpiry(const QString& text)
{
    // The pattern fixes the digits and widths; whether the day exists is left to
    // QDate::fromString.
    static const QRegularExpression form(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    const QString t = text.trimmed();
    if (!form.match(t).hasMatch())
        return {};
    return QDate::fromString(t, kDateFormat);
}

QString CylinderExpiryText(const QDate& expiry)
{
    return expiry.isValid() ? expiry.toString(kDateFormat) : QString();
}

QString CleanLotNumber(const QString& text)
{
    QString kept;
    kept.reserve(text.size());
    for (QChar c : text) {
        // The line and paragraph separators are not in the control category, so they are named
        // separately.
        if (c.category() != QChar::Other_Control && c != QChar::LineSeparator && c != QChar::ParagraphSeparator)
            kept += c;
    }
    // Cutting can leave a blank at the new end, hence the second trim: 31 characters, a blank and
    // more text end up as 31 characters.
    return kept.trimmed().left(kMaxLotLength).trimmed();
}

QString CylinderProblemText(const TestGasCylinder& cylinder, const QDate& today,
                            const std::function<QString(int)>& text)
{
    switch (CheckCylinder(cylinder, today)) {
    case CylinderState::Usable:
        return {};
    case CylinderState::Expired:
        return text(kTextExpired) + QLatin1Char('\r') + text(kTextExpiryDate) + QStringLiteral(": ")
               + CylinderExpiryText(cylinder.expiry);
    case CylinderState::ExpiryUnknown:
        break;
    }
    return text(kTextExpiryUnknown);
}

QString CylinderQuestionText(const std::function<QString(int)>& text) { return text(kTextUseAllTheSame); }

TestGasCylinder RememberedCylinder(const QString& typeName, std::int16_t detectorSpanGas)
{
    TestGasCylinder c;
    c.concentration =
        std::int16_t(ReadProfileInt(SettingsFilePath(), QStringLiteral("SENSORCAL"), typeName, detectorSpanGas));
    const CylinderSettings remembered = LoadCylinderSettings(typeName);
    c.lot = remembered.lot;
    c.expiry = remembered.expiry;
    return c;
}
