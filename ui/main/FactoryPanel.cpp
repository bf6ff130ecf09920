#include "FactoryPanel.h"

#include <QAbstractButton>

#include "BusyCursor.h"
#include "LogSave.h"
#include "ui_Mains.h"

namespace {

const QString kCR = QStringLiteral("\r");

// The caption of a test button by its Tag ("Beep ON", "R LED ON", "L LED ON",
// "Vibrator"), which names the operation while it holds the link.
int TestCaption(int tag)
{
    return tag >= 2 && tag <= 4 ? 244 + tag : 245;
}

}  // namespace

FactoryPanel::FactoryPanel(PanelHost& host, Ui::TQORIRMainForm* form, QObject* parent) : Panel(host, form, parent)
{
    // The Tags of the output test buttons, which choose the output tested.
    ui->FactoryOptTestBeepONBtn->setProperty(kTagProperty, 1);
    ui->FactoryOptTestRLEDONBtn->setProperty(kTagProperty, 2);
    ui->FactoryOptTestLLEDONBtn->setProperty(kTagProperty, 3);
    ui->FactoryOptTestVibratorBtn->setProperty(kTagProperty, 4);

    connect(ui->UserOptHibernateBtn, &QAbstractButton::clicked, this, &FactoryPanel::UserOptHibernateBtnClick);
    connect(ui->UserOptTurnOffBtn, &QAbstractButton::clicked, this, &FactoryPanel::FatoryOptTurnOffBtnClick);
    connect(ui->FatoryOptTurnOffBtn, &QAbstractButton::clicked, this, &FactoryPanel::FatoryOptTurnOffBtnClick);
    connect(ui->FactoryOptUnitLogoBtn, &QAbstractButton::clicked, this, &FactoryPanel::FactoryOptUnitLogoBtnClick);
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(ui->FactoryOptTestBeepONBtn),
                               static_cast<QAbstractButton*>(ui->FactoryOptTestRLEDONBtn),
                               static_cast<QAbstractButton*>(ui->FactoryOptTestLLEDONBtn),
                               static_cast<QAbstractButton*>(ui->FactoryOptTestVibratorBtn)})
        connect(b, &QAbstractButton::clicked, this, &FactoryPanel::FactoryOptTestBeepONBtnClick);
    connect(ui->FatoryOptCalBtn, &QAbstractButton::clicked, this, &FactoryPanel::FatoryOptCalBtnClick);
    connect(ui->FatoryOptLogResetBtn, &QAbstractButton::clicked, this, &FactoryPanel::FactoryOptLogResetBtnClick);
    connect(ui->DevEEPROMReadBtn, &QAbstractButton::clicked, this, &FactoryPanel::DevEEPROMReadBtnClick);
}

std::optional<LinkResult> FactoryPanel::RunConnected(int operationText,
                                                        const std::function<LinkResult(TComSGD&)>& commands,
                                                        const OperationStyle& style)
{
    return m_host.RunOperation(
        operationText, [commands](TComSGD& link, OperationContext&) { return InConnection(link, commands); }, style);
}

void FactoryPanel::UserOptHibernateBtnClick()
{
    PanelHost& host = m_host;
    HibernateFlow flow;
    flow.identify = WindowIdentify(m_host);
    flow.runPhase = [this](HibernatePhase phase, const std::function<LinkResult(TComSGD&)>& commands) {
        OperationStyle style;
        style.clearHibernate = false;
        if (phase == HibernatePhase::Reading) {
            // A successful read is not reported: the status line keeps the
            // reading text until the power mode follows.
            style.report = OperationStyle::Report::FailuresOnly;
            return RunConnected(403, commands, style);
        }
        style.mapResult = HibernateReportResult;
        return RunConnected(32, commands, style);
    };
    flow.pagesRead = [&host](const PageImage& pages) { TakeAndShowPages(host, pages); };
    flow.tellNotCapable = [&host] {
        host.prompts().message(host.Text(33), host.Text(492) + kCR + host.Text(493), Prompts::Icon::Error,
                               Prompts::Buttons::Ok);
    };
    flow.confirm = [&host] {
        return host.prompts().message(host.Text(33), host.Text(494) + kCR + host.Text(495), Prompts::Icon::Question,
                                      Prompts::Buttons::YesNo)
               == Prompts::Answer::Yes;
    };
    bool confirmed = host.hibernateConfirmed();
    const HibernateEnd end = RunHibernate(flow, confirmed);
    // The window may have gone while a phase ran; it is then left alone.
    if (end != HibernateEnd::NotRun)
        host.setHibernateConfirmed(confirmed);
}

void FactoryPanel::RunIdentified(int operationText, IdentifiedSequence sequence,
                                 const std::function<LinkResult(LinkResult)>& mapResult)
{
    OperationStyle style;
    style.mapResult = mapResult;
    const IdentifyStep identify = WindowIdentify(m_host);
    RunConnected(operationText, [identify, sequence](TComSGD& l) { return sequence(l, identify); }, style);
}

void FactoryPanel::FatoryOptTurnOffBtnClick() { RunIdentified(242, TurnOff, TurnOffReportResult); }

void FactoryPanel::FactoryOptUnitLogoBtnClick()
{
    // The edit holds at most 16 characters; the detector's character set is
    // 8-bit, as the settings page stores the logo.
    const QByteArray logo = ui->FactoryOptunitLogoEdit->text().toLatin1();
    RunConnected(426, [logo](TComSGD& l) { return WriteAndCommitLogo(l, logo); });
}

void FactoryPanel::FactoryOptTestBeepONBtnClick()
{
    const QObject* button = sender();
    const int tag = button ? button->property(kTagProperty).toInt() : 0;
    const std::uint8_t code = OutputTestCode(tag);
    const BusyCursor hourglass;
    // Nothing on the status line and no report: a failure is silent.
    OperationStyle style;
    style.clearHibernate = false;
    style.startStatus = false;
    style.report = OperationStyle::Report::None;
    m_host.RunOperation(
        TestCaption(tag),
        [code](TComSGD& link, OperationContext& ctx) {
            return InConnection(link, [&](TComSGD& l) { return TestOutputAndHold(l, ctx, code); });
        },
        style);
}

// Only the start of the calibration is sent; its progress is followed
// elsewhere (the gas reading logger, the sensor calibration dialog).
void FactoryPanel::FatoryOptCalBtnClick() { RunIdentified(24, StartCalibration, CalibrationReportResult); }

// No question is asked.
void FactoryPanel::FactoryOptLogResetBtnClick() { RunIdentified(414, ResetAllLogs); }

void FactoryPanel::DevEEPROMReadBtnClick() { RunEepromRead(m_host); }
