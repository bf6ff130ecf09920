#pragma once
// The openers of the sensor tools: the gas reading logger, the sensor
// calibration dialog, the span gas change and the bump test.
#include <functional>
#include <optional>

#include "PanelHost.h"
#include "SensorCalibration.h"

class QAction;
class QPushButton;
class TBumpTestDlg;
class TChangeGasDlg;
class TSensorCalDlg;

// The widgets that open the sensor tools.
struct SensorToolsWidgets {
    QAction* MainMenuGasReadingMenu;
    QPushButton* FatoryOptLogSensorBtn;
    QPushButton* UserOptCalBtn;
    QAction* MainMenuChangeSpangasMenu;
    QAction* MainMenuEtcBumpTestMenu;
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
    void MainMenuEtcBumpTestMenuClick();

    // Poll spacing of the calibration dialog's watch (tests shorten it).
    void setCalibrationTimings(const SensorCalTimings& timings) { m_calibrationTimings = timings; }

signals:
    // A sensor tool's dialog is about to be shown modally (tests drive it from here).
    void sensorCalOpened(TSensorCalDlg* dialog);
    void changeGasOpened(TChangeGasDlg* dialog);
    void bumpTestOpened(TBumpTestDlg* dialog);

private:
    // Reads the detector as Sensor Calibration does (a failure reported
    // under Read Device) and finds its sensor type; a type that the table
    // has not is named in a box captioned with captionText. The index of
    // the type, or nothing when no dialog is to open.
    std::optional<int> ReadSensorType(int captionText);

    SensorToolsWidgets m_ui;
    PageRead m_readDeviceSettings;
    std::optional<SensorCalTimings> m_calibrationTimings;
};
