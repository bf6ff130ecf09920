/*
 * Moves the detector's settings between the host's page image and the controls, and runs the reads
 * and writes behind the buttons. A read stores its pages in the host and fills the controls from
 * them; a write goes the other way, from controls to host image to detector. WriteDeviceSettings
 * takes its data from the host, so setPageImage must come before it. Operation steps run on the
 * link thread and reach the image and the widgets through onWindowThread. The event filter and the
 * validator together keep the user ID to its permitted characters.
 */
#include "SettingsPanel.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QValidator>

#include "SettingsView.h"
#include "Sequences.h"
#include "ServiceFunctions.h"

namespace {

const QColor kLime(0, 255, 0);
const QString kCR = QStringLiteral("\r");

// The keys the user ID edit takes (IsUserIdCharacter); the edit shows
// letters in upper case. Pasted text is held to the same rule.
class UserIdValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Characters a key could not have typed are dropped, as the key filter
    // drops their keys; the cursor keeps its place among those that stay.
    State validate(QString& input, int& pos) const override
    {
        // Rebuilds the text in place instead of rejecting it. If '?' is not permitted, "a?b" with
        // the cursor at 2 becomes "AB" with the cursor at 1, since only one character before the
        // cursor was kept.
        QString kept;
        kept.reserve(input.size());
        int keptPos = 0;
        for (int i = 0; i < input.size(); ++i) {
            QChar c = input.at(i);
            if (!IsUserIdCharacter(c))
                continue;
            // Shifts ASCII letters only, so 'c' becomes 'C'. The permission check above sees the
            // character as typed, before this change.
            if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
                c = QChar(c.unicode() - 'a' + 'A');
            kept += c;
            if (i < pos)
                ++keptPos;
        }
        input = kept;
        pos = keptPos;
        // The text has just been repaired, so it is acceptable even when nothing is left of it; an
        // empty ID does not block the edit.
        return Acceptable;
    }
};

}  // namespace

SettingsPanel::SettingsPanel(PanelHost& host, const SettingsWidgets& widgets, QObject* parent)
    : Panel(host, parent), m_ui(widgets)
{
    connect(m_ui.UserOptReadDeviceBtn, &QAbstractButton::clicked, this, &SettingsPanel::UserReadDeviceBtnClick);
    connect(m_ui.DevReadDeviceBtn, &QAbstractButton::clicked, this, &SettingsPanel::UserReadDeviceBtnClick);
    connect(m_ui.UserOptWriteDeviceBtn, &QAbstractButton::clicked, this, &SettingsPanel::UserWriteDeviceBtnClick);
    connect(m_ui.FatoryOptGasSensorBtn, &QAbstractButton::clicked, this, &SettingsPanel::FatoryGasSensorBtnClick);

    // Edit rules: the spin edits show lime while they have the focus; the
    // user ID edit takes only its keys.
    for (QAbstractSpinBox* s : std::initializer_list<QAbstractSpinBox*>{
             m_ui.UserOptHighAlarmSpin, m_ui.UserOptLowAlarmSpin, m_ui.UserOptCalIntervalSpin,
             m_ui.UserOptBumpIntervalSpin, m_ui.UserOptTestIntervalSpin, m_ui.FatoryOptGasSpanGasSpin})
        s->installEventFilter(this);
    m_ui.UserOptIDEdit->installEventFilter(this);
    // QLineEdit does not take ownership of a validator; making the edit its parent is what deletes
    // it.
    m_ui.UserOptIDEdit->setValidator(new UserIdValidator(m_ui.UserOptIDEdit));
    m_ui.UserOptIDEdit->setMaxLength(kUserIdLength);

    // The limits that lumaro-cli set checks against too.
    for (QDoubleSpinBox* s : {m_ui.UserOptHighAlarmSpin, m_ui.UserOptLowAlarmSpin, m_ui.FatoryOptGasSpanGasSpin}) {
        // Decimals come before the range because QDoubleSpinBox rounds the range's ends to the
        // decimals in force at that moment.
        s->setDecimals(kAmountLimits.decimals);
        s->setRange(kAmountLimits.low, kAmountLimits.high);
    }
    const auto limit = [](QSpinBox* s, const EditLimits& l) { s->setRange(int(l.low), int(l.high)); };
    limit(m_ui.UserOptCalIntervalSpin, kCalIntervalLimits);
    limit(m_ui.UserOptBumpIntervalSpin, kBumpIntervalLimits);
    limit(m_ui.UserOptTestIntervalSpin, kSelfTestLimits);
}

LinkResult SettingsPanel::ReadDeviceSettings(TComSGD& link)
{
    // Read into a local image, so that a failed or partial read leaves the host's image and the
    // controls as they were.
    PageImage pages{};
    const LinkResult r = ReadDevicePages(link, m_host.identityDisplay(), pages);
    if (r == LR::Success)
        TakeAndShowPages(m_host, pages);
    return r;
}

LinkResult SettingsPanel::WriteDeviceSettings(TComSGD& link, std::uint8_t mode)
{
    DeviceInfo info{};
    LinkResult r = IdentifyDevice(link, info, m_host.identityDisplay());
    PageImage image{};
    // The host's image belongs to the window's thread, so it is copied there; the write then works
    // on that copy, whatever happens to the controls meanwhile. The copy is also made after a
    // failed identification, but then goes unused.
    OperationRunner::onWindowThread([&] { image = m_host.pageImage(); });
    if (r == LR::Success)
        r = WritePagesWithRetries(link, image, mode);
    return r;
}

void SettingsPanel::ShowDeviceSettings()
{
    const SettingsViewValues v = ComposeSettingsView(m_host.pageImage(), m_host.deviceClock());
    // A negative index means that the sensor type is not in the table: there are no limits to look
    // up, so the amount edits keep the range they had.
    if (v.sensorTypeIndex < 0) {
        m_ui.UserOptGasTypeLabbel->clear();
    } else {
        m_ui.UserOptGasTypeLabbel->setText(v.gasType);
        const EditLimits limits = AmountLimits(v.sensorTypeIndex);
        // The ranges must be set before the values below, because setValue clamps to the current
        // range: with an old upper limit of 100, a stored alarm of 150 would be shown, and later
        // written, as 100.
        for (QDoubleSpinBox* s : {m_ui.UserOptHighAlarmSpin, m_ui.UserOptLowAlarmSpin, m_ui.FatoryOptGasSpanGasSpin})
            s->setRange(limits.low, limits.high);
    }
    m_ui.UserOptVersionLabel->setText(v.version);
    m_ui.UserOptSerialLabel->setText(v.serial);
    m_ui.UserOptLifeLabel->setText(v.life);
    m_ui.UserOptHighAlarmSpin->setValue(v.highAlarm);
    m_ui.UserOptLowAlarmSpin->setValue(v.lowAlarm);
    m_ui.UserOptCalIntervalSpin->setValue(v.calIntervalDays);
    m_ui.UserOptBumpIntervalSpin->setValue(v.bumpIntervalDays);
    m_ui.UserOptIDEdit->setText(v.userId);
    m_ui.UserOptTestIntervalSpin->setValue(v.selfTestHours);
    m_ui.UserOptDispCombo->setCurrentIndex(v.displayIndex);
    m_ui.UserOptHideBumpLEDCheck->setChecked(v.hideBumpLed);
    m_ui.UserOptManulSelfTestCheck->setChecked(v.manualSelfTest);
    m_ui.FactoryOptUnitAlarmTimeLabel->setText(v.alarmTime);
    m_ui.FactoryOptUnitTotalAlarmTimeLabel->setText(v.totalAlarmTime);
    m_ui.FactoryOptUnitAlarmCountLabel->setText(v.alarmCount);
    m_ui.FactoryOptUnitTotalAlarmCountLabel->setText(v.totalAlarmCount);
    m_ui.FactoryOptUnitTestTimeLabel->setText(v.lastTest);
    m_ui.FactoryOptunitLogoEdit->setText(v.logo);
    m_ui.FatoryOptGasSpanGasSpin->setValue(v.spanGas);
    m_ui.FatoryOptGasMaxLabel->setText(v.maxReading);
    m_ui.FatoryOptGasBaseLabel->setText(v.base);
    m_ui.FatoryOptGasDeadZoneLabel->setText(v.deadZone);
    m_ui.FatoryOptGasZeroLabel->setText(v.zeroCount);
    m_ui.FatoryOptGasSpanLabel->setText(v.spanCount);
    m_ui.FatoryOptGasMinSpanLabel->setText(v.minSpanCount);
    m_ui.FatoryOptGasTauLabel->setText(v.tau);
    m_ui.FatoryOptGasLastCalLabel->setText(v.lastCal);
    m_ui.FatoryOptGasLastBumpTimerLabel->setText(v.lastBump);
}

PageImage SettingsPanel::CollectSettings() const
{
    // Text typed into a spin edit counts even before the edit is left.
    for (QAbstractSpinBox* s : std::initializer_list<QAbstractSpinBox*>{
             m_ui.UserOptHighAlarmSpin, m_ui.UserOptLowAlarmSpin, m_ui.UserOptCalIntervalSpin,
             m_ui.UserOptBumpIntervalSpin, m_ui.UserOptTestIntervalSpin, m_ui.FatoryOptGasSpanGasSpin})
        s->interpretText();
    SettingsInput in;
    in.hideBumpLed = m_ui.UserOptHideBumpLEDCheck->isChecked();
    in.manualSelfTest = m_ui.UserOptManulSelfTestCheck->isChecked();
    in.displayIndex = m_ui.UserOptDispCombo->currentIndex();
    in.userId = m_ui.UserOptIDEdit->text();
    in.selfTestHours = m_ui.UserOptTestIntervalSpin->value();
    in.highAlarm = m_ui.UserOptHighAlarmSpin->value();
    in.lowAlarm = m_ui.UserOptLowAlarmSpin->value();
    in.calIntervalDays = m_ui.UserOptCalIntervalSpin->value();
    in.bumpIntervalDays = m_ui.UserOptBumpIntervalSpin->value();
    in.spanGas = m_ui.FatoryOptGasSpanGasSpin->value();
    in.logo = m_ui.FactoryOptunitLogoEdit->text();
    // The leading :: selects the free function; a plain call would find this member, which takes
    // no argument.
    return ::CollectSettings(in);
}

void SettingsPanel::UserReadDeviceBtnClick()
{
    m_host.RunConnected(403, Operations::ReadDevice, [this](TComSGD& l, OperationContext&) { return ReadDeviceSettings(l); });
}

bool SettingsPanel::ConfirmUnreadValues(const PageImage& image)
{
    // Once the pages have come from a detector there is nothing to ask.
    if (m_host.pagesFromDetector())
        return true;
    // No is the default button, and an answer other than Yes stops the write.
    return m_host.prompts().message(m_host.Text(406), UnreadSettingsQuestion(image), Prompts::Icon::Question,
                                    Prompts::Buttons::YesNoDefaultNo)
           == Prompts::Answer::Yes;
}

void SettingsPanel::UserWriteDeviceBtnClick()
{
    // Tested before the controls are collected, so a refused click does not replace the image that
    // a running operation may be using.
    if (m_host.busy()) {
        m_host.RefuseWhileBusy();
        return;
    }
    m_host.setHibernateConfirmed(false);
    const PageImage image = CollectSettings();
    // Stored before the checks, because WriteDeviceSettings fetches the image from the host and
    // not from this local copy. A write that is refused or declined below therefore still leaves
    // the edited values in the host's image.
    m_host.setPageImage(image);
    switch (CheckWriteDevice(image)) {
    case WriteRefusal::AlarmOrder:
        m_host.prompts().message(m_host.Text(502), m_host.Text(503) + kCR + m_host.Text(504), Prompts::Icon::Error);
        return;
    case WriteRefusal::NoSensorType:
        m_host.prompts().message(m_host.Text(407), m_host.Text(407) + kCR + m_host.Text(408), Prompts::Icon::Error);
        return;
    case WriteRefusal::None:
        break;
    }
    // After a start without a read the controls hold the default image's
    // placeholders (intervals 0, an empty user ID): nothing is written
    // unless the user says so.
    if (!ConfirmUnreadValues(image))
        return;
    m_host.RunConnected(406, Operations::WriteDevice,
                        [this](TComSGD& l, OperationContext&) { return WriteDeviceSettings(l, 0); });
}

void SettingsPanel::FatoryGasSensorBtnClick()
{
    if (m_host.busy()) {
        m_host.RefuseWhileBusy();
        return;
    }
    m_host.setHibernateConfirmed(false);
    // Text typed into the span gas edit counts even before the edit is left.
    m_ui.FatoryOptGasSpanGasSpin->interpretText();
    // The page image holds span gas in tenths: 12.5 in the edit becomes 125. The value is taken
    // now because the read inside the operation refills this edit with the detector's own span
    // gas.
    const std::int16_t v = std::int16_t(RoundHalfEven(m_ui.FatoryOptGasSpanGasSpin->value() * 10.0));
    m_host.RunOperation(406, [this, v](TComSGD& link, OperationContext& ctx) {
        // The image is built from the controls whatever the read gave, also
        // when no connection came about.
        bool collected = false;
        const auto collect = [&] {
            OperationRunner::onWindowThread([&] {
                PageImage image = CollectSettings();
                // After a successful read the controls show what the detector holds, so the user's
                // span gas has to be put back over the collected value. The other settings stay as
                // read, and edits to them are not written by this button.
                image.Sensor.SpanGas = v;
                m_host.setPageImage(image);
            });
            collected = true;
        };
        const LinkResult r = RunDeviceOperation(link, Operations::WriteSpanGas, [&](TComSGD& l) {
            LinkResult r = ReadDeviceSettings(l);
            // Must stand between the read and the write: the read replaces the host's image, and
            // the write sends whatever image the host then holds.
            collect();
            if (r == LR::Success)
                r = WriteDeviceSettings(l, 1);
            // The read left the detector's former span gas in the edit; after a successful write
            // it shows the written value again, 125 giving 12.5.
            if (r == LR::Success)
                OperationRunner::onWindowThread([&] { m_ui.FatoryOptGasSpanGasSpin->setValue(v / 10.0); });
            return r;
        }, &ctx);
        // RunDeviceOperation can return without having run the steps, for instance when no
        // connection is made; the flag keeps the image from being built twice.
        if (!collected)
            collect();
        return r;
    });
}

// Sees the events of the spin edits and the user ID edit before they do. Returning true swallows
// an event; returning false lets the widget handle it as usual.
bool SettingsPanel::eventFilter(QObject* watched, QEvent* e)
{
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(watched)) {
        if (e->type() == QEvent::FocusIn && !spin->isReadOnly()) {
            QPalette p = spin->palette();
            p.setColor(QPalette::Base, kLime);
            spin->setPalette(p);
        } else if (e->type() == QEvent::FocusOut && !spin->isReadOnly()) {
            // An empty palette drops the lime override, so the edit takes its colours from its
            // parent and the style again.
            spin->setPalette(QPalette());
        }
        return false;
    }
    if (watched == m_ui.UserOptIDEdit && e->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(e);
        // Backspace gives a control character and the arrow keys give no text, so both pass.
        // Ctrl+V passes because of its modifier, and the validator then filters what was pasted.
        const QString text = key->text();
        // Keys that type a character pass only when the character is one the ID
        // may hold; editing and moving keys carry no printable text.
        if (!text.isEmpty() && text.at(0).isPrint() && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            for (QChar c : text) {
                // One refused character drops the whole key event, even if it carries several
                // characters.
                if (!IsUserIdCharacter(c))
                    return true;
            }
        }
        return false;
    }
    return QObject::eventFilter(watched, e);
}
