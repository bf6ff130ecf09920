#pragma once
// Read File: a configuration file written into the detector.
#include "PanelHost.h"

class QPushButton;

// The widgets of the panel.
struct ConfigFileWidgets {
    QPushButton* DevReadFileBtn;
};

class ConfigFilePanel : public Panel {
    Q_OBJECT
public:
    ConfigFilePanel(PanelHost& host, const ConfigFileWidgets& widgets, QObject* parent = nullptr);

    // Handlers.
    void DevReadFileBtnClick();

private:
    ConfigFileWidgets m_ui;
};
