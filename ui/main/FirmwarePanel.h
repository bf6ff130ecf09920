#pragma once
// The firmware panel: choosing and checking an image file, the upgrade (the
// check before it, then the transfer with its gauge) and Cancel. The checks
// and the transfer live below the window (device/Firmware.h,
// link/FirmwareUpgrade.h); this class binds them to the panel's widgets.
#include <QString>

#include "PanelHost.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;

// The widgets of the firmware panel.
struct FirmwareWidgets {
    QLabel* UserOptFMDescLabel;
    QLabel* UserOptFMFileLabel;
    QToolButton* UserOptFMOpenBtn;
    QProgressBar* UserOptFMGuage;
    QPushButton* UserOptFMUpgradeBtn;
    QPushButton* UserOptFMCancelBtn;
};

class FirmwarePanel : public Panel {
    Q_OBJECT
public:
    FirmwarePanel(PanelHost& host, const FirmwareWidgets& widgets, QObject* parent = nullptr);

    // At start: the image last used, loaded without a report when it exists.
    void LoadLastImage(const QString& path);
    // Loads and checks an image file; reported under text 422 unless quiet.
    // A failed load empties the image and disables the upgrade.
    void LoadFirmwareFile(const QString& path, bool quiet);

    // Handlers.
    void UserOptFMOpenBtnClick();
    void UserOptFMUpgradeBtnClick();
    void UserOptFMCancelBtnClick();

private:
    // Text 223 + " ... " + text 224 without an image, or text 203 and the version with one.
    void ShowImageState(const QString& path, const QByteArray& image);
    // The check before the upgrade (operation 423), on the link's thread.
    LinkResult CheckFirmwareCompatibility(const QByteArray& image);
    // The transfer (operation 338): the image given is sent, whatever is loaded meanwhile.
    LinkResult TransferImage(const QByteArray& image);
    bool m_transferring = false;  // the gauge follows the runner's progress
    FirmwareWidgets m_ui;
};
