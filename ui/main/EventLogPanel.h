#pragma once
// Save Event Log: the event log downloaded into a CSV file.
#include "PanelHost.h"

class EventLogPanel : public Panel {
    Q_OBJECT
public:
    EventLogPanel(PanelHost& host, Ui::TQORIRMainForm* form, QObject* parent = nullptr);

    // Handlers.
    void UserOptLogSaveBtnClick();
};
