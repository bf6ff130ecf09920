#pragma once
// The factory and service functions: Hibernate, Turn Off, Logo, the output
// tests, Calibration, Log Reset and EEPROM Read. The sequences are those of
// link/ServiceFunctions.h, which lumaro-cli runs too; this binds them to the
// buttons, the operation frame and the prompts.
#include "PanelHost.h"
#include "ServiceFunctions.h"

class FactoryPanel : public Panel {
    Q_OBJECT
public:
    FactoryPanel(PanelHost& host, Ui::TQORIRMainForm* form, QObject* parent = nullptr);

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
    // One connection through the operation frame.
    std::optional<LinkResult> RunConnected(int operationText, const std::function<LinkResult(TComSGD&)>& commands,
                                              const OperationStyle& style = {});
    // One connection: the window's identification, then the sequence; the
    // result mapped before it is reported.
    using IdentifiedSequence = LinkResult (*)(TComSGD&, const IdentifyStep&);
    void RunIdentified(int operationText, IdentifiedSequence sequence,
                       const std::function<LinkResult(LinkResult)>& mapResult = {});
};
