#include "SensorToolsPanel.h"

#include <QAbstractButton>
#include <QAction>

#include "ChangeGass.h"
#include "GasLogs.h"
#include "SensorCals.h"
#include "Settings.h"
#include "ui_Mains.h"

SensorToolsPanel::SensorToolsPanel(PanelHost& host, Ui::TQORIRMainForm* form, QObject* parent) : Panel(host, form, parent)
{
    connect(ui->MainMenuGasReadingMenu, &QAction::triggered, this, &SensorToolsPanel::MainMenuGasReadingMenuClick);
    connect(ui->FatoryOptLogSensorBtn, &QAbstractButton::clicked, this, &SensorToolsPanel::FatoryOptLogSensorBtnClick);
    connect(ui->UserOptCalBtn, &QAbstractButton::clicked, this, &SensorToolsPanel::UserOptCalBtnClick);
    connect(ui->MainMenuChangeSpangasMenu, &QAction::triggered, this, &SensorToolsPanel::MainMenuChangeSpangasMenuClick);
}

void SensorToolsPanel::MainMenuGasReadingMenuClick() { FatoryOptLogSensorBtnClick(); }

void SensorToolsPanel::FatoryOptLogSensorBtnClick() { OpenGasLogger(m_host); }

namespace {

// The font of the chosen language for a sensor tool's dialog.
void UseLanguageFont(QWidget* dialog)
{
    if (LanguageIndex < 0 || std::size_t(LanguageIndex) >= LanguageList.size())
        return;
    const QString name = LanguageList[std::size_t(LanguageIndex)].FontName.trimmed();
    if (name.isEmpty())
        return;
    QFont f = dialog->font();
    f.setFamily(name);
    dialog->setFont(f);
}

}  // namespace

void SensorToolsPanel::UserOptCalBtnClick()
{
    if (m_host.busy()) {
        m_host.RefuseWhileBusy();
        return;
    }
    m_host.setHibernateConfirmed(false);
    // Only a failed read is reported; no start text before the connection.
    const auto outcome = m_host.runner().run(
        [this](TComSGD& link) { return InConnection(link, [this](TComSGD& l) { return m_host.ReadDeviceSettings(l); }); });
    if (!outcome)
        return;
    if (outcome->result != LR::Success) {
        m_host.FinishOperation(*outcome, m_host.Text(403));
        return;
    }
    const PageImage pages = m_host.pageImage();
    const int type = FindSensorType(pages.Sensor.SensorCode);
    if (type < 0) {
        m_host.prompts().message(m_host.Text(420), m_host.Text(499) + QLatin1Char('\r') + m_host.Text(500),
                                 Prompts::Icon::Error);
        return;
    }
    TSensorCalDlg dialog(m_host.runner(), m_host.prompts(), m_host.windowWidget());
    UseLanguageFont(&dialog);
    if (m_calibrationTimings)
        dialog.setTimings(*m_calibrationTimings);
    emit sensorCalOpened(&dialog);
    dialog.ShowSensorCal(pages, type);
}

void SensorToolsPanel::MainMenuChangeSpangasMenuClick()
{
    if (m_host.busy()) {
        m_host.RefuseWhileBusy();
        return;
    }
    m_host.setHibernateConfirmed(false);
    TChangeGasDlg dialog(m_host.runner(), m_host.windowWidget());
    UseLanguageFont(&dialog);
    emit changeGasOpened(&dialog);
    dialog.ShowChangeGas();
}
