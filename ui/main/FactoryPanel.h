#pragma once
// The factory and service functions: Hibernate, Turn Off, Logo, the output
// tests, Calibration, Log Reset and EEPROM Read.
#include "PanelHost.h"

class FactoryPanel : public Panel {
    Q_OBJECT
public:
    FactoryPanel(PanelHost& host, Ui::TQORIRMainForm* form, QObject* parent = nullptr);

    // Handlers.
    void UserOptHibernateBtnClick();
    void UserOptTurnOffBtnClick();
    void FatoryOptTurnOffBtnClick();
    void FactoryOptUnitLogoBtnClick();
    void FactoryOptTestBeepONBtnClick();
    void FactoryOptTestRLEDONBtnClick();
    void FactoryOptTestLLEDONBtnClick();
    void FactoryOptTestVibratorBtnClick();
    void FatoryOptCalBtnClick();
    void FatoryOptLogResetBtnClick();
    void DevEEPROMReadBtnClick();
};
