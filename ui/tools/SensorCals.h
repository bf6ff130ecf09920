#pragma once
// The sensor calibration dialog: the span gas per sensor type, the check of
// the detector, the detector's full calibration watched to its end with OK or
// NG, and the wait for the span gas to be taken away. The watch runs on the
// link's thread (SensorCalWatch, RunSensorCalibration); the dialog shows what
// it posts and passes Cancel and Close on.
#include <cstdint>
#include <memory>
#include <optional>

#include <QDialog>

#include "CylinderEntry.h"
#include "GlobalUtils.h"
#include "HistoryRecord.h"
#include "SensorCalSequences.h"
#include "SensorCalibration.h"
#include "TestGasCylinder.h"

namespace Ui {
class TSensorCalDlg;
}
class OperationRunner;
class Prompts;
class QLabel;

class TSensorCalDlg : public QDialog {
    Q_OBJECT
public:
    TSensorCalDlg(OperationRunner& runner, Prompts& prompts, QWidget* parent = nullptr);
    ~TSensorCalDlg() override;

    // Prepares the dialog for the detector's pages and the sensor type at
    // typeIndex of SensorTypes, then shows it modally.
    int ShowSensorCal(const PageImage& pages, int typeIndex);
    // The preparation alone (the dialog is then shown by the caller).
    void Prepare(const PageImage& pages, int typeIndex);

    // Handlers.
    void CalBtnClick();
    void CalAbortBtnClick();
    void CloseBtnClick();
    // Saves the certificate of the last calibration; the path written, empty
    // when cancelled or failed.
    QString CertificateBtnClick();
    // Stores the span gas and the cylinder, asks before a cylinder that is
    // not usable, and checks the detector; true when the calibration may start.
    bool PrepareCalibration();

    std::uint8_t calState() const { return m_calState; }
    std::int16_t spanGasSetting() const { return m_spanGasSetting; }
    // The test gas cylinder of the last calibration started (or of the dialog
    // as it opened).
    const TestGasCylinder& cylinder() const { return m_cylinder; }
    // The record of the last calibration of this dialog; none before one.
    const std::optional<HistoryRecord>& lastRecord() const { return m_record; }
    // Poll spacing of the watch (tests shorten it).
    void setTimings(const SensorCalTimings& timings) { m_timings = timings; }
    Ui::TSensorCalDlg* form() const { return ui.get(); }

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    // PrepareCalibration, keeping what the check read of the detector.
    bool PrepareCalibration(CalibrationCheck* checked);
    void ShowView(const SensorCalView& view);
    void ShowResult(CalVerdict verdict);
    // The record of a calibration that has ended, with the sensor page read
    // after it, and the note on a sensor near the end of its life.
    void RecordCalibration(const CalibrationCheck& check, const QDateTime& started, const SensorCalOutcome& out);

    std::unique_ptr<Ui::TSensorCalDlg> ui;
    OperationRunner& m_runner;
    Prompts& m_prompts;
    SensorCalRequests m_requests;
    SensorCalTimings m_timings;
    std::uint8_t m_calState = CalState::Idle;
    std::uint8_t m_openedSensorCode = 0;
    RSensorType m_sensorType;
    std::int16_t m_spanGasSetting = 0;
    CylinderEntry m_cylinderEntry;
    TestGasCylinder m_cylinder;
    SettingsPage m_settingsPage{};  // as the main window read it before the dialog opened
    SensorCalView m_lastView;       // what the watch showed last
    std::optional<HistoryRecord> m_record;
    bool m_linkBusy = false;  // a link step of this dialog runs
};
