#pragma once
// The device settings view of the main window: Read Device (both buttons),
// Write Device and the factory Sensor button, filling the controls from the
// page image and building a page image from them, and the edit rules of the
// spin edits and the user ID edit. The values themselves are computed by
// ComposeSettingsView/CollectSettings (SettingsView.h).
#include <cstdint>

#include <QObject>

#include "GlobalUtils.h"
#include "PanelHost.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// The widgets of the settings view, on the user and the factory panel.
struct SettingsWidgets {
    QPushButton* UserOptReadDeviceBtn;
    QPushButton* DevReadDeviceBtn;
    QPushButton* UserOptWriteDeviceBtn;
    QPushButton* FatoryOptGasSensorBtn;
    QLabel* UserOptVersionLabel;
    QLabel* UserOptSerialLabel;
    QLabel* UserOptLifeLabel;
    QLabel* UserOptGasTypeLabbel;
    QDoubleSpinBox* UserOptHighAlarmSpin;
    QDoubleSpinBox* UserOptLowAlarmSpin;
    QSpinBox* UserOptCalIntervalSpin;
    QSpinBox* UserOptBumpIntervalSpin;
    QSpinBox* UserOptTestIntervalSpin;
    QLineEdit* UserOptIDEdit;
    QComboBox* UserOptDispCombo;
    QCheckBox* UserOptHideBumpLEDCheck;
    QCheckBox* UserOptManulSelfTestCheck;
    QLabel* FactoryOptUnitAlarmTimeLabel;
    QLabel* FactoryOptUnitTotalAlarmTimeLabel;
    QLabel* FactoryOptUnitAlarmCountLabel;
    QLabel* FactoryOptUnitTotalAlarmCountLabel;
    QLabel* FactoryOptUnitTestTimeLabel;
    QLineEdit* FactoryOptunitLogoEdit;
    QDoubleSpinBox* FatoryOptGasSpanGasSpin;
    QLabel* FatoryOptGasMaxLabel;
    QLabel* FatoryOptGasBaseLabel;
    QLabel* FatoryOptGasDeadZoneLabel;
    QLabel* FatoryOptGasZeroLabel;
    QLabel* FatoryOptGasSpanLabel;
    QLabel* FatoryOptGasMinSpanLabel;
    QLabel* FatoryOptGasTauLabel;
    QLabel* FatoryOptGasLastCalLabel;
    QLabel* FatoryOptGasLastBumpTimerLabel;
};

class SettingsPanel : public Panel {
    Q_OBJECT
public:
    SettingsPanel(PanelHost& host, const SettingsWidgets& widgets, QObject* parent = nullptr);

    // Inside an operation's steps (link thread, open connection): the page
    // read (shown on the window's thread) and the page write by mode.
    LinkResult ReadDeviceSettings(TComSGD& link);
    LinkResult WriteDeviceSettings(TComSGD& link, std::uint8_t mode);
    // Window's thread.
    void ShowDeviceSettings();
    PageImage CollectSettings() const;

    // Handlers.
    void UserReadDeviceBtnClick();  // UserOptReadDeviceBtn and DevReadDeviceBtn
    void UserWriteDeviceBtnClick();
    void FatoryGasSensorBtnClick();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // Asks before values that no detector gave are written; true to write.
    bool ConfirmUnreadValues(const PageImage& image);

    SettingsWidgets m_ui;
};
