#include "FactoryPanel.h"

#include <QAbstractButton>

#include "ui_Mains.h"

FactoryPanel::FactoryPanel(PanelHost& host, Ui::TQORIRMainForm* form, QObject* parent) : Panel(host, form, parent)
{
    connect(ui->UserOptHibernateBtn, &QAbstractButton::clicked, this, &FactoryPanel::UserOptHibernateBtnClick);
    connect(ui->UserOptTurnOffBtn, &QAbstractButton::clicked, this, &FactoryPanel::UserOptTurnOffBtnClick);
    connect(ui->FatoryOptTurnOffBtn, &QAbstractButton::clicked, this, &FactoryPanel::FatoryOptTurnOffBtnClick);
    connect(ui->FactoryOptUnitLogoBtn, &QAbstractButton::clicked, this, &FactoryPanel::FactoryOptUnitLogoBtnClick);
    connect(ui->FactoryOptTestBeepONBtn, &QAbstractButton::clicked, this, &FactoryPanel::FactoryOptTestBeepONBtnClick);
    connect(ui->FactoryOptTestRLEDONBtn, &QAbstractButton::clicked, this, &FactoryPanel::FactoryOptTestRLEDONBtnClick);
    connect(ui->FactoryOptTestLLEDONBtn, &QAbstractButton::clicked, this, &FactoryPanel::FactoryOptTestLLEDONBtnClick);
    connect(ui->FactoryOptTestVibratorBtn, &QAbstractButton::clicked, this, &FactoryPanel::FactoryOptTestVibratorBtnClick);
    connect(ui->FatoryOptCalBtn, &QAbstractButton::clicked, this, &FactoryPanel::FatoryOptCalBtnClick);
    connect(ui->FatoryOptLogResetBtn, &QAbstractButton::clicked, this, &FactoryPanel::FatoryOptLogResetBtnClick);
    connect(ui->DevEEPROMReadBtn, &QAbstractButton::clicked, this, &FactoryPanel::DevEEPROMReadBtnClick);
}

void FactoryPanel::UserOptHibernateBtnClick() {}

void FactoryPanel::UserOptTurnOffBtnClick() {}

void FactoryPanel::FatoryOptTurnOffBtnClick() {}

void FactoryPanel::FactoryOptUnitLogoBtnClick() {}

void FactoryPanel::FactoryOptTestBeepONBtnClick() {}

void FactoryPanel::FactoryOptTestRLEDONBtnClick() {}

void FactoryPanel::FactoryOptTestLLEDONBtnClick() {}

void FactoryPanel::FactoryOptTestVibratorBtnClick() {}

void FactoryPanel::FatoryOptCalBtnClick() {}

void FactoryPanel::FatoryOptLogResetBtnClick() {}

void FactoryPanel::DevEEPROMReadBtnClick() {}
