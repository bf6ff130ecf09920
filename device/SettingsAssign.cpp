/*
 * Turns FIELD=VALUE words into checked assignments and applies them to a detector's pages. Parsing
 * comes first and needs no detector: it settles the field, the form of the value and the limits
 * that do not depend on the sensor type. Applying then takes the sensor type from the pages,
 * checks the alarm levels against it, and builds the new bytes through the same view and collect
 * functions as the window. Both steps stop at the first problem with a text in error, and clear
 * error on success.
 */
#include "SettingsAssign.h"

#include <cstring>

#include <QRegularExpression>

#include "MessageTable.h"
#include "SettingsView.h"

namespace {

struct FieldName {
    const char* name;
    SettingsField field;
};
// Gives the spelling used in messages and in SettingsAssignment::name, whatever case was typed;
// the order here is the order in which FieldList names the fields.
constexpr FieldName kFields[] = {
    {"Options", SettingsField::Options},         {"UserId", SettingsField::UserId},
    {"SelfTestInterval", SettingsField::SelfTestInterval}, {"HighAlarm", SettingsField::HighAlarm},
    {"LowAlarm", SettingsField::LowAlarm},       {"CalInterval", SettingsField::CalInterval},
    {"BumpInterval", SettingsField::BumpInterval},
};

QString FieldList()
{
    QStringList names;
    for (const FieldName& f : kFields)
        names << QLatin1String(f.name);
    return names.join(QStringLiteral(", "));
}

QString LimitText(double v, int decimals) { return QString::number(v, 'f', decimals); }

QString RangeText(const EditLimits& l)
{
    return QStringLiteral("%1 to %2").arg(LimitText(l.low, l.decimals), LimitText(l.high, l.decimals));
}

// A number with at most the given decimals, inside the limits.
bool ParseNumber(const QString& text, const EditLimits& limits, double* value)
{
    // Only the form is tested here; comparing with low and high is left to InLimits. With one
    // decimal allowed, "20.5" and "-3" match, while "20.55", ".5" and "+5" do not.
    const QString pattern = limits.decimals > 0 ? QStringLiteral("^-?[0-9]{1,6}(\\.[0-9]{1,%1})?$").arg(limits.decimals)
                                                : QStringLiteral("^-?[0-9]{1,6}$");
    if (!QRegularExpression(pattern).match(text).hasMatch())
        return false;
    *value = text.toDouble();
    return true;
}

// Without the slack, an entered 0.3 would fall below a low limit held as the float 0.3, which is
// about 0.300000012.
bool InLimits(double v, const EditLimits& l)
{
    // The limits are floats of the sensor type table; a tenth's worth of slack
    // keeps 0.1 steps from failing on rounding.
    return v >= l.low - 1e-6 && v <= l.high + 1e-6;
}

bool SameWords(const QString& a, const QString& b) { return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0; }

// Options as read shows them: the display item, then "; " and the flags in
// any order; or the byte as a number, of the values the window writes.
bool ParseOptions(const QString& text, SettingsAssignment& a)
{
    bool isNumber = false;
    const int n = text.toInt(&isNumber);
    if (isNumber) {
        // Bit 4 is accepted only together with bit 1, so 4, 6, 12 and 14 are refused along with
        // everything outside 0 to 15.
        if (n < 0 || n > 15 || (n & 4 && !(n & 1)))
            return false;
        // An even number gives display item 2, bit 1 alone item 0, bits 1 and 4 together item 1.
        // For example 11 = 1 + 2 + 8 gives item 0 with both flags set.
        a.displayIndex = !(n & 1) ? 2 : (n & 4) ? 1 : 0;
        a.hideBumpLed = n & 2;
        a.manualSelfTest = n & 8;
        return true;
    }
    const QStringList parts = text.split(QLatin1Char(';'));
    // Marks that no display item has matched yet; the default of 0 would pass for the first item.
    a.displayIndex = -1;
    // The index doubles as the offset into the messages, so 213 to 215 must stay in the order of
    // the display items.
    for (int i = 0; i < 3; ++i)
        if (SameWords(parts.front(), MessageText(213 + i)))
            a.displayIndex = i;
    if (a.displayIndex < 0)
        return false;
    // Each flag may appear once: a repeated one fails its own test, because the flag is already
    // set, and ends in the refusal. This needs both flags to be false on entry, as the fresh
    // assignment from ParseSettingsAssignments has them.
    for (const QString& flag : parts.mid(1)) {
        if (SameWords(flag, MessageText(216)) && !a.hideBumpLed)
            a.hideBumpLed = true;
        else if (SameWords(flag, MessageText(290)) && !a.manualSelfTest)
            a.manualSelfTest = true;
        else
            return false;
    }
    return true;
}

QString OptionsForm()
{
    // The arg call with several texts replaces all markers in one pass, so a percent sign inside a
    // message text is not taken for a marker.
    return QStringLiteral("\"%1\", \"%2\" or \"%3\", then \"; %4\" and \"; %5\" as they apply")
        .arg(MessageText(213), MessageText(214), MessageText(215), MessageText(216), MessageText(290));
}

// Fills the member of the assignment that belongs to its field. The field and the name must be set
// before the call, since the field selects the rule and the name goes into the messages.
bool ParseValue(const QString& value, SettingsAssignment& a, QString* error)
{
    // Serves the hour field as well as the day fields. The form is tested before the range, and
    // both failures share one message that states the range.
    const auto wholeDays = [&](const EditLimits& l, const char* unit) {
        if (ParseNumber(value, l, &a.number) && InLimits(a.number, l))
            return true;
        *error = QStringLiteral("%1 must be a whole number of %2 from %3, got: %4").arg(a.name, QLatin1String(unit), RangeText(l), value);
        return false;
    };
    switch (a.field) {
    case SettingsField::Options:
        if (ParseOptions(value, a))
            return true;
        *error = QStringLiteral("Options must be %1, or a number; got: %2").arg(OptionsForm(), value);
        return false;
    case SettingsField::UserId: {
        // Converted before the checks because upper case can be longer than the input ("ß" becomes
        // "SS"), and the length limit has to hold for the text that is stored. An empty value
        // passes and gives an empty id.
        a.text = value.toUpper();
        bool ok = a.text.size() <= kUserIdLength;
        for (QChar c : a.text)
            ok = ok && IsUserIdCharacter(c);
        if (ok)
            return true;
        *error = QStringLiteral("UserId takes at most %1 letters, digits, blanks or -, got: %2").arg(kUserIdLength).arg(value);
        return false;
    }
    case SettingsField::SelfTestInterval:
        return wholeDays(kSelfTestLimits, "hours");
    case SettingsField::CalInterval:
        return wholeDays(kCalIntervalLimits, "days");
    case SettingsField::BumpInterval:
        return wholeDays(kBumpIntervalLimits, "days");
    case SettingsField::HighAlarm:
    case SettingsField::LowAlarm:
        // The range is the sensor type's, known once the detector was read.
        if (ParseNumber(value, kAmountLimits, &a.number))
            return true;
        *error = QStringLiteral("%1 must be a number with at most %2 decimal, got: %3").arg(a.name).arg(kAmountLimits.decimals).arg(value);
        return false;
    }
    return false;
}

}  // namespace

// Works word by word and drops everything at the first bad one, so a caller never gets part of the
// list. An empty list of words also returns an empty result; the error text tells the two cases
// apart.
std::vector<SettingsAssignment> ParseSettingsAssignments(const QStringList& words, QString* error)
{
    std::vector<SettingsAssignment> out;
    for (const QString& word : words) {
        // The first "=" separates, so any later one belongs to the value. The test below covers
        // both a missing sign (-1) and a missing name (0).
        const qsizetype eq = word.indexOf(QLatin1Char('='));
        if (eq <= 0) {
            *error = QStringLiteral("%1 is not FIELD=VALUE").arg(word);
            return {};
        }
        const QString name = word.left(eq).trimmed();
        const FieldName* known = nullptr;
        for (const FieldName& f : kFields)
            if (name.compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0)
                known = &f;
        if (!known) {
            *error = QStringLiteral("%1 is not a field that set writes (%2)").arg(name, FieldList());
            return {};
        }
        // Compares the field and not the typed name, so HighAlarm and HIGHALARM count as the same
        // field.
        for (const SettingsAssignment& earlier : out) {
            if (earlier.field == known->field) {
                *error = QStringLiteral("%1 is given twice").arg(QLatin1String(known->name));
                return {};
            }
        }
        SettingsAssignment a{};
        a.field = known->field;
        a.name = QLatin1String(known->name);
        if (!ParseValue(word.mid(eq + 1).trimmed(), a, error))
            return {};
        out.push_back(a);
    }
    error->clear();
    return out;
}

bool ApplySettingsAssignments(const std::vector<SettingsAssignment>& assignments, PageImage& pages, QString* error)
{
    // What the window's controls would show for the detector's pages, with
    // the assigned values typed in, collected as Write Device collects.
    const SettingsViewValues v = ComposeSettingsView(pages, 0);
    // The index is negative when the pages name no known sensor type; the unit then stays empty
    // and the table is not accessed.
    const EditLimits amounts = AmountLimits(v.sensorTypeIndex);
    const QString unit = v.sensorTypeIndex >= 0 ? SensorTypes[std::size_t(v.sensorTypeIndex)].Units : QString();
    SettingsInput in;
    // Starts from the values the detector has now, so that CollectSettings gets a complete input
    // even when a single field is assigned.
    in.hideBumpLed = v.hideBumpLed;
    in.manualSelfTest = v.manualSelfTest;
    in.displayIndex = v.displayIndex;
    in.userId = v.userId;
    in.selfTestHours = v.selfTestHours;
    in.highAlarm = v.highAlarm;
    in.lowAlarm = v.lowAlarm;
    in.calIntervalDays = v.calIntervalDays;
    in.bumpIntervalDays = v.bumpIntervalDays;
    for (const SettingsAssignment& a : assignments) {
        switch (a.field) {
        case SettingsField::Options:
            // One Options assignment replaces all three settings: a flag that was not named is
            // switched off, even if the detector has it set.
            in.displayIndex = a.displayIndex;
            in.hideBumpLed = a.hideBumpLed;
            in.manualSelfTest = a.manualSelfTest;
            break;
        case SettingsField::UserId: in.userId = a.text; break;
        case SettingsField::SelfTestInterval: in.selfTestHours = a.number; break;
        case SettingsField::CalInterval: in.calIntervalDays = a.number; break;
        case SettingsField::BumpInterval: in.bumpIntervalDays = a.number; break;
        case SettingsField::HighAlarm:
        case SettingsField::LowAlarm:
            // The limit check that ParseValue leaves open for alarm levels, now with the range of
            // the sensor type found in the pages.
            if (!InLimits(a.number, amounts)) {
                const QString type = v.sensorTypeIndex >= 0 ? QStringLiteral(" for %1").arg(v.gasType) : QString();
                *error = QStringLiteral("%1 must be from %2%3%4, got: %5")
                             .arg(a.name, RangeText(amounts), unit.isEmpty() ? QString() : QLatin1Char(' ') + unit, type,
                                  LimitText(a.number, amounts.decimals));
                return false;
            }
            (a.field == SettingsField::HighAlarm ? in.highAlarm : in.lowAlarm) = a.number;
            break;
        }
    }
    const PageImage collected = CollectSettings(in);
    // Only the assigned fields are copied from the collected pages into this copy. Taking the
    // collected pages whole would also replace the bytes that no assignment names.
    PageImage out = pages;
    for (const SettingsAssignment& a : assignments) {
        switch (a.field) {
        case SettingsField::Options: out.Settings.Options = collected.Settings.Options; break;
        case SettingsField::UserId:
            // The id is a fixed-size array, copied in full so that nothing of a longer earlier id
            // remains behind a shorter new one.
            std::memcpy(out.Settings.UserId, collected.Settings.UserId, sizeof out.Settings.UserId);
            break;
        case SettingsField::SelfTestInterval: out.Settings.SelfTestInterval = collected.Settings.SelfTestInterval; break;
        case SettingsField::HighAlarm: out.Sensor.HighAlarm = collected.Sensor.HighAlarm; break;
        case SettingsField::LowAlarm: out.Sensor.LowAlarm = collected.Sensor.LowAlarm; break;
        case SettingsField::CalInterval: out.Sensor.CalInterval = collected.Sensor.CalInterval; break;
        case SettingsField::BumpInterval: out.Sensor.BumpInterval = collected.Sensor.BumpInterval; break;
        }
    }
    // Judges the merged result, so a new value is also checked against old ones: with a high alarm
    // of 20 in the detector, LowAlarm=25 alone is refused.
    switch (CheckWriteDevice(out)) {
    case WriteRefusal::AlarmOrder:
        *error = MessageText(503) + QLatin1Char(' ') + MessageText(504);
        return false;
    case WriteRefusal::NoSensorType:
        *error = MessageText(407) + QStringLiteral(": ") + MessageText(408);
        return false;
    case WriteRefusal::None:
        break;
    }
    // The caller's pages are changed only here, after the last check, which is why each earlier
    // return leaves them as they were.
    pages = out;
    error->clear();
    return true;
}
