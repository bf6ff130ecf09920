#pragma once
// Save Event Log: the event log downloaded into a CSV file.
#include "PanelHost.h"

class QPushButton;

// The widgets of the panel.
struct EventLogWidgets {
    QPushButton* UserOptLogSaveBtn;
};

class EventLogPanel : public Panel {
    Q_OBJECT
public:
    EventLogPanel(PanelHost& host, const EventLogWidgets& widgets, QObject* parent = nullptr);

    // Handlers.
    void UserOptLogSaveBtnClick();

private:
    EventLogWidgets m_ui;
};
