#include "ConfigFilePanel.h"

#include <QAbstractButton>

#include "ui_Mains.h"

ConfigFilePanel::ConfigFilePanel(PanelHost& host, Ui::TQORIRMainForm* form, QObject* parent) : Panel(host, form, parent)
{
    connect(ui->DevReadFileBtn, &QAbstractButton::clicked, this, &ConfigFilePanel::DevReadFileBtnClick);
}

void ConfigFilePanel::DevReadFileBtnClick() {}
