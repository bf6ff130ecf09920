#pragma once
// The openers of the sensor tools: the gas reading logger, the sensor
// calibration dialog and the span gas change.
#include <functional>
#include <optional>

#include "PanelHost.h"
#include "SensorCalibration.h"

class QAction;
class QPushButton;
class TChangeGasDlg;
class TSensorCalDlg;

// The widgets that open the sensor tools.
struct SensorToolsWidgets {
    QAction* MainMenuGasReadingMenu;
    QPushButton* FatoryOptLogSensorBtn;
    QPushButton* UserOptCalBtn;
    QAction* MainMenuChangeSpangasMenu;
};

class SensorToolsPanel : public Panel {
    Q_OBJECT
public:
    // readDeviceSettings: the settings view's page read (inside steps, open
    // connection), which Sensor Calibration runs before its dialog opens.
    using PageRead = std::function<LinkResult(TComSGD&)>;
    SensorToolsPanel(PanelHost& host, const SensorToolsWidgets& widgets, PageRead readDeviceSettings,
                     QObject* parent = nullptr);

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
    SensorToolsWidgets m_ui;
    PageRead m_readDeviceSettings;
    std::optional<SensorCalTimings> m_calibrationTimings;
};
