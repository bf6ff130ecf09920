/*
 * Runs one guided bump test from a modal dialog and files its outcome. Prepare has to come first:
 * it sets the sensor type, the cylinder and the settings page that the test and its record use.
 * StartBtnClick then stays on the stack for the whole test, while readings arrive as samples from
 * the runner and are painted by ShowView. After the run it stores the result, submits a record,
 * frees the dialog and reports on the status line. m_running decides whether Cancel, Close, Escape
 * and the close box cancel the test or close the dialog.
 */
#include "BumpTests.h"

#include <algorithm>

#include <QCloseEvent>
#include <QPointer>

#include "CalibrationRecords.h"
#include "AccessibleLabels.h"
#include "ConnectionGuard.h"
#include "GasLog.h"
#include "KeyboardSafety.h"
#include "LabelColors.h"
#include "MessageTable.h"
#include "OperationRunner.h"
#include "PanelHost.h"
#include "Prompts.h"
#include "Sequences.h"
#include "Settings.h"
#include "ui_BumpTests.h"

namespace {

// Numbers of texts in the chosen language, looked up through m_text. kTextBumpTest is also handed
// to RunConnected as a number.
constexpr int kTextBumpTest = 545;
constexpr int kTextCylinder = 574;
constexpr int kTextConcentration = 575;
constexpr int kTextLotNumber = 576;
constexpr int kTextExpiryDate = 577;
constexpr int kTextSensor = 6;
constexpr int kTextPeak = 431;
constexpr int kTextPressStart = 432;
constexpr int kTextLow = 41;
constexpr int kTextStart = 259;
constexpr int kTextCancel = 4;
constexpr int kTextClose = 54;
constexpr int kTextSuccess = 35;
constexpr int kTextFailure = 36;
constexpr int kTextNotDone = 551;
constexpr int kTextCancelled = 483;
constexpr int kTextResult = 583;
constexpr int kTextSeconds = 9;

using namespace StateColor;

}  // namespace

// m_text keeps a reference to the host and asks it at each lookup, so the host must outlive the
// dialog.
TBumpTestDlg::TBumpTestDlg(PanelHost& host, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TBumpTestDlg>()), m_host(host),
      m_text([&host](int n) { return host.Text(n); })
{
    ui->setupUi(this);
    // Return starts nothing the user did not choose: only a focused button takes it.
    NoDefaultButtons(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Bind needs the edits and labels that setupUi has just created.
    m_cylinderEntry.Bind(ui->CylinderLotLabel, ui->CylinderLotEdit, ui->CylinderExpiryLabel, ui->CylinderExpiryEdit);
    QFont big = ui->ReadingLabel->font();
    big.setBold(true);
    // The live reading gets 1.6 times the form's size, so 10 pt becomes 16 pt.
    big.setPointSizeF(big.pointSizeF() * 1.6);
    ui->ReadingLabel->setFont(big);
    QFont bold = ui->PhaseLabel->font();
    bold.setBold(true);
    ui->PhaseLabel->setFont(bold);
    ui->ResultLabel->setFont(bold);
    connect(ui->StartBtn, &QAbstractButton::clicked, this, &TBumpTestDlg::StartBtnClick);
    connect(ui->CancelBtn, &QAbstractButton::clicked, this, &TBumpTestDlg::CancelBtnClick);
    connect(ui->CloseBtn, &QAbstractButton::clicked, this, &TBumpTestDlg::CloseBtnClick);
}

// Defined here because the unique_ptr needs the complete Ui class to delete it, and the header has
// just its forward declaration.
TBumpTestDlg::~TBumpTestDlg() = default;

int TBumpTestDlg::ShowBumpTest(const PageImage& pages, int typeIndex)
{
    Prepare(pages, typeIndex);
    return exec();
}

// Puts the dialog back to idle for a new sensor. typeIndex must be a valid index of SensorTypes:
// the cast turns a negative one into a huge number, which is out of range too.
void TBumpTestDlg::Prepare(const PageImage& pages, int typeIndex)
{
    m_sensorType = SensorTypes.at(std::size_t(typeIndex));
    // The name is the key under which StartBtnClick stores the lot and expiry, so both places must
    // use the same one.
    m_cylinder = RememberedCylinder(m_sensorType.Name, pages.Sensor.SpanGas);
    m_result = BumpTestResult{};
    // Kept for the record's snapshot of the detector before the test.
    m_settingsPage = pages.Settings;
    m_record.reset();

    setWindowTitle(m_text(kTextBumpTest) + QStringLiteral(" (") + m_sensorType.Name + QLatin1Char(')'));
    ui->CylinderGB->setTitle(m_text(kTextCylinder));
    ui->ConcentrationCaption->setText(m_text(kTextConcentration));
    ui->CylinderLotLabel->setText(m_text(kTextLotNumber));
    ui->CylinderExpiryLabel->setText(m_text(kTextExpiryDate));
    ui->ReadingCaption->setText(m_text(kTextSensor));
    ui->PeakCaption->setText(m_text(kTextPeak));
    ui->AlarmLabel->setText(m_text(kTextLow));
    ui->StartBtn->setText(m_text(kTextStart));
    ui->CancelBtn->setText(m_text(kTextCancel));
    ui->CloseBtn->setText(m_text(kTextClose));
    m_cylinderEntry.ApplyTexts(m_text);
    m_cylinderEntry.Show(m_cylinder);
    // The concentration is held in tenths of the unit: 180 stands for 18.0.
    ui->ConcentrationLabel->setText(FormatScaled(m_cylinder.concentration, 1) + QLatin1Char(' ') + m_sensorType.Units);

    // Read by a screen reader with their captions; a change is announced.
    ExposeValueLabel(ui->ConcentrationLabel, m_text(kTextConcentration));
    ExposeValueLabel(ui->PhaseLabel, m_text(kTextBumpTest));
    ExposeValueLabel(ui->ReadingLabel, m_text(kTextSensor));
    ExposeValueLabel(ui->PeakLabel, m_text(kTextPeak));
    ExposeResultLabel(ui->ResultLabel, m_text(kTextResult));
    ui->BumpGauge->setAccessibleName(m_text(kTextBumpTest));
    ui->BumpGauge->setFormat(QStringLiteral("%v / %m ") + m_text(kTextSeconds));

    // The idle state goes through the same path as a running test: empty readings and a gauge at
    // its start, with the hint to press Start.
    BumpTestView idle;
    idle.instruction = m_text(kTextPressStart);
    ShowView(idle);
    ShowVerdict(BumpVerdict::None, {});
    SetRunning(false);
}

// The buttons are enabled or disabled before the focus moves, because a disabled widget cannot
// take it. The cylinder is locked during a test, as its values were taken at Start.
void TBumpTestDlg::SetRunning(bool running)
{
    m_running = running;
    ui->StartBtn->setEnabled(!running);
    ui->CancelBtn->setEnabled(running);
    ui->CloseBtn->setEnabled(!running);
    m_cylinderEntry.setEnabled(!running);
    // Cancel keeps the focus while the test runs; Start has it again after.
    if (running)
        ui->CancelBtn->setFocus();
    else
        ui->StartBtn->setFocus();
}

void TBumpTestDlg::ShowView(const BumpTestView& view)
{
    // Once the test has ended, what to do for the next one.
    ui->PhaseLabel->setText(view.phase == BumpPhase::Done ? m_text(kTextPressStart) : view.instruction);
    ui->ReadingLabel->setText(view.value);
    ui->PeakLabel->setText(view.peak);
    // The LOW flag in the detector's own alarm colour, and with its word, so
    // that it does not rest on colour alone.
    ui->AlarmLabel->setVisible(view.alarm);
    SetColors(ui->AlarmLabel, Red, White);
    // A maximum of 0 would turn the progress bar into a busy indicator, so it is at least 1. It is
    // set before the value, which the bar ignores when out of range. With a limit of 45, an
    // elapsed 47 shows as 45.
    ui->BumpGauge->setMaximum(std::max(view.limit, 1));
    ui->BumpGauge->setValue(std::clamp(view.elapsed, 0, std::max(view.limit, 1)));
    // The last view carries the verdict's text in its instruction, so that text goes to the result
    // label and not to the phase label.
    if (view.phase == BumpPhase::Done) {
        ShowVerdict(view.result.verdict, view.instruction);
        ui->DetailLabel->setText(view.detail);
    }
}

// None also clears the detail line; for the other verdicts the caller fills it.
void TBumpTestDlg::ShowVerdict(BumpVerdict verdict, const QString& text)
{
    ShowAnnounced(ui->ResultLabel, text);
    switch (verdict) {
    case BumpVerdict::Passed: SetColors(ui->ResultLabel, Lime, Black); break;
    case BumpVerdict::Failed: SetColors(ui->ResultLabel, Red, White); break;
    case BumpVerdict::NotDone: SetColors(ui->ResultLabel, Amber, Black); break;
    case BumpVerdict::None:
        SetColors(ui->ResultLabel, White, Black);
        ui->DetailLabel->clear();
        break;
    }
}

void TBumpTestDlg::StartBtnClick()
{
    if (m_running || m_host.busy()) {
        if (m_host.busy())
            m_host.RefuseWhileBusy();
        return;
    }
    // The cylinder as entered is remembered for the sensor type; one that is
    // out of date or of an unknown date is named before the test starts.
    m_cylinder = m_cylinderEntry.Entered(m_cylinder.concentration);
    // Stored before the question, so a No still keeps what was typed.
    StoreCylinderSettings(m_sensorType.Name, {m_cylinder.lot, m_cylinder.expiry});
    // The question runs its own event loop, in which the dialog can be destroyed. The pointer then
    // turns null and no member may be touched.
    const QPointer<TBumpTestDlg> self(this);
    const bool confirmed =
        ConfirmCylinder(m_host.prompts(), m_text(kTextBumpTest), m_cylinder, QDate::currentDate(), m_text);
    if (!self || !confirmed)
        return;

    // Cleared before SetRunning enables Cancel, so that a cancel of the previous test does not
    // count for this one.
    m_cancelRequested = false;
    m_result = BumpTestResult{};
    ShowVerdict(BumpVerdict::None, {});
    SetRunning(true);

    const BumpTestSettings settings = LoadBumpTestSettings();
    std::unique_ptr<LoggerClock> clock = m_clockFactory ? m_clockFactory() : std::make_unique<SystemLoggerClock>();
    // This connection lasts for one test. Left in place, it would make the next test paint each
    // view twice. If the dialog is destroyed, the connection goes with it, so the early return
    // below need not remove it.
    const QMetaObject::Connection samples =
        connect(&m_host.runner(), &OperationRunner::sample, this, [this](const QVariant& v) {
            if (v.canConvert<BumpTestView>())
                ShowView(v.value<BumpTestView>());
        });
    // Filled by the operation. It keeps its defaults, with verdict None, when the detector could
    // not be identified, and then no record is made.
    BumpTestRun run;
    // The link's failures are reported by the frame; a cancel and the test's
    // own verdict are shown here and on the status line.
    OperationStyle style;
    style.report = OperationStyle::Report::FailuresOnly;
    // A cancel counts as success for the frame, so ReportOnStatusLine has to be told separately
    // that the test was cancelled.
    style.mapResult = [](LinkResult r) { return r == LR::Cancelled ? LinkResult(LR::Success) : r; };
    // The operation runs on the link's thread and works with these locals, not with the dialog's
    // members.
    const IdentityDisplay display = m_host.identityDisplay();
    const TextLookup text = m_text;
    const QDateTime started = QDateTime::currentDateTimeUtc();
    DeviceInfo info{};
    const std::optional<LinkResult> r = m_host.RunConnected(
        kTextBumpTest, Operations::BumpTest,
        [&](TComSGD& link, OperationContext& ctx) {
            const LinkResult identified = IdentifyDevice(link, info, display);
            if (identified != LR::Success)
                return identified;
            run = RunBumpTest(link, ctx, settings, *clock, text);
            return run.linkResult;
        },
        style);
    if (!self)
        return;
    disconnect(samples);
    m_result = run.result;
    // Every test that came to a verdict is recorded, passed or not.
    if (run.result.verdict != BumpVerdict::None) {
        BumpTestRecordRun record;
        record.started = started;
        record.ended = QDateTime::currentDateTimeUtc();
        // Three sources: the identity read in this run, the settings page given to Prepare and the
        // sensor page the test read.
        record.before = HistorySnapshot::Of(&info, &m_settingsPage, &run.page);
        record.cylinder = m_cylinder;
        record.unit = m_sensorType.Units;
        record.limitSeconds = settings.limitSeconds;
        record.result = run.result;
        record.linkResult = run.linkResult;
        record.reason = BumpVerdictText(run.result, m_text);
        m_record = SubmitBumpTestRecord(record);
    }
    // The dialog is idle again before testEnded, so a receiver of the signal can close it or start
    // another test.
    SetRunning(false);
    if (r && *r == LR::Success)
        ReportOnStatusLine(m_cancelRequested || run.result.failure == BumpFailure::Cancelled);
    emit testEnded();
}

// A verdict outranks a cancel: when Cancel is pressed too late and the test has passed, the line
// still says so. The cancelled text is used just for NotDone and None.
void TBumpTestDlg::ReportOnStatusLine(bool cancelled)
{
    const QString name = m_text(kTextBumpTest) + QStringLiteral("... ");
    switch (m_result.verdict) {
    case BumpVerdict::Passed: m_host.ShowStatus(Lime, Black, name + m_text(kTextSuccess)); return;
    case BumpVerdict::Failed: m_host.ShowStatus(Red, White, name + m_text(kTextFailure)); return;
    case BumpVerdict::NotDone:
    case BumpVerdict::None: break;
    }
    m_host.ShowStatus(White, Black, name + m_text(cancelled ? kTextCancelled : kTextNotDone));
    if (m_result.verdict == BumpVerdict::None) {
        // Cancelled before the first reading: the dialog says so too.
        BumpTestResult cancelledResult;
        cancelledResult.verdict = BumpVerdict::NotDone;
        cancelledResult.failure = BumpFailure::Cancelled;
        ShowVerdict(BumpVerdict::NotDone, BumpVerdictText(cancelledResult, m_text));
        ui->DetailLabel->setText(BumpDetailText(cancelledResult, m_text));
    }
}

// This is a request. The dialog stays in its running state until RunConnected returns in
// StartBtnClick.
void TBumpTestDlg::CancelBtnClick()
{
    if (!m_running)
        return;
    m_cancelRequested = true;
    m_host.CancelOperation();
}

void TBumpTestDlg::CloseBtnClick()
{
    if (m_running)
        CancelBtnClick();
    else
        close();
}

void TBumpTestDlg::closeEvent(QCloseEvent* e)
{
    // The close box during a test cancels it; the dialog stays until it has ended.
    if (m_running) {
        CancelBtnClick();
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void TBumpTestDlg::reject()
{
    // Escape cancels a running test, and closes the dialog otherwise.
    if (m_running)
        CancelBtnClick();
    else
        QDialog::reject();
}
