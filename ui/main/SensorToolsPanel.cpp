#include "SensorToolsPanel.h"

#include <QAbstractButton>
#include <QAction>

#include "GasLogs.h"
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

void SensorToolsPanel::UserOptCalBtnClick() {}

void SensorToolsPanel::MainMenuChangeSpangasMenuClick() {}
