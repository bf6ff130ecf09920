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

class SettingsPanel : public Panel {
    Q_OBJECT
public:
    SettingsPanel(PanelHost& host, Ui::TQORIRMainForm* form, QObject* parent = nullptr);

    // Inside an operation's steps (link thread, open connection).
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
};
