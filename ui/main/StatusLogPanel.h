#pragma once
// Status Reading: the status log downloaded into a CSV file.
#include "PanelHost.h"

class StatusLogPanel : public Panel {
    Q_OBJECT
public:
    StatusLogPanel(PanelHost& host, Ui::TQORIRMainForm* form, QObject* parent = nullptr);

    // Handlers.
    void DevStatusReadingBtnClick();
};
