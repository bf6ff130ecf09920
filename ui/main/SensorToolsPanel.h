#pragma once
// The openers of the sensor tools: the gas reading logger, the sensor
// calibration dialog and the span gas change.
#include <optional>

#include "PanelHost.h"
#include "SensorCalibration.h"

class TChangeGasDlg;
class TSensorCalDlg;

class SensorToolsPanel : public Panel {
    Q_OBJECT
public:
    SensorToolsPanel(PanelHost& host, Ui::TQORIRMainForm* form, QObject* parent = nullptr);

    // Handlers.
    void MainMenuGasReadingMenuClick();
    void FatoryOptLogSensorBtnClick();
    void UserOptCalBtnClick();
    void MainMenuChangeSpangasMenuClick();

    // Poll spacing of the calibration dialog's watch (tests shorten it).
    void setCalibrationTimings(const SensorCalTimings& timings) { m_calibrationTimings = timings; }

signals:
    // A sensor tool's dialog is about to be shown modally (tests drive it from here).
    void sensorCalOpened(TSensorCalDlg* dialog);
    void changeGasOpened(TChangeGasDlg* dialog);

private:
    std::optional<SensorCalTimings> m_calibrationTimings;
};
