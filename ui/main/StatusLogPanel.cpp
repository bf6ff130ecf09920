#include "StatusLogPanel.h"

#include <QAbstractButton>

#include "LogSave.h"
#include "ui_Mains.h"

StatusLogPanel::StatusLogPanel(PanelHost& host, Ui::TQORIRMainForm* form, QObject* parent) : Panel(host, form, parent)
{
    connect(ui->DevStatusReadingBtn, &QAbstractButton::clicked, this, &StatusLogPanel::DevStatusReadingBtnClick);
}

void StatusLogPanel::DevStatusReadingBtnClick() { RunLogSave(m_host, LogKind::Status); }
