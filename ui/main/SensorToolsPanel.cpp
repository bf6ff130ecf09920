/*
 * Opens the sensor tools' dialogs from the main window's buttons and menu items. Calibration and
 * the bump test first read the detector through the function given to the constructor, then look
 * up the sensor type in the host's page image; a refused or failed read, a closing window or an
 * unknown type means no dialog. The gas logger and the span gas change open without that read. The
 * calibration, bump test and span gas dialogs live on their handler's stack, so a pointer passed
 * by a signal is valid only until that handler returns.
 */
#include "SensorToolsPanel.h"

#include <QAction>
#include <QPushButton>

#include "BumpTests.h"
#include "ChangeGass.h"
#include "GasLogs.h"
#include "KeyboardSafety.h"
#include "SensorCals.h"
#include "Settings.h"

SensorToolsPanel::SensorToolsPanel(PanelHost& host, const SensorToolsWidgets& widgets, PageRead readDeviceSettings,
                                   QObject* parent)
    : Panel(host, parent), m_ui(widgets), m_readDeviceSettings(std::move(readDeviceSettings))
{
    connect(m_ui.MainMenuGasReadingMenu, &QAction::triggered, this, &SensorToolsPanel::MainMenuGasReadingMenuClick);
    connect(m_ui.FatoryOptLogSensorBtn, &QAbstractButton::clicked, this, &SensorToolsPanel::FatoryOptLogSensorBtnClick);
    connect(m_ui.UserOptCalBtn, &QAbstractButton::clicked, this, &SensorToolsPanel::UserOptCalBtnClick);
    connect(m_ui.MainMenuChangeSpangasMenu, &QAction::triggered, this, &SensorToolsPanel::MainMenuChangeSpangasMenuClick);
    connect(m_ui.MainMenuEtcBumpTestMenu, &QAction::triggered, this, &SensorToolsPanel::MainMenuEtcBumpTestMenuClick);
}

// The Function menu's items belong to factory mode; without it they do
// nothing, however they were triggered.
void SensorToolsPanel::MainMenuGasReadingMenuClick()
{
    if (m_host.factoryMode())
        FatoryOptLogSensorBtnClick();
}

void SensorToolsPanel::FatoryOptLogSensorBtnClick()
{
    const FocusReturn back(m_host.windowWidget());
    OpenGasLogger(m_host);
}

namespace {

// A sensor tool's dialog in the window's font: the chosen language's, or the
// one picked with the Font menu.
void UseWindowFont(QWidget* dialog, QWidget* window) { dialog->setFont(window->font()); }

}  // namespace

std::optional<int> SensorToolsPanel::ReadSensorType(int captionText)
{
    // Only a failed read is reported; no start text before the connection.
    OperationStyle style;
    style.startStatus = false;
    style.report = OperationStyle::Report::FailuresOnly;
    // An empty result means that the operation did not run, so it is tested before the result is
    // dereferenced below.
    const std::optional<LinkResult> r = m_host.RunConnected(
        403, Operations::ReadDevice, [this](TComSGD& l, OperationContext&) { return m_readDeviceSettings(l); }, style);
    // Refused, or the window went away or is to close: no dialog opens.
    if (!r || *r != LR::Success || m_host.closePending())
        return std::nullopt;
    // The lookup must follow the read, which puts the detector's sensor code into the page image.
    const int type = FindSensorType(m_host.pageImage().Sensor.SensorCode);
    if (type < 0) {
        m_host.prompts().message(m_host.Text(captionText), m_host.Text(499) + QLatin1Char('\r') + m_host.Text(500),
                                 Prompts::Icon::Error);
        return std::nullopt;
    }
    return type;
}

void SensorToolsPanel::UserOptCalBtnClick()
{
    const std::optional<int> type = ReadSensorType(420);
    if (!type)
        return;
    // Declared before the dialog, so it is destroyed after the dialog is gone.
    const FocusReturn back(m_host.windowWidget());
    TSensorCalDlg dialog(m_host.runner(), m_host.prompts(), m_host.windowWidget());
    UseWindowFont(&dialog, m_host.windowWidget());
    // Unless setCalibrationTimings was called, the dialog keeps its own poll spacing.
    if (m_calibrationTimings)
        dialog.setTimings(*m_calibrationTimings);
    // Emitted before ShowSensorCal because that call is modal: a directly connected slot can still
    // reach the dialog here, while code after the call would run only once it has closed.
    emit sensorCalOpened(&dialog);
    dialog.ShowSensorCal(m_host.pageImage(), *type);
}

void SensorToolsPanel::MainMenuEtcBumpTestMenuClick()
{
    const std::optional<int> type = ReadSensorType(545);
    if (!type)
        return;
    const FocusReturn back(m_host.windowWidget());
    TBumpTestDlg dialog(m_host, m_host.windowWidget());
    UseWindowFont(&dialog, m_host.windowWidget());
    emit bumpTestOpened(&dialog);
    dialog.ShowBumpTest(m_host.pageImage(), *type);
}

void SensorToolsPanel::MainMenuChangeSpangasMenuClick()
{
    if (!m_host.factoryMode())
        return;
    // This handler does not go through ReadSensorType, whose run can be refused, so it turns the
    // click away itself while another operation is running.
    if (m_host.busy()) {
        m_host.RefuseWhileBusy();
        return;
    }
    m_host.setHibernateConfirmed(false);
    const FocusReturn back(m_host.windowWidget());
    TChangeGasDlg dialog(m_host.runner(), m_host.windowWidget());
    UseWindowFont(&dialog, m_host.windowWidget());
    emit changeGasOpened(&dialog);
    dialog.ShowChangeGas();
}
