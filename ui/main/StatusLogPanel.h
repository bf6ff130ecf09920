#pragma once
// Status Reading: the status log downloaded into a CSV file.
#include "PanelHost.h"

class QPushButton;

// The widgets of the panel.
struct StatusLogWidgets {
    QPushButton* DevStatusReadingBtn;
};

class StatusLogPanel : public Panel {
    Q_OBJECT
public:
    StatusLogPanel(PanelHost& host, const StatusLogWidgets& widgets, QObject* parent = nullptr);

    // Handlers.
    void DevStatusReadingBtnClick();

private:
    StatusLogWidgets m_ui;
};
