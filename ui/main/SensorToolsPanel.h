#pragma once
// The openers of the sensor tools: the gas reading logger, the sensor
// calibration dialog and the span gas change.
#include "PanelHost.h"

class SensorToolsPanel : public Panel {
    Q_OBJECT
public:
    SensorToolsPanel(PanelHost& host, Ui::TQORIRMainForm* form, QObject* parent = nullptr);

    // Handlers.
    void MainMenuGasReadingMenuClick();
    void FatoryOptLogSensorBtnClick();
    void UserOptCalBtnClick();
    void MainMenuChangeSpangasMenuClick();
};
