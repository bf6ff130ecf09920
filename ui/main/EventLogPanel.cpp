#include "EventLogPanel.h"

#include <QPushButton>

#include "LogSave.h"

EventLogPanel::EventLogPanel(PanelHost& host, const EventLogWidgets& widgets, QObject* parent)
    : Panel(host, parent), m_ui(widgets)
{
    connect(m_ui.UserOptLogSaveBtn, &QAbstractButton::clicked, this, &EventLogPanel::UserOptLogSaveBtnClick);
}

void EventLogPanel::UserOptLogSaveBtnClick() { RunLogSave(m_host, LogKind::Event); }
