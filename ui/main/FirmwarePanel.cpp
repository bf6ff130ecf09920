#include "FirmwarePanel.h"

#include <QAbstractButton>

#include "ui_Mains.h"

FirmwarePanel::FirmwarePanel(PanelHost& host, Ui::TQORIRMainForm* form, QObject* parent) : Panel(host, form, parent)
{
    connect(ui->UserOptFMOpenBtn, &QAbstractButton::clicked, this, &FirmwarePanel::UserOptFMOpenBtnClick);
    connect(ui->UserOptFMUpgradeBtn, &QAbstractButton::clicked, this, &FirmwarePanel::UserOptFMUpgradeBtnClick);
    connect(ui->UserOptFMCancelBtn, &QAbstractButton::clicked, this, &FirmwarePanel::UserOptFMCancelBtnClick);
}

void FirmwarePanel::LoadLastImage(const QString&) {}

void FirmwarePanel::UserOptFMOpenBtnClick() {}

void FirmwarePanel::UserOptFMUpgradeBtnClick() {}

void FirmwarePanel::UserOptFMCancelBtnClick() {}
