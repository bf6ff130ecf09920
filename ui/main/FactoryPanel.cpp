#include "FactoryPanel.h"

#include <QLineEdit>
#include <QPushButton>

#include "BusyCursor.h"
#include "LogSave.h"

namespace {

const QString kCR = QStringLiteral("\r");

// The caption of a test button by its Tag ("Beep ON", "R LED ON", "L LED ON",
// "Vibrator"), which names the operation while it holds the link.
int TestCaption(int tag)
{
    return tag >= 2 && tag <= 4 ? 244 + tag : 245;
}

}  // namespace

FactoryPanel::FactoryPanel(PanelHost& host, const FactoryWidgets& widgets, QObject* parent)
    : Panel(host, parent), m_ui(widgets)
{
    // The Tags of the output test buttons, which choose the output tested.
    m_ui.FactoryOptTestBeepONBtn->setProperty(kTagProperty, 1);
    m_ui.FactoryOptTestRLEDONBtn->setProperty(kTagProperty, 2);
    m_ui.FactoryOptTestLLEDONBtn->setProperty(kTagProperty, 3);
    m_ui.FactoryOptTestVibratorBtn->setProperty(kTagProperty, 4);

    connect(m_ui.UserOptHibernateBtn, &QAbstractButton::clicked, this, &FactoryPanel::UserOptHibernateBtnClick);
    // The firmware panel's Turn Off belongs to factory mode.
    connect(m_ui.UserOptTurnOffBtn, &QAbstractButton::clicked, this, [this] {
        if (m_host.factoryMode())
            FatoryOptTurnOffBtnClick();
    });
    connect(m_ui.FatoryOptTurnOffBtn, &QAbstractButton::clicked, this, &FactoryPanel::FatoryOptTurnOffBtnClick);
    connect(m_ui.FactoryOptUnitLogoBtn, &QAbstractButton::clicked, this, &FactoryPanel::FactoryOptUnitLogoBtnClick);
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(m_ui.FactoryOptTestBeepONBtn),
                               static_cast<QAbstractButton*>(m_ui.FactoryOptTestRLEDONBtn),
                               static_cast<QAbstractButton*>(m_ui.FactoryOptTestLLEDONBtn),
                               static_cast<QAbstractButton*>(m_ui.FactoryOptTestVibratorBtn)})
        connect(b, &QAbstractButton::clicked, this, &FactoryPanel::FactoryOptTestBeepONBtnClick);
    connect(m_ui.FatoryOptCalBtn, &QAbstractButton::clicked, this, &FactoryPanel::FatoryOptCalBtnClick);
    connect(m_ui.FatoryOptLogResetBtn, &QAbstractButton::clicked, this, &FactoryPanel::FactoryOptLogResetBtnClick);
    connect(m_ui.DevEEPROMReadBtn, &QAbstractButton::clicked, this, &FactoryPanel::DevEEPROMReadBtnClick);
}

void FactoryPanel::UserOptHibernateBtnClick()
{
    PanelHost& host = m_host;
    HibernateFlow flow;
    flow.display = m_host.identityDisplay();
    flow.runPhase = [this](HibernatePhase phase, const std::function<LinkResult(TComSGD&)>& commands) {
        OperationStyle style;
        style.clearHibernate = false;
        const auto connected = [&commands](TComSGD& l, OperationContext&) { return commands(l); };
        const DeviceOperation& op = HibernatePhaseOperation(phase);
        if (phase == HibernatePhase::Reading) {
            // A successful read is not reported: the status line keeps the
            // reading text until the power mode follows.
            style.report = OperationStyle::Report::FailuresOnly;
            return m_host.RunConnected(403, op, connected, style);
        }
        style.mapResult = HibernateReportResult;
        return m_host.RunConnected(32, op, connected, style);
    };
    flow.pagesRead = [&host](const PageImage& pages) { TakeAndShowPages(host, pages); };
    flow.tellNotCapable = [&host] {
        host.prompts().message(host.Text(33), host.Text(492) + kCR + host.Text(493), Prompts::Icon::Error,
                               Prompts::Buttons::Ok);
    };
    flow.confirm = [&host] {
        return host.prompts().message(host.Text(33), host.Text(494) + kCR + host.Text(495), Prompts::Icon::Question,
                                      Prompts::Buttons::YesNoDefaultNo)
               == Prompts::Answer::Yes;
    };
    bool confirmed = host.hibernateConfirmed();
    const HibernateEnd end = RunHibernate(flow, confirmed);
    // The window may have gone while a phase ran; it is then left alone.
    if (end != HibernateEnd::NotRun)
        host.setHibernateConfirmed(confirmed);
}

void FactoryPanel::RunIdentified(int operationText, const DeviceOperation& op, IdentifiedSequence sequence,
                                 const std::function<LinkResult(LinkResult)>& mapResult)
{
    OperationStyle style;
    style.mapResult = mapResult;
    const IdentityDisplay display = m_host.identityDisplay();
    m_host.RunConnected(
        operationText, op, [display, sequence](TComSGD& l, OperationContext&) { return sequence(l, display); }, style);
}

void FactoryPanel::FatoryOptTurnOffBtnClick()
{
    RunIdentified(242, Operations::TurnOff, TurnOff, TurnOffReportResult);
}

void FactoryPanel::FactoryOptUnitLogoBtnClick()
{
    // The edit holds at most 16 characters; the detector's character set is
    // 8-bit, as the settings page stores the logo.
    const QByteArray logo = m_ui.FactoryOptunitLogoEdit->text().toLatin1();
    m_host.RunConnected(426, Operations::Logo,
                        [logo](TComSGD& l, OperationContext&) { return WriteAndCommitLogo(l, logo); });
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
    m_host.RunConnected(
        TestCaption(tag), Operations::OutputTest,
        [code](TComSGD& l, OperationContext& ctx) { return TestOutputAndHold(l, ctx, code); }, style);
}

// Only the start of the calibration is sent; its progress is followed
// elsewhere (the gas reading logger, the sensor calibration dialog).
void FactoryPanel::FatoryOptCalBtnClick()
{
    RunIdentified(24, Operations::CalibrationStart, StartCalibration, CalibrationReportResult);
}

// No question is asked.
void FactoryPanel::FactoryOptLogResetBtnClick() { RunIdentified(414, Operations::LogReset, ResetAllLogs); }

void FactoryPanel::DevEEPROMReadBtnClick() { RunEepromRead(m_host); }
