#pragma once
// The factory and service functions: Hibernate, Turn Off, Logo, the output
// tests, Calibration, Log Reset and EEPROM Read. The sequences are those of
// link/ServiceFunctions.h, which lumaro-cli runs too; this binds them to the
// buttons, the operation frame and the prompts.
#include "PanelHost.h"
#include "ServiceFunctions.h"

class QLineEdit;
class QPushButton;

// The widgets of the factory and service functions.
struct FactoryWidgets {
    QPushButton* UserOptHibernateBtn;
    QPushButton* UserOptTurnOffBtn;
    QPushButton* FatoryOptTurnOffBtn;
    QPushButton* FactoryOptUnitLogoBtn;
    QLineEdit* FactoryOptunitLogoEdit;  // read by Logo; the settings view fills it
    QPushButton* FactoryOptTestBeepONBtn;
    QPushButton* FactoryOptTestRLEDONBtn;
    QPushButton* FactoryOptTestLLEDONBtn;
    QPushButton* FactoryOptTestVibratorBtn;
    QPushButton* FatoryOptCalBtn;
    QPushButton* FatoryOptLogResetBtn;
    QPushButton* DevEEPROMReadBtn;
};

class FactoryPanel : public Panel {
    Q_OBJECT
public:
    FactoryPanel(PanelHost& host, const FactoryWidgets& widgets, QObject* parent = nullptr);

    // Handlers.
    void UserOptHibernateBtnClick();
    // Both Turn Off buttons.
    void FatoryOptTurnOffBtnClick();
    void FactoryOptUnitLogoBtnClick();
    // The four output test buttons, told apart by their Tag.
    void FactoryOptTestBeepONBtnClick();
    void FatoryOptCalBtnClick();
    void FactoryOptLogResetBtnClick();
    void DevEEPROMReadBtnClick();

    // The dynamic property that holds a test button's Tag (1 beeper, 2 right
    // LED, 3 left LED, 4 vibrator).
    static constexpr const char* kTagProperty = "Tag";

private:
    // One connection: the window's identification, then the sequence; the
    // result mapped before it is reported.
    using IdentifiedSequence = LinkResult (*)(TComSGD&, const IdentityDisplay&);
    void RunIdentified(int operationText, const DeviceOperation& op, IdentifiedSequence sequence,
                       const std::function<LinkResult(LinkResult)>& mapResult = {});

    FactoryWidgets m_ui;
};
