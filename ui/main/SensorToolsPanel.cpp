#include "SensorToolsPanel.h"

#include <QAbstractButton>
#include <QAction>

#include "ui_Mains.h"

SensorToolsPanel::SensorToolsPanel(PanelHost& host, Ui::TQORIRMainForm* form, QObject* parent) : Panel(host, form, parent)
{
    connect(ui->MainMenuGasReadingMenu, &QAction::triggered, this, &SensorToolsPanel::MainMenuGasReadingMenuClick);
    connect(ui->FatoryOptLogSensorBtn, &QAbstractButton::clicked, this, &SensorToolsPanel::FatoryOptLogSensorBtnClick);
    connect(ui->UserOptCalBtn, &QAbstractButton::clicked, this, &SensorToolsPanel::UserOptCalBtnClick);
    connect(ui->MainMenuChangeSpangasMenu, &QAction::triggered, this, &SensorToolsPanel::MainMenuChangeSpangasMenuClick);
}

void SensorToolsPanel::MainMenuGasReadingMenuClick() {}

void SensorToolsPanel::FatoryOptLogSensorBtnClick() {}

void SensorToolsPanel::UserOptCalBtnClick() {}

void SensorToolsPanel::MainMenuChangeSpangasMenuClick() {}
