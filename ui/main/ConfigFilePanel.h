#pragma once
// Read File: a configuration file written into the detector.
#include "PanelHost.h"

class ConfigFilePanel : public Panel {
    Q_OBJECT
public:
    ConfigFilePanel(PanelHost& host, Ui::TQORIRMainForm* form, QObject* parent = nullptr);

    // Handlers.
    void DevReadFileBtnClick();
};
