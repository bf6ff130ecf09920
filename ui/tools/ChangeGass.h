#pragma once
// The span gas change: the detector's sensor page written with a new span gas
// concentration and read back a second later, without a calibration.
#include <memory>

#include <QDialog>

#include "GlobalUtils.h"

namespace Ui {
class TChangeGasDlg;
}
class OperationRunner;

class TChangeGasDlg : public QDialog {
    Q_OBJECT
public:
    explicit TChangeGasDlg(OperationRunner& runner, QWidget* parent = nullptr);
    ~TChangeGasDlg() override;

    // Texts of the chosen language, then shown modally.
    int ShowChangeGas();
    // The texts alone (the dialog is then shown by the caller).
    void PrepareTexts();

    void ChangeBtnClick();
    // Reads the detector's sensor page and shows its sensor type, unit and
    // span gas beside the entry ("not read" when that fails).
    void ReadHeldValue();

    Ui::TChangeGasDlg* form() const { return ui.get(); }

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void ShowHeld(const SensorPage& page);
    void ShowOutcome(const QString& text);
    void GrowToFit();

    std::unique_ptr<Ui::TChangeGasDlg> ui;
    OperationRunner& m_runner;
    bool m_changing = false;
};
