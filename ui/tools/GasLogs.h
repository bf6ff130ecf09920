#pragma once
// The gas reading logger: live readings of the detector's sensor, battery and
// temperature, a chart of the last 100 seconds, an optional CSV file, and the
// zero, span and full calibration of the running connection.
//
// The run itself (start reads, acquisition loop, calibration watch) lives in
// link/GasLogger and runs on the link's thread through the window's
// OperationRunner. This window binds its controls to it: the readings and the
// calibration area arrive as samples, Stop is the operation's cancel, the
// calibration buttons post a request and wake the loop. StartBtnClick waits
// in a local event loop, so the window keeps painting and every button acts
// at once.
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include <QDialog>
#include <QString>
#include <QStringList>

#include "Captions.h"
#include "CylinderEntry.h"
#include "GasLog.h"
#include "GasLogger.h"
#include "HistoryRecord.h"
#include "TestGasCylinder.h"

namespace Ui {
class TGasLogDlg;
}
class OperationRunner;
class PanelHost;
struct OperationOutcome;
class Prompts;
class QLineSeries;
class QValueAxis;

class TGasLogDlg : public QDialog {
    Q_OBJECT
public:
    using ClockFactory = std::function<std::unique_ptr<LoggerClock>()>;

    // runner: the window's one link; prompts: boxes and the save dialog;
    // text: the texts of the chosen language.
    TGasLogDlg(OperationRunner& runner, Prompts& prompts, TextLookup text, QWidget* parent = nullptr);
    ~TGasLogDlg() override;

    // The captions of the form (window, groups, buttons, check boxes).
    static std::span<const CaptionRow> Captions();

    // The clock of the next runs (the system's clock when not set).
    void setClockFactory(ClockFactory factory) { m_clockFactory = std::move(factory); }

    // The font (family and size) of the chosen language (LanguageList), where it names one.
    void UseLanguageFont();

    // Idle, no run, no request, captions from the language; then modal.
    int ShowLogger();
    // All of ShowLogger but the modal loop.
    void PrepareLogger();

    // Handlers.
    void StartBtnClick();
    void StopBtnClick();
    void CalBtnClick();
    void ZeroBtnClick();
    void SpanBtnClick();
    void CalAbortBtnClick();
    bool FormCloseQuery() const { return m_idle; }

    bool idle() const { return m_idle; }
    bool logging() const { return m_logging; }

    // The chart's series SensorSeries and its axes.
    const QLineSeries* sensorSeries() const { return m_series; }
    const QValueAxis* bottomAxis() const { return m_axisX; }
    const QValueAxis* leftAxis() const { return m_axisY; }

    // The test gas cylinder of the last span or full calibration asked for.
    const TestGasCylinder& cylinder() const { return m_cylinder; }
    // The record of the last calibration of this window; none before one.
    const std::optional<HistoryRecord>& lastRecord() const { return m_record; }

    // What the window shows of a read cycle and of the calibration area.
    void ShowReading(const GasReading& reading);
    void ShowCalibration(const CalibrationView& view);

signals:
    // A run began (the save dialog was answered) and ended (the window is
    // idle again).
    void runStarted();
    void runEnded();

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void SetRunning(bool running);
    // A calibration step of the run has ended: its record, and the note on
    // a sensor near the end of its life.
    void RecordCalibration(const LoggerCalibrationEnded& ended, const HistorySnapshot& before);
    void FitToTexts();
    void RequestCalibration(std::uint8_t request);
    // Before a step that puts the test gas on the sensor: the cylinder as
    // entered is remembered, and one that is not usable is asked about.
    bool ConfirmTestGas();
    void ResetChart();
    // The sensor's unit in what screen readers read of its values.
    void ExposeSensorUnit(const QString& unit);
    // The chart's accessible name: its caption and the newest readings.
    void NameChart();
    void FitLeftAxis();
    void ShowCsvError(const QString& text);
    void ShowStartFailure(const OperationOutcome& outcome);
    void ShowRunFailure(const OperationOutcome& outcome);
    void WriteHeader(const SettingsPage& settings);
    void AppendRow(const GasReading& reading);

    std::unique_ptr<Ui::TGasLogDlg> ui;
    OperationRunner& m_runner;
    Prompts& m_prompts;
    TextLookup m_text;
    ClockFactory m_clockFactory;

    bool m_idle = true;
    bool m_logging = false;
    LoggerControl m_control;  // read by the loop on the link's thread

    // The test gas cylinder: entered during a run, remembered for the
    // detector's sensor type; its concentration is the detector's span gas.
    CylinderEntry m_cylinderEntry;
    QString m_cylinderType;  // the sensor type's name; empty when the type is unknown
    std::int16_t m_runSpanGas = 0;
    TestGasCylinder m_cylinder;
    std::optional<HistoryRecord> m_record;

    // The chart.
    QLineSeries* m_series = nullptr;
    QValueAxis* m_axisX = nullptr;
    QValueAxis* m_axisY = nullptr;
    GasChartModel m_chart;
    QString m_sensorUnit;
    QStringList m_chartReadings;  // newest first
    bool m_hasRange = false;
    double m_minY = 0.0;
    double m_maxY = 0.0;

    // The CSV file of the run; none for a display-only run.
    std::optional<GasLogCsvFile> m_csv;
    bool m_csvErrorShown = false;
    QSize m_designMinimum;
};

// What the main window's Gas Reading item and the factory panel's button do:
// HibernateConfirmed cleared, a new logger window in the font of the chosen
// language, shown modally and freed when it closes.
void OpenGasLogger(PanelHost& host);
