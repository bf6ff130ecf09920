#include "StatusLogPanel.h"

#include <QAbstractButton>

#include "ui_Mains.h"

StatusLogPanel::StatusLogPanel(PanelHost& host, Ui::TQORIRMainForm* form, QObject* parent) : Panel(host, form, parent)
{
    connect(ui->DevStatusReadingBtn, &QAbstractButton::clicked, this, &StatusLogPanel::DevStatusReadingBtnClick);
}

void StatusLogPanel::DevStatusReadingBtnClick() {}
