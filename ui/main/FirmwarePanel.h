#pragma once
// The firmware panel: choosing an image file, the upgrade transfer with its
// progress and Cancel.
#include <QString>

#include "PanelHost.h"

class FirmwarePanel : public Panel {
    Q_OBJECT
public:
    FirmwarePanel(PanelHost& host, Ui::TQORIRMainForm* form, QObject* parent = nullptr);

    // At start: the image last used, loaded without a report when it exists.
    void LoadLastImage(const QString& path);
    // Handlers.
    void UserOptFMOpenBtnClick();
    void UserOptFMUpgradeBtnClick();
    void UserOptFMCancelBtnClick();
};
