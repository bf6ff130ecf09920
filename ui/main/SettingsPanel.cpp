#include "SettingsPanel.h"

#include <QAbstractSpinBox>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QValidator>

#include "SettingsView.h"
#include "Sequences.h"
#include "ui_Mains.h"

namespace {

const QColor kLime(0, 255, 0);
const QString kCR = QStringLiteral("\r");

// The keys the user ID edit takes: "-", digits, letters and a blank; the edit
// shows letters in upper case. Pasted text is held to the same rule.
bool IsUserIdChar(QChar c)
{
    return c == QLatin1Char('-') || c == QLatin1Char(' ') || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
           || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

class UserIdValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Characters a key could not have typed are dropped, as the key filter
    // drops their keys; the cursor keeps its place among those that stay.
    State validate(QString& input, int& pos) const override
    {
        QString kept;
        kept.reserve(input.size());
        int keptPos = 0;
        for (int i = 0; i < input.size(); ++i) {
            QChar c = input.at(i);
            if (!IsUserIdChar(c))
                continue;
            if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
                c = QChar(c.unicode() - 'a' + 'A');
            kept += c;
            if (i < pos)
                ++keptPos;
        }
        input = kept;
        pos = keptPos;
        return Acceptable;
    }
};

}  // namespace

SettingsPanel::SettingsPanel(PanelHost& host, Ui::TQORIRMainForm* form, QObject* parent)
    : Panel(host, form, parent)
{
    connect(ui->UserOptReadDeviceBtn, &QAbstractButton::clicked, this, &SettingsPanel::UserReadDeviceBtnClick);
    connect(ui->DevReadDeviceBtn, &QAbstractButton::clicked, this, &SettingsPanel::UserReadDeviceBtnClick);
    connect(ui->UserOptWriteDeviceBtn, &QAbstractButton::clicked, this, &SettingsPanel::UserWriteDeviceBtnClick);
    connect(ui->FatoryOptGasSensorBtn, &QAbstractButton::clicked, this, &SettingsPanel::FatoryGasSensorBtnClick);

    // Edit rules: the spin edits show lime while they have the focus; the
    // user ID edit takes only its keys.
    for (QAbstractSpinBox* s : std::initializer_list<QAbstractSpinBox*>{
             ui->UserOptHighAlarmSpin, ui->UserOptLowAlarmSpin, ui->UserOptCalIntervalSpin,
             ui->UserOptBumpIntervalSpin, ui->UserOptTestIntervalSpin, ui->FatoryOptGasSpanGasSpin})
        s->installEventFilter(this);
    ui->UserOptIDEdit->installEventFilter(this);
    ui->UserOptIDEdit->setValidator(new UserIdValidator(ui->UserOptIDEdit));
}

LinkResult SettingsPanel::ReadDeviceSettings(TComSGD& link)
{
    DeviceInfo info{};
    LinkResult r = m_host.IdentifyDevice(link, kExpectedModel, info);
    SettingsPage settings{};
    SensorPage sensor{};
    if (r == LR::Success)
        r = ReadPagesWithRetries(link, settings, sensor);
    if (r == LR::Success) {
        OperationRunner::onWindowThread([&] {
            PageImage image = m_host.pageImage();
            image.Settings = settings;
            image.Sensor = sensor;
            m_host.setPageImage(image);
            ShowDeviceSettings();
        });
    }
    return r;
}

LinkResult SettingsPanel::WriteDeviceSettings(TComSGD& link, std::uint8_t mode)
{
    DeviceInfo info{};
    LinkResult r = m_host.IdentifyDevice(link, kExpectedModel, info);
    PageImage image{};
    OperationRunner::onWindowThread([&] { image = m_host.pageImage(); });
    if (r == LR::Success)
        r = WritePagesWithRetries(link, image, mode);
    return r;
}

void SettingsPanel::ShowDeviceSettings()
{
    const SettingsViewValues v = ComposeSettingsView(m_host.pageImage(), m_host.deviceClock());
    if (v.sensorTypeIndex < 0) {
        ui->UserOptGasTypeLabbel->clear();
    } else {
        ui->UserOptGasTypeLabbel->setText(v.gasType);
        for (QDoubleSpinBox* s : {ui->UserOptHighAlarmSpin, ui->UserOptLowAlarmSpin, ui->FatoryOptGasSpanGasSpin})
            s->setRange(v.rangeLow, v.rangeHigh);
    }
    ui->UserOptVersionLabel->setText(v.version);
    ui->UserOptSerialLabel->setText(v.serial);
    ui->UserOptLifeLabel->setText(v.life);
    ui->UserOptHighAlarmSpin->setValue(v.highAlarm);
    ui->UserOptLowAlarmSpin->setValue(v.lowAlarm);
    ui->UserOptCalIntervalSpin->setValue(v.calIntervalDays);
    ui->UserOptBumpIntervalSpin->setValue(v.bumpIntervalDays);
    ui->UserOptIDEdit->setText(v.userId);
    ui->UserOptTestIntervalSpin->setValue(v.selfTestHours);
    ui->UserOptDispCombo->setCurrentIndex(v.displayIndex);
    ui->UserOptHideBumpLEDCheck->setChecked(v.hideBumpLed);
    ui->UserOptManulSelfTestCheck->setChecked(v.manualSelfTest);
    ui->FactoryOptUnitAlarmTimeLabel->setText(v.alarmTime);
    ui->FactoryOptUnitTotalAlarmTimeLabel->setText(v.totalAlarmTime);
    ui->FactoryOptUnitAlarmCountLabel->setText(v.alarmCount);
    ui->FactoryOptUnitTotalAlarmCountLabel->setText(v.totalAlarmCount);
    ui->FactoryOptUnitTestTimeLabel->setText(v.lastTest);
    ui->FactoryOptunitLogoEdit->setText(v.logo);
    ui->FatoryOptGasSpanGasSpin->setValue(v.spanGas);
    ui->FatoryOptGasMaxLabel->setText(v.maxReading);
    ui->FatoryOptGasBaseLabel->setText(v.base);
    ui->FatoryOptGasDeadZoneLabel->setText(v.deadZone);
    ui->FatoryOptGasZeroLabel->setText(v.zeroCount);
    ui->FatoryOptGasSpanLabel->setText(v.spanCount);
    ui->FatoryOptGasMinSpanLabel->setText(v.minSpanCount);
    ui->FatoryOptGasTauLabel->setText(v.tau);
    ui->FatoryOptGasLastCalLabel->setText(v.lastCal);
    ui->FatoryOptGasLastBumpTimerLabel->setText(v.lastBump);
}

PageImage SettingsPanel::CollectSettings() const
{
    // Text typed into a spin edit counts even before the edit is left.
    for (QAbstractSpinBox* s : std::initializer_list<QAbstractSpinBox*>{
             ui->UserOptHighAlarmSpin, ui->UserOptLowAlarmSpin, ui->UserOptCalIntervalSpin,
             ui->UserOptBumpIntervalSpin, ui->UserOptTestIntervalSpin, ui->FatoryOptGasSpanGasSpin})
        s->interpretText();
    SettingsInput in;
    in.hideBumpLed = ui->UserOptHideBumpLEDCheck->isChecked();
    in.manualSelfTest = ui->UserOptManulSelfTestCheck->isChecked();
    in.displayIndex = ui->UserOptDispCombo->currentIndex();
    in.userId = ui->UserOptIDEdit->text();
    in.selfTestHours = ui->UserOptTestIntervalSpin->value();
    in.highAlarm = ui->UserOptHighAlarmSpin->value();
    in.lowAlarm = ui->UserOptLowAlarmSpin->value();
    in.calIntervalDays = ui->UserOptCalIntervalSpin->value();
    in.bumpIntervalDays = ui->UserOptBumpIntervalSpin->value();
    in.spanGas = ui->FatoryOptGasSpanGasSpin->value();
    in.logo = ui->FactoryOptunitLogoEdit->text();
    return ::CollectSettings(in);
}

void SettingsPanel::UserReadDeviceBtnClick()
{
    m_host.RunOperation(403, [this](TComSGD& link, OperationContext&) {
        return InConnection(link, [this](TComSGD& l) { return ReadDeviceSettings(l); });
    });
}

void SettingsPanel::UserWriteDeviceBtnClick()
{
    if (m_host.busy()) {
        m_host.RefuseWhileBusy();
        return;
    }
    m_host.setHibernateConfirmed(false);
    const PageImage image = CollectSettings();
    m_host.setPageImage(image);
    if (image.Sensor.HighAlarm < image.Sensor.LowAlarm) {
        m_host.prompts().message(m_host.Text(502), m_host.Text(503) + kCR + m_host.Text(504), Prompts::Icon::Error);
        return;
    }
    if (image.Sensor.SensorCode == 0) {
        m_host.prompts().message(m_host.Text(407), m_host.Text(407) + kCR + m_host.Text(408), Prompts::Icon::Error);
        return;
    }
    m_host.RunOperation(406, [this](TComSGD& link, OperationContext&) {
        return InConnection(link, [this](TComSGD& l) { return WriteDeviceSettings(l, 0); });
    });
}

void SettingsPanel::FatoryGasSensorBtnClick()
{
    if (m_host.busy()) {
        m_host.RefuseWhileBusy();
        return;
    }
    m_host.setHibernateConfirmed(false);
    // Text typed into the span gas edit counts even before the edit is left.
    ui->FatoryOptGasSpanGasSpin->interpretText();
    const std::int16_t v = std::int16_t(RoundHalfEven(ui->FatoryOptGasSpanGasSpin->value() * 10.0));
    m_host.RunOperation(406, [this, v](TComSGD& link, OperationContext&) {
        LinkResult r = LR::Success;
        try {
            r = link.Connect(RememberedPort, 5.0f);
            if (r == LR::Success)
                r = ReadDeviceSettings(link);
            // The image is built from the controls whatever the read gave.
            OperationRunner::onWindowThread([&] {
                PageImage image = CollectSettings();
                image.Sensor.SpanGas = v;
                m_host.setPageImage(image);
            });
            if (r == LR::Success)
                r = WriteDeviceSettings(link, 1);
            if (r == LR::Success)
                OperationRunner::onWindowThread([&] { ui->FatoryOptGasSpanGasSpin->setValue(v / 10.0); });
        } catch (...) {
            link.Disconnect(LR::PortError);
            throw;
        }
        link.Disconnect(r);
        return r;
    });
}

bool SettingsPanel::eventFilter(QObject* watched, QEvent* e)
{
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(watched)) {
        if (e->type() == QEvent::FocusIn && !spin->isReadOnly()) {
            QPalette p = spin->palette();
            p.setColor(QPalette::Base, kLime);
            spin->setPalette(p);
        } else if (e->type() == QEvent::FocusOut && !spin->isReadOnly()) {
            spin->setPalette(QPalette());
        }
        return false;
    }
    if (watched == ui->UserOptIDEdit && e->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(e);
        const QString text = key->text();
        // Keys that type a character pass only when the character is one the ID
        // may hold; editing and moving keys carry no printable text.
        if (!text.isEmpty() && text.at(0).isPrint() && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            for (QChar c : text) {
                if (!IsUserIdChar(c))
                    return true;
            }
        }
        return false;
    }
    return QObject::eventFilter(watched, e);
}
