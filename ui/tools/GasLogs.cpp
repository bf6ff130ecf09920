/*
 * Shows a detector's live readings, charts them, writes them to a CSV file and lets the user
 * calibrate during the run. StartBtnClick holds the whole run: it reads the detector, asks for the
 * file, then waits while the acquisition loop works through the runner. The loop sends readings
 * and calibration states back as samples, and the dialog sends its wishes through the atomics in
 * m_control. m_idle is false from Start until the run has been wound up, whereas m_logging already
 * turns false when Stop is pressed.
 */
#include "GasLogs.h"

#include <algorithm>

#include "AccessibleLabels.h"
#include <cmath>

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QPointer>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include "CalibrationRecords.h"
#include "KeyboardSafety.h"
#include "LanguageFont.h"
#include "Languages.h"
#include "MessageTable.h"
#include "OperationRunner.h"
#include "PanelHost.h"
#include "PlatformError.h"
#include "Prompts.h"
#include "ResultReport.h"
#include "Settings.h"
#include "ui_GasLogs.h"

namespace {

const QString CR = QStringLiteral("\r");
const QString kDataFolder = QStringLiteral("DATA");
const QString kCsvFilter = QStringLiteral("Data file|*.csv");
const QString kCsvSuffix = QStringLiteral("csv");
// The channel captions leave room for the check box at the panel's left.
const QString kPanelIndent(9, QLatin1Char(' '));

// Object name in the form, text number and built-in English caption. The names must match the
// form, as the widgets are looked up by them.
const CaptionRow kCaptions[] = {
    {"TGasLogDlg", 270, "Gas Reading"},
    {"SensorViewGB", 261, "Readings"},
    {"SensorHistoryGB", 262, "Sensor Status"},
    {"SensorHistoryCheck1", 263, "Self Test Fail"},
    {"SensorHistoryCheck2", 264, "Calibration Fail"},
    {"SensorHistoryCheck3", 265, "Bump Test Fail"},
    {"SensorHistoryCheck4", 266, "Calibration Due"},
    {"SensorHistoryCheck5", 267, "Bump Due"},
    {"SensorHistoryCheck6", 268, "Calibration progress"},
    {"SensorAlarmGB", 11, "Alarm"},
    {"SensorAlarmCheck1", 39, "TWA"},
    {"SensorAlarmCheck2", 40, "STEL"},
    {"SensorAlarmCheck3", 41, "LOW"},
    {"SensorAlarmCheck4", 42, "HIGH"},
    {"SensorAlarmCheck5", 43, "MULTI"},
    {"StartBtn", 259, "Start"},
    {"StopBtn", 260, "Stop"},
    {"CalGB", 24, "Calibration"},
    {"CalBtn", 24, "Calibration"},
    {"ZeroBtn", 20, "Zero"},
    {"SpanBtn", 19, "Span"},
    {"CalAbortBtn", 269, "Cal. Abort"},
    {"CalLabel1", 232, "Span Gas"},
    {"CalLabel2", 20, "Zero"},
    {"CalLabel3", 19, "Span"},
    {"CylinderLotLabel", 576, "Lot number"},
    {"CylinderExpiryLabel", 577, "Expiry date"},
};

// Kept apart from kCaptions because these captions are indented before they are set.
struct PanelCaption {
    const char* panel;
    int text;
    const char* builtIn;
};
const PanelCaption kPanelCaptions[] = {
    {"SensorPanel1", 6, "Sensor"},
    {"SensorPanel2", 37, "Battery"},
    {"SensorPanel3", 38, "Temperature"},
};

// What screen readers read of the controls without a caption of their own,
// and of the values under their captions.
const AccessibleRow kAccessibleRows[] = {
    {"SensorCheck2", 347},
    {"SensorCheck3", 348},
    {"SensorValueLabel2", 37, AccessibleKind::Value},
    {"SensorValueLabel3", 38, AccessibleKind::Value},
    {"CalZeroLabel", 20, AccessibleKind::Value},
    {"CalSpanLabel", 19, AccessibleKind::Value},
    {"CalLabel", 24, AccessibleKind::Result},
    {"CalGuage", 268},
};
// The chart is read as its newest readings.
constexpr int kChartReadings = 3;

const QColor kGood(0, 0, 255);
const QColor kBad(255, 0, 0);

// Without a colour the widget takes its parent's text colour again, so it must have a parent.
void SetTextColour(QWidget* w, const std::optional<QColor>& colour)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, colour ? *colour : w->parentWidget()->palette().color(QPalette::WindowText));
    w->setPalette(p);
}

}  // namespace

TGasLogDlg::TGasLogDlg(OperationRunner& runner, Prompts& prompts, TextLookup text, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TGasLogDlg>()), m_runner(runner), m_prompts(prompts),
      m_text(std::move(text))
{
    ui->setupUi(this);
    // Return starts nothing the user did not choose: only a focused button takes it.
    NoDefaultButtons(this);
    // Taken before FitToTexts raises the minimum, so that a later fit starts from the design size
    // and not from an earlier, wider language.
    m_designMinimum = minimumSize();
    m_cylinderEntry.Bind(ui->CylinderLotLabel, ui->CylinderLotEdit, ui->CylinderExpiryLabel, ui->CylinderExpiryEdit);
    setWindowFlags((windowFlags() | Qt::WindowMinimizeButtonHint) & ~Qt::WindowContextHelpButtonHint);
    if (!m_text)
        m_text = [](int n) { return MessageText(n); };

    // The flags are shown, not edited.
    for (QCheckBox* box : findChildren<QCheckBox*>()) {
        // These two are real inputs: they choose whether the battery and the temperature are read.
        if (box == ui->SensorCheck2 || box == ui->SensorCheck3)
            continue;
        // The boxes ignore mouse and keyboard but stay enabled, so they are not greyed out.
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        box->setFocusPolicy(Qt::NoFocus);
    }
    QFont valueFont;
    valueFont.setPixelSize(24);
    valueFont.setBold(true);
    for (QLabel* l : {ui->SensorValueLabel1, ui->SensorValueLabel2, ui->SensorValueLabel3})
        l->setFont(valueFont);
    SetTextColour(ui->CsvErrorLabel, kBad);

    // The chart: one red line, no point marks, no legend; the bottom axis
    // spans 100 s in steps of 10, the left one follows the data.
    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(4, 4, 4, 4));
    m_series = new QLineSeries;
    m_series->setObjectName(QStringLiteral("SensorSeries"));
    QPen pen(QColor(255, 0, 0));
    pen.setWidthF(1.5);
    m_series->setPen(pen);
    m_series->setPointsVisible(false);
    // The chart takes ownership of the series and the axes, and the view that of the chart, so the
    // members are plain pointers. Series and axes must be in the chart before attachAxis can join
    // them.
    chart->addSeries(m_series);
    m_axisX = new QValueAxis;
    m_axisX->setTickType(QValueAxis::TicksDynamic);
    // Ticks are counted from 0, so the labels stay on multiples of the step when the range moves
    // on.
    m_axisX->setTickAnchor(0);
    m_axisX->setTickInterval(GasChartModel::kStep);
    m_axisX->setLabelFormat(QStringLiteral("%d"));
    m_axisX->setMinorTickCount(0);
    m_axisY = new QValueAxis;
    m_axisY->setLabelFormat(QStringLiteral("%g"));
    chart->addAxis(m_axisX, Qt::AlignBottom);
    chart->addAxis(m_axisY, Qt::AlignLeft);
    m_series->attachAxis(m_axisX);
    m_series->attachAxis(m_axisY);
    ui->SensorChart->setChart(chart);
    ui->SensorChart->setRenderHint(QPainter::Antialiasing);
    ResetChart();

    connect(ui->StartBtn, &QAbstractButton::clicked, this, &TGasLogDlg::StartBtnClick);
    connect(ui->StopBtn, &QAbstractButton::clicked, this, &TGasLogDlg::StopBtnClick);
    connect(ui->CalBtn, &QAbstractButton::clicked, this, &TGasLogDlg::CalBtnClick);
    connect(ui->ZeroBtn, &QAbstractButton::clicked, this, &TGasLogDlg::ZeroBtnClick);
    connect(ui->SpanBtn, &QAbstractButton::clicked, this, &TGasLogDlg::SpanBtnClick);
    connect(ui->CalAbortBtn, &QAbstractButton::clicked, this, &TGasLogDlg::CalAbortBtnClick);
    // The loop reads the check boxes on its next cycle.
    connect(ui->SensorCheck2, &QCheckBox::toggled, this, [this](bool on) { m_control.readBattery.store(on); });
    connect(ui->SensorCheck3, &QCheckBox::toggled, this, [this](bool on) { m_control.readTemperature.store(on); });
}

TGasLogDlg::~TGasLogDlg() = default;

std::span<const CaptionRow> TGasLogDlg::Captions() { return kCaptions; }

// Call this before ShowLogger, whose FitToTexts measures the layout with the font then set.
void TGasLogDlg::UseLanguageFont() { setFont(LanguageFont(font())); }

int TGasLogDlg::ShowLogger()
{
    PrepareLogger();
    return exec();
}

// Brings the window to its idle state in the current language. FitToTexts comes last because it
// measures the captions set above it.
void TGasLogDlg::PrepareLogger()
{
    m_idle = true;
    m_logging = false;
    m_control.calRequest.store(CalRequestNone);
    ApplyCaptions(this, kCaptions, m_text);
    m_cylinderEntry.ApplyTexts(m_text);
    for (const PanelCaption& p : kPanelCaptions) {
        QString caption = m_text(p.text);
        if (caption.isEmpty())
            caption = QString::fromUtf8(p.builtIn);
        SetCaption(findChild<QLabel*>(QLatin1String(p.panel)), kPanelIndent + caption);
    }
    ApplyAccessibleNames(this, kAccessibleRows, m_text);
    ExposeResultLabel(ui->CalProgLabel, QString());
    ExposeResultLabel(ui->CsvErrorLabel, QString());
    ExposeResultLabel(ui->NearMinimumLabel, QString());
    ExposeSensorUnit(QString());
    SetRunning(false);
    FitToTexts();
}

void TGasLogDlg::FitToTexts()
{
    // The design size is a minimum: a larger font or longer captions get
    // the room the layout needs, so that no check box is pressed together.
    if (!layout())
        return;
    // Forces the layout to work out its minimum again from the new captions; the old one could
    // still be cached.
    layout()->invalidate();
    layout()->activate();
    // The larger of both is taken in each direction: a design of 600x400 and a need of 650x380
    // give 650x400. A window the user has made larger is not shrunk.
    const QSize needed = m_designMinimum.expandedTo(layout()->minimumSize());
    setMinimumSize(needed);
    if (width() < needed.width() || height() < needed.height())
        resize(size().expandedTo(needed));
}

// The readings kept for the chart's spoken name are dropped, since they belong to the previous
// unit.
void TGasLogDlg::ExposeSensorUnit(const QString& unit)
{
    m_sensorUnit = unit;
    ExposeValueLabel(ui->SensorValueLabel1, m_text(6), unit);
    ExposeValueLabel(ui->CalGasLabel, m_text(232), unit);
    m_chartReadings.clear();
    NameChart();
}

// The newest reading comes first, as in "name: 20.9, 20.8, 20.7 unit (note)". Without readings the
// name stands alone.
void TGasLogDlg::NameChart()
{
    QString name = m_text(349);
    if (!m_chartReadings.isEmpty()) {
        name += QStringLiteral(": ") + m_chartReadings.join(QStringLiteral(", "));
        if (!m_sensorUnit.isEmpty())
            name += QLatin1Char(' ') + m_sensorUnit;
        name += QStringLiteral(" (") + m_text(350) + QLatin1Char(')');
    }
    ui->SensorChart->setAccessibleName(name);
}

// The cylinder can be edited during a run, because it is read and checked when Calibration or Span
// is pressed and not at Start.
void TGasLogDlg::SetRunning(bool running)
{
    ui->StartBtn->setEnabled(!running);
    ui->StopBtn->setEnabled(running);
    for (QPushButton* b : {ui->CalBtn, ui->ZeroBtn, ui->SpanBtn, ui->CalAbortBtn})
        b->setEnabled(running);
    m_cylinderEntry.setEnabled(running);
}

// --- the run ------------------------------------------------------------------

void TGasLogDlg::StartBtnClick()
{
    // Events are handled while the runner waits, so this can be entered again during a run. m_idle
    // stops that.
    if (!m_idle)
        return;
    const QPointer<TGasLogDlg> self(this);
    m_logging = true;
    m_idle = false;
    m_control.calRequest.store(CalRequestNone);
    m_control.readBattery.store(ui->SensorCheck2->isChecked());
    m_control.readTemperature.store(ui->SensorCheck3->isChecked());
    SetRunning(true);
    ui->CalGuage->setMaximum(200);
    ui->CalGuage->setValue(0);
    ui->CalLabel->clear();
    ui->CsvErrorLabel->clear();
    ui->CsvErrorLabel->hide();
    m_csvErrorShown = false;
    m_csv.reset();

    // The detector's identity and pages, over a connection of their own.
    LoggerStartData start;
    // This first operation just reads. It is separate from the acquisition so that the file name
    // can use the serial number and the file dialog is not shown while the link is held.
    std::optional<OperationOutcome> outcome =
        m_runner.run([&start](TComSGD& link, OperationContext& ctx) { return ReadLoggerStart(link, ctx, start); });
    // The window can be destroyed while the runner waits. From there on no member may be used.
    if (!self)
        return;
    if (outcome && (outcome->result != LR::Success || outcome->failure))
        ShowStartFailure(*outcome);
    // Success alone is not enough: a failure of the port is carried beside the result. A missing
    // outcome starts nothing and shows no message.
    const bool started = outcome && outcome->result == LR::Success && !outcome->failure;

    if (started) {
        // The cylinder remembered for the detector's sensor type.
        const int type = FindSensorType(start.sensor.SensorCode);
        // An unknown sensor code leaves the type name empty. Then no remembered cylinder is loaded
        // here, and ConfirmTestGas stores none.
        m_cylinderType = type >= 0 ? SensorTypes[std::size_t(type)].Name : QString();
        ExposeSensorUnit(type >= 0 ? SensorTypes[std::size_t(type)].Units : QString());
        m_runSpanGas = start.sensor.SpanGas;
        m_cylinder = m_cylinderType.isEmpty() ? TestGasCylinder{} : RememberedCylinder(m_cylinderType, m_runSpanGas);
        // The logger calibrates with the span gas the detector holds.
        m_cylinder.concentration = m_runSpanGas;
        m_cylinderEntry.Show(m_cylinder);
        ui->CalGasLabel->setText(FormatScaled(start.sensor.SpanGas, 1));
        ui->CalSpanLabel->setText(QString::number(start.sensor.SpanCount));
        ui->CalZeroLabel->setText(QString::number(start.sensor.ZeroCount));
    }
    // Stop pressed while the detector was read ends the start here.
    if (started && m_logging) {
        const QString path =
            m_prompts.saveFile(m_text(419), GetFolder(kDataFolder),
                               GasLogFileName(start.info.SerialNumber, QDateTime::currentDateTime()), kCsvFilter,
                               kCsvSuffix);
        if (!self)
            return;
        // Cancelling the file dialog does not cancel the run: m_csv stays empty and AppendRow
        // skips the rows.
        if (!path.isEmpty()) {
            SetFolder(kDataFolder, QFileInfo(path).absolutePath());
            // Must come before WriteHeader, which uses m_csv without a check.
            m_csv.emplace(path);
            WriteHeader(start.settings);
        }

        // The calibration's state and the clock below are locals that the operation uses by
        // reference. That holds because run returns after the loop has ended.
        LoggerCalibration calibration(m_text);
        calibration.Reset(start.sensor);
        ShowCalibration(calibration.view());
        ResetChart();
        std::unique_ptr<LoggerClock> clock =
            m_clockFactory ? m_clockFactory() : std::make_unique<SystemLoggerClock>();
        LoggerRunEnd end;
        // Taken once and copied into the sample handler, so each calibration of this run is
        // recorded against the pages read at its start.
        const HistorySnapshot before = HistorySnapshot::Of(&start.info, &start.settings, &start.sensor);
        ui->NearMinimumLabel->hide();
        // One signal carries three kinds of data, told apart by the type in the variant. The
        // connection is removed after the run, or the next one would show and write each reading
        // twice.
        const QMetaObject::Connection samples =
            connect(&m_runner, &OperationRunner::sample, this, [this, before](const QVariant& v) {
                if (v.canConvert<GasReading>())
                    ShowReading(v.value<GasReading>());
                else if (v.canConvert<CalibrationView>())
                    ShowCalibration(v.value<CalibrationView>());
                else if (v.canConvert<LoggerCalibrationEnded>())
                    RecordCalibration(v.value<LoggerCalibrationEnded>(), before);
            });
        emit runStarted();
        LoggerControl& control = m_control;
        outcome = m_runner.run([&](TComSGD& link, OperationContext& ctx) {
            end = RunAcquisition(link, ctx, control, calibration, *clock);
            return end.lastResult;
        });
        if (!self)
            return;
        disconnect(samples);
        // A last result other than success is not reported by itself; it takes a failure of the
        // port or an end the loop calls fatal.
        if (outcome && (outcome->failure || end.fatal))
            ShowRunFailure(*outcome);
    }

    // A failed start, a Stop and a finished run all come through here, so runEnded is also emitted
    // when runStarted was not. The state is idle before the signal goes out.
    m_logging = false;
    m_idle = true;
    SetRunning(false);
    ui->CalGuage->setValue(0);
    ui->CalLabel->clear();
    m_csv.reset();
    emit runEnded();
}

void TGasLogDlg::ShowStartFailure(const OperationOutcome& outcome)
{
    QString text = m_text(487) + CR + m_text(488);
    // A port that could not be opened: which one, and why.
    if (outcome.failure)
        text += CR + ReportForPlatformError(m_text(489), *outcome.failure).boxText;
    m_prompts.message(m_text(489), text, Prompts::Icon::Error);
}

void TGasLogDlg::ShowRunFailure(const OperationOutcome& outcome)
{
    QString text = m_text(457) + CR + m_text(464) + CR + m_text(490);
    // A failure with neither a place nor a message would add nothing to the general lines, so it
    // is left out.
    if (outcome.failure && (!outcome.failure->where.isEmpty() || !outcome.failure->message.isEmpty())) {
        const PlatformFailure& f = *outcome.failure;
        text += CR + PlatformErrorLine(PlatformError(f.domain, f.kind, f.systemCode, f.message, f.where));
        const QString hint = PlatformErrorHint(f.domain, f.kind, f.where);
        if (!hint.isEmpty())
            text += CR + hint;
    }
    m_prompts.message(m_text(457), text, Prompts::Icon::Error);
}

// Clearing m_logging stops a start that is still reading the detector, before the file dialog
// appears; the cancel ends the operation that is running. The window becomes idle when
// StartBtnClick winds up.
void TGasLogDlg::StopBtnClick()
{
    m_logging = false;
    m_runner.RequestCancel();
}

// The request is stored before the wake. Woken first, the loop could look, find nothing and go
// back to waiting.
void TGasLogDlg::RequestCalibration(std::uint8_t request)
{
    // A later press before the loop took the request replaces it.
    m_control.calRequest.store(request, std::memory_order_release);
    m_runner.WakeOperation();
}

// Reads the cylinder as it stands at the press and stores it before the question, so a No keeps
// the entry. m_cylinder is also what RecordCalibration puts in the record.
bool TGasLogDlg::ConfirmTestGas()
{
    m_cylinder = m_cylinderEntry.Entered(m_runSpanGas);
    if (!m_cylinderType.isEmpty())
        StoreCylinderSettings(m_cylinderType, {m_cylinder.lot, m_cylinder.expiry});
    // The pointer is tested first in the return below, because m_idle may not be read once the
    // window is gone.
    const QPointer<TGasLogDlg> self(this);
    const bool confirmed = ConfirmCylinder(m_prompts, m_text(24), m_cylinder, QDate::currentDate(), m_text);
    // The run may have ended (or the window gone) while the question was shown.
    return self && confirmed && !m_idle;
}

// The zero step takes zero gas, not the cylinder's.
void TGasLogDlg::CalBtnClick()
{
    if (ConfirmTestGas())
        RequestCalibration(CalRequestFull);
}
void TGasLogDlg::ZeroBtnClick() { RequestCalibration(CalRequestZero); }
void TGasLogDlg::SpanBtnClick()
{
    if (ConfirmTestGas())
        RequestCalibration(CalRequestSpan);
}
// Uses the same slot as the steps, so it also replaces a step the loop has not taken yet.
void TGasLogDlg::CalAbortBtnClick() { RequestCalibration(CalRequestAbort); }

void TGasLogDlg::closeEvent(QCloseEvent* e)
{
    if (!FormCloseQuery()) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void TGasLogDlg::reject()
{
    // Escape and the close button during a run are refused like the close.
    if (FormCloseQuery())
        QDialog::reject();
}

// --- what a cycle shows ---------------------------------------------------------

void TGasLogDlg::ShowReading(const GasReading& reading)
{
    const ReadingView v = ComposeReadingView(reading);
    ui->SensorValueLabel1->setText(v.sensorValue);
    ui->SensorPeakLabel1->setText(v.sensorPeak);
    ui->SensorValueLabel2->setText(v.batteryValue);
    ui->SensorPeakLabel2->setText(v.batteryPeak);
    ui->SensorValueLabel3->setText(v.temperatureValue);
    ui->SensorPeakLabel3->setText(v.temperaturePeak);
    // The order must be that of the flags in the view, as index 0 goes to the first box. With a
    // larger flag count the missing entries would be null pointers.
    QCheckBox* const history[kHistoryFlagCount] = {ui->SensorHistoryCheck1, ui->SensorHistoryCheck2,
                                                   ui->SensorHistoryCheck3, ui->SensorHistoryCheck4,
                                                   ui->SensorHistoryCheck5, ui->SensorHistoryCheck6};
    for (int i = 0; i < kHistoryFlagCount; ++i)
        history[i]->setChecked(v.history[std::size_t(i)]);
    QCheckBox* const alarms[kAlarmFlagCount] = {ui->SensorAlarmCheck1, ui->SensorAlarmCheck2, ui->SensorAlarmCheck3,
                                                ui->SensorAlarmCheck4, ui->SensorAlarmCheck5};
    for (int i = 0; i < kAlarmFlagCount; ++i)
        alarms[i]->setChecked(v.alarms[std::size_t(i)]);

    // The chart model decides whether the point is skipped, added, or the picture is built anew.
    const ChartUpdate update = m_chart.Add(reading.seconds, v.y);
    switch (update.kind) {
    case ChartUpdate::Kind::None:
        break;
    case ChartUpdate::Kind::Append: {
        const QPointF& p = update.points.front();
        m_series->append(p);
        // The range grows with each point instead of being searched again: 20.9 sets both ends,
        // then 20.5 lowers the minimum and leaves the maximum.
        m_minY = m_hasRange ? std::min(m_minY, p.y()) : p.y();
        m_maxY = m_hasRange ? std::max(m_maxY, p.y()) : p.y();
        m_hasRange = true;
        FitLeftAxis();
        break;
    }
    // The replaced points may have held the lowest or highest value, so the range is found afresh.
    // An empty list is kept away from minmax_element, whose result could not be read.
    case ChartUpdate::Kind::Rebuild: {
        m_axisX->setRange(update.axisMin, update.axisMax);
        m_series->replace(QList<QPointF>(update.points.begin(), update.points.end()));
        m_hasRange = !update.points.empty();
        if (m_hasRange) {
            const auto [lo, hi] = std::minmax_element(update.points.begin(), update.points.end(),
                                                      [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
            m_minY = lo->y();
            m_maxY = hi->y();
        }
        FitLeftAxis();
        break;
    }
    }
    // Done for each reading, also when the chart has not changed.
    m_chartReadings.prepend(v.sensorValue);
    while (m_chartReadings.size() > kChartReadings)
        m_chartReadings.removeLast();
    NameChart();
    AppendRow(reading);
}

// The model and the series are emptied together, as later appends assume that both hold the same
// points.
void TGasLogDlg::ResetChart()
{
    m_chart.Reset();
    m_series->clear();
    m_axisX->setRange(m_chart.axisMin(), m_chart.axisMax());
    m_hasRange = false;
    FitLeftAxis();
}

void TGasLogDlg::FitLeftAxis()
{
    // Without data there is no range to fit, so the axis shows 0 to 10.
    if (!m_hasRange) {
        m_axisY->setRange(0.0, 10.0);
        return;
    }
    // A little room above and below the data; a flat line gets a band of 1.
    const double span = m_maxY - m_minY;
    // Values from 18 to 20 get 0.2 on each side, 17.8 to 20.2, and a flat 20.9 gets 20.4 to 21.4.
    // Data that is not negative does not push the axis below 0: 0.1 to 5 would start at -0.39 and
    // starts at 0. The last call then moves the ends to round numbers.
    const double pad = span > 0 ? span * 0.1 : 0.5;
    double lo = m_minY - pad, hi = m_maxY + pad;
    if (m_minY >= 0 && lo < 0)
        lo = 0;
    m_axisY->setRange(lo, hi);
    m_axisY->applyNiceNumbers();
}

// Runs when the loop reports a calibration's end. The warning label is emptied and hidden again
// when a later calibration is not near the minimum.
void TGasLogDlg::RecordCalibration(const LoggerCalibrationEnded& ended, const HistorySnapshot& before)
{
    CalibrationRun run = CalibrationRunOf(ended, before, m_cylinder);
    m_record = SubmitCalibrationRecord(run);
    const bool near = SensorNearMinimum(run);
    ShowAnnounced(ui->NearMinimumLabel, near ? NearMinimumText(m_text) : QString());
    SetTextColour(ui->NearMinimumLabel, kBad);
    ui->NearMinimumLabel->setVisible(near);
}

// Shows the calibration's state, once at the start and then for each sample of that kind. A tone
// that is neither good nor bad takes the window's normal text colour.
void TGasLogDlg::ShowCalibration(const CalibrationView& view)
{
    ShowAnnounced(ui->CalLabel, view.label);
    SetTextColour(ui->CalLabel, view.tone == CalibrationView::Tone::Good  ? std::optional<QColor>(kGood)
                                : view.tone == CalibrationView::Tone::Bad ? std::optional<QColor>(kBad)
                                                                          : std::nullopt);
    // The maximum is set first, since the gauge ignores a value beyond it. clamp needs gaugeMax to
    // be 0 or more.
    ui->CalGuage->setMaximum(view.gaugeMax);
    ui->CalGuage->setValue(std::clamp(view.gauge, 0, view.gaugeMax));
    ShowAnnounced(ui->CalProgLabel, view.progress);
    ui->CalGasLabel->setText(view.spanGas);
    ui->CalZeroLabel->setText(view.zeroCount);
    ui->CalSpanLabel->setText(view.spanCount);
    // The abort button is left out, so it stays usable while a step has the other three disabled.
    const bool running = !m_idle;
    for (QPushButton* b : {ui->CalBtn, ui->ZeroBtn, ui->SpanBtn})
        b->setEnabled(running && view.stepButtonsEnabled);
}

// --- the CSV file ------------------------------------------------------------------

void TGasLogDlg::WriteHeader(const SettingsPage& settings)
{
    // Lines are encoded before the file is touched, so the file object handles bytes alone.
    QList<QByteArray> lines;
    for (const QString& line : GasLogCsvHeader(settings, m_text))
        lines << EncodeForFiles(line);
    try {
        m_csv->WriteHeader(lines);
    } catch (const FileError& e) {
        // The run goes on and shows its readings; the file stays missing,
        // so no rows are written unless one of that name appears.
        ShowCsvError(PlatformErrorLine(e) + [&] {
            const QString hint = PlatformErrorHint(e);
            return hint.isEmpty() ? QString() : QStringLiteral("\n") + hint;
        }());
    }
}

void TGasLogDlg::AppendRow(const GasReading& reading)
{
    if (!m_csv || m_csv->path().trimmed().isEmpty())
        return;
    // Called from a sample handler, where an exception must not escape into Qt's signal code.
    // m_csv is kept after an error, so the next reading tries the file again.
    try {
        m_csv->AppendLine(EncodeForFiles(GasLogCsvRow(reading)));
    } catch (const FileError& e) {
        ShowCsvError(PlatformErrorLine(e));
    }
}

// StartBtnClick clears the flag, so a new run can report again.
void TGasLogDlg::ShowCsvError(const QString& text)
{
    // Once a run: the readings go on, the window says so once.
    if (m_csvErrorShown)
        return;
    m_csvErrorShown = true;
    ShowAnnounced(ui->CsvErrorLabel,
                  QStringLiteral("The CSV file cannot be written; the readings go on without it.\n") + text);
    ui->CsvErrorLabel->show();
}

// --- opening -------------------------------------------------------------------------

void OpenGasLogger(PanelHost& host)
{
    host.setHibernateConfirmed(false);
    if (host.busy()) {
        host.RefuseWhileBusy();
        return;
    }
    // On the heap: the main window may go away while the dialog is shown.
    const QPointer<TGasLogDlg> dialog =
        new TGasLogDlg(host.runner(), host.prompts(), [&host](int n) { return host.Text(n); }, host.windowWidget());
    // Set before ShowLogger, which fits the window to this font.
    dialog->UseLanguageFont();
    dialog->ShowLogger();
    // If the main window took the dialog with it, the pointer is null by now and delete does
    // nothing.
    delete dialog.data();
}
