#include "EventLogPanel.h"

#include <QAbstractButton>

#include "ui_Mains.h"

EventLogPanel::EventLogPanel(PanelHost& host, Ui::TQORIRMainForm* form, QObject* parent) : Panel(host, form, parent)
{
    connect(ui->UserOptLogSaveBtn, &QAbstractButton::clicked, this, &EventLogPanel::UserOptLogSaveBtnClick);
}

void EventLogPanel::UserOptLogSaveBtnClick() {}
