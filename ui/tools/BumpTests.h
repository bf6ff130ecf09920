#pragma once
// The guided bump test: the test gas cylinder, then Start runs the test on
// the link's thread through the window's operation frame (RunBumpTest: the
// sensor page, then a reading a second) while the dialog shows the phase
// ("Apply the test gas", "Remove the gas"), the live reading with the LOW
// alarm, the peak and the phase's seconds, and at the end the result in
// colour. Cancel, Escape and the close box cancel a running test. Nothing is
// written to the detector.
#include <functional>
#include <memory>
#include <optional>

#include <QDialog>

#include "BumpTestRun.h"
#include "Captions.h"
#include "CylinderEntry.h"
#include "GlobalUtils.h"
#include "HistoryRecord.h"
#include "TestGasCylinder.h"

namespace Ui {
class TBumpTestDlg;
}
class PanelHost;

class TBumpTestDlg : public QDialog {
    Q_OBJECT
public:
    using ClockFactory = std::function<std::unique_ptr<LoggerClock>()>;

    TBumpTestDlg(PanelHost& host, QWidget* parent = nullptr);
    ~TBumpTestDlg() override;

    // Prepares the dialog for the detector's pages and the sensor type at
    // typeIndex of SensorTypes, then shows it modally.
    int ShowBumpTest(const PageImage& pages, int typeIndex);
    void Prepare(const PageImage& pages, int typeIndex);

    // The clock of the next tests (the system's clock when not set).
    void setClockFactory(ClockFactory factory) { m_clockFactory = std::move(factory); }

    // Handlers.
    void StartBtnClick();  // returns when the test has ended
    void CancelBtnClick();
    void CloseBtnClick();

    bool running() const { return m_running; }
    // The last test run in this dialog (verdict None before the first).
    const BumpTestResult& result() const { return m_result; }
    // The record of the last test of this dialog; none before one.
    const std::optional<HistoryRecord>& lastRecord() const { return m_record; }
    const TestGasCylinder& cylinder() const { return m_cylinder; }

    // What the dialog shows of a running test.
    void ShowView(const BumpTestView& view);

signals:
    void testEnded();

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void SetRunning(bool running);
    void ShowVerdict(BumpVerdict verdict, const QString& text);
    void ReportOnStatusLine(bool cancelled);

    std::unique_ptr<Ui::TBumpTestDlg> ui;
    PanelHost& m_host;
    TextLookup m_text;
    ClockFactory m_clockFactory;
    CylinderEntry m_cylinderEntry;
    RSensorType m_sensorType;
    TestGasCylinder m_cylinder;
    BumpTestResult m_result;
    SettingsPage m_settingsPage{};  // as the main window read it before the dialog opened
    std::optional<HistoryRecord> m_record;
    bool m_running = false;
    bool m_cancelRequested = false;
};
