/*
 * Runs the calibration dialog for one sensor type. Prepare must fill it first; CalBtnClick then
 * has PrepareCalibration settle span gas and cylinder and check the detector, runs the calibration
 * through m_runner and hands the result to RecordCalibration. Progress comes back as samples that
 * ShowView puts on the labels, and the last view later supplies the record's reason. m_calState (a
 * calibration is under way or asked to stop) and m_linkBusy (the runner is in use) together decide
 * whether the dialog may start, close or save a certificate. Abort and Close only leave a request
 * during a run.
 */
#include "SensorCals.h"

#include <algorithm>

#include <QCloseEvent>
#include <QLabel>

#include "AccessibleLabels.h"
#include "CalibrationRecords.h"
#include "KeyboardSafety.h"
#include "LabelColors.h"
#include "MessageTable.h"
#include "OperationRunner.h"
#include "Prompts.h"
#include "Settings.h"
#include "ui_SensorCals.h"

namespace {

const QColor kLime(0, 255, 0);

QString T(int n) { return MessageText(n); }

// A tone other than Blue or Red falls back to black.
QColor ToneColor(CalTone tone)
{
    switch (tone) {
    case CalTone::Blue: return Qt::blue;
    case CalTone::Red: return Qt::red;
    default: return Qt::black;
    }
}

// The palette is copied, changed in one role and set again, so the label's other colours stay as
// they are.
void SetLine(QLabel* label, const QString& text, CalTone tone)
{
    ShowAnnounced(label, text);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, ToneColor(tone));
    label->setPalette(p);
}

}  // namespace

TSensorCalDlg::TSensorCalDlg(OperationRunner& runner, Prompts& prompts, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TSensorCalDlg>()), m_runner(runner), m_prompts(prompts)
{
    ui->setupUi(this);
    // Return starts nothing the user did not choose: only a focused button takes it.
    NoDefaultButtons(this);
    m_cylinderEntry.Bind(ui->CylinderLotLabel, ui->CylinderLotEdit, ui->CylinderExpiryLabel, ui->CylinderExpiryEdit);
    // The gauge is driven but not shown.
    ui->CalGuage->setVisible(false);
    connect(ui->CalBtn, &QAbstractButton::clicked, this, &TSensorCalDlg::CalBtnClick);
    connect(ui->CalAbortBtn, &QAbstractButton::clicked, this, &TSensorCalDlg::CalAbortBtnClick);
    connect(ui->CloseBtn, &QAbstractButton::clicked, this, &TSensorCalDlg::CloseBtnClick);
    connect(ui->CertificateBtn, &QAbstractButton::clicked, this, [this] { CertificateBtnClick(); });
}

// Defined here because ui_SensorCals.h makes the Ui type complete, which a unique_ptr needs in
// order to delete it.
TSensorCalDlg::~TSensorCalDlg() = default;

int TSensorCalDlg::ShowSensorCal(const PageImage& pages, int typeIndex)
{
    Prepare(pages, typeIndex);
    return exec();
}

// Must run before a calibration: it sets the sensor type, settings page, span gas and cylinder
// that the other methods work from, and drops the record of an earlier showing.
void TSensorCalDlg::Prepare(const PageImage& pages, int typeIndex)
{
    m_calState = CalState::Idle;
    m_openedSensorCode = pages.Sensor.SensorCode;
    m_settingsPage = pages.Settings;
    m_record.reset();
    // The index is checked by at, so one outside the table throws; a negative one turns into a
    // huge size_t and throws too.
    m_sensorType = SensorTypes.at(std::size_t(typeIndex));
    m_spanGasSetting = LoadSensorCalSpanGas(m_sensorType.Name, pages.Sensor.SpanGas);
    // Looked up with the span gas setting, so that has to be loaded first.
    m_cylinder = RememberedCylinder(m_sensorType.Name, m_spanGasSetting);

    setWindowTitle(T(24) + QStringLiteral(" (") + m_sensorType.Name + QLatin1Char(')'));
    for (QLabel* l : {ui->CalLabel, ui->CalLabel1, ui->CalLabel2}) {
        l->clear();
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    QFont big = ui->CalResLabel->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.6);
    ui->CalResLabel->setFont(big);
    ui->CalResLabel->clear();
    SetColors(ui->CalResLabel, Qt::white, Qt::black);

    ui->SpanGasSpin->setMinimum(0);
    // The range is set before the value, because the spin box clamps to the range it has at that
    // moment. Settings are in tenths: a MaxReading of 300 allows up to 30.0, and a setting of 250
    // shows as 25.0.
    ui->SpanGasSpin->setMaximum(pages.Sensor.MaxReading / 10.0);
    ui->SpanGasSpin->setValue(m_spanGasSetting / 10.0);
    ui->SpanGasLabel->setText(m_sensorType.Name);
    ui->CalUnitLabel->setText(m_sensorType.Units);
    ui->CylinderLotLabel->setText(T(576));
    ui->CylinderExpiryLabel->setText(T(577));
    m_cylinderEntry.ApplyTexts(T);
    m_cylinderEntry.Show(m_cylinder);
    ui->CalBtn->setText(T(24));
    ui->CalAbortBtn->setText(T(4));
    ui->CloseBtn->setText(T(54));
    ui->CertificateBtn->setText(T(434));
    ui->CertificateBtn->setEnabled(false);
    SetLine(ui->NearMinimumLabel, QString(), CalTone::Red);
    ui->NearMinimumLabel->hide();
    // The entry's caption is the sensor's name: it is read as what it sets.
    ui->SpanGasSpin->setAccessibleName(T(232) + QStringLiteral(" (") + m_sensorType.Name + QStringLiteral(", ")
                                       + m_sensorType.Units + QLatin1Char(')'));
    ExposeResultLabel(ui->CalResLabel, T(351));
    for (QLabel* l : {ui->CalLabel, ui->CalLabel1, ui->CalLabel2})
        ExposeResultLabel(l, QString());
    ExposeResultLabel(ui->NearMinimumLabel, QString());
}

// For callers that need only the yes or no, not what the check read.
bool TSensorCalDlg::PrepareCalibration()
{
    return PrepareCalibration(nullptr);
}

// Returns true only when the cylinder was accepted, the runner gave an outcome and the check
// raised no message. checked may be null and is written only on success.
bool TSensorCalDlg::PrepareCalibration(CalibrationCheck* checked)
{
    // Text typed but not yet confirmed counts.
    ui->SpanGasSpin->interpretText();
    const double entered = ui->SpanGasSpin->value();
    const double used = ApplyO2SpanRule(m_openedSensorCode, entered);
    if (used != entered)
        ui->SpanGasSpin->setValue(used);
    // Read from the box again, not taken from used, since setValue rounds to the box's decimals
    // and clamps to its range.
    const std::int16_t n = SpanGasTenths(ui->SpanGasSpin->value());
    if (n != m_spanGasSetting) {
        // Remembered before the detector is reached, also when the steps below fail.
        m_spanGasSetting = n;
        StoreSensorCalSpanGas(m_sensorType.Name, n);
    }
    // The cylinder as entered is remembered for the sensor type, and one
    // that is out of date or of an unknown date is named before anything is
    // sent to the detector.
    m_cylinder = m_cylinderEntry.Entered(m_spanGasSetting);
    // Stored before the question, so the lot and expiry are kept even when the answer ends the
    // preparation.
    StoreCylinderSettings(m_sensorType.Name, {m_cylinder.lot, m_cylinder.expiry});
    if (!ConfirmCylinder(m_prompts, T(24), m_cylinder, QDate::currentDate(), T))
        return false;

    CalibrationCheck check;
    // Copied so that the operation works with the values as they stood at its start and not with
    // the dialog's members.
    const std::uint8_t opened = m_openedSensorCode;
    const std::int16_t setting = m_spanGasSetting;
    // m_calState is still Idle during the check, so this flag alone refuses a second start or
    // closing the dialog.
    m_linkBusy = true;
    const auto outcome = m_runner.run([&check, opened, setting](TComSGD& link, OperationContext& ctx) {
        check = CheckDetectorForCalibration(link, ctx, opened, setting);
        return check.result;
    });
    m_linkBusy = false;
    if (!outcome)
        return false;
    if (const auto message = CalibrationCheckMessage(check)) {
        m_prompts.message(message->caption, message->text, Prompts::Icon::Error);
        return false;
    }
    if (checked)
        *checked = check;
    return true;
}

void TSensorCalDlg::CalBtnClick()
{
    if (m_calState != CalState::Idle || m_linkBusy)
        return;
    CalibrationCheck check;
    if (!PrepareCalibration(&check))
        return;
    // Taken after the questions and the check, so the time they need doesn't count as part of the
    // calibration.
    const QDateTime started = QDateTime::currentDateTimeUtc();

    m_calState = CalState::Watching;
    m_cylinderEntry.setEnabled(false);
    ui->CalBtn->setEnabled(false);
    ui->CalAbortBtn->setEnabled(true);
    ui->CloseBtn->setEnabled(false);
    ui->CertificateBtn->setEnabled(false);
    ui->NearMinimumLabel->hide();
    // Replaces the last run's view, m_lastView included, so its texts can't end up as the reason
    // in the new record.
    ShowView(SensorCalView{});
    ui->CalGuage->setMaximum(m_sensorType.CalTime);
    ui->CalGuage->setValue(0);

    SensorCalSetup setup;
    setup.name = m_sensorType.Name;
    setup.units = m_sensorType.Units;
    setup.calTime = std::chrono::seconds(m_sensorType.CalTime);
    setup.spanGasSetting = m_spanGasSetting;
    setup.timings = m_timings;
    // Cleared before each run; a request left over from the last one would otherwise apply to this
    // one.
    m_requests.cancel = false;
    m_requests.close = false;

    // Connected for this run only. The signal carries a QVariant, and samples of another type are
    // passed over.
    const QMetaObject::Connection samples = connect(&m_runner, &OperationRunner::sample, this, [this](const QVariant& v) {
        if (v.canConvert<SensorCalView>())
            ShowView(v.value<SensorCalView>());
    });
    SensorCalOutcome out;
    m_linkBusy = true;
    m_runner.run([&](TComSGD& link, OperationContext& ctx) {
        out = RunSensorCalibration(link, ctx, setup, m_requests, [this](const SensorToolMessage& m) {
            m_prompts.message(m.caption, m.text, Prompts::Icon::Error);
        });
        return LR::Success;
    });
    disconnect(samples);
    // Still under m_linkBusy, as recording uses the runner again to read the sensor page.
    RecordCalibration(check, started, out);
    m_linkBusy = false;

    ui->CalBtn->setEnabled(true);
    ui->CalAbortBtn->setEnabled(false);
    ui->CloseBtn->setEnabled(true);
    m_cylinderEntry.setEnabled(true);
    // The focus went to the entry when the button was disabled; it returns.
    ui->CalBtn->setFocus();
    // Both guards must be released before close(), because closeEvent refuses while either one is
    // set.
    m_calState = CalState::Idle;
    if (out.closeRequested)
        close();
}

void TSensorCalDlg::RecordCalibration(const CalibrationCheck& check, const QDateTime& started,
                                      const SensorCalOutcome& out)
{
    // A calibration that never reached the detector's start leaves no record.
    if (out.verdict == CalVerdict::None && !out.closeRequested)
        return;
    CalibrationRun run;
    run.started = started;
    // The settings page is the one passed to Prepare; the detector's info and sensor page come
    // from the check made just before the start.
    run.before = HistorySnapshot::Of(&check.info, &m_settingsPage, &check.page);
    run.cylinder = m_cylinder;
    SensorPageRead after;
    m_runner.run([&after](TComSGD& link, OperationContext& ctx) {
        after = ReadSensorPageAfterCalibration(link, ctx);
        return after.result;
    });
    // If the page can't be read, the record is still submitted, without a snapshot of the state
    // afterwards.
    if (after.result == LR::Success)
        run.after = HistorySnapshot::Of(nullptr, nullptr, &after.page);
    run.ended = QDateTime::currentDateTimeUtc();
    run.passed = out.verdict == CalVerdict::OK;
    // OK gives passed and NG failed. What remains is a verdict of None, which gets past the test
    // at the top only with a close request, and counts as aborted.
    run.outcome = run.passed ? QStringLiteral("passed") : out.verdict == CalVerdict::NG ? QStringLiteral("failed")
                                                                                        : QStringLiteral("aborted");
    // The second progress line of the last view goes first; the main line stands in when that one
    // is empty.
    run.reason = !m_lastView.calLabel2.isEmpty() ? m_lastView.calLabel2 : m_lastView.calLabel;
    m_record = SubmitCalibrationRecord(run);
    const bool near = SensorNearMinimum(run);
    ShowAnnounced(ui->NearMinimumLabel, near ? NearMinimumText(T) : QString());
    ui->NearMinimumLabel->setVisible(near);
    // The note takes its lines below the progress lines, which keep theirs.
    if (near && layout()) {
        // Activating the layout makes the size hint count the note just shown. The window only
        // grows: at a hint of 430 a height of 400 becomes 430, while 500 stays.
        layout()->activate();
        resize(width(), std::max(height(), sizeHint().height()));
    }
    // A certificate for a calibration with a result, passed or failed.
    ui->CertificateBtn->setEnabled(out.verdict != CalVerdict::None);
}

// Returns an empty string when there is no record or a calibration or check is running, otherwise
// what SaveCertificate returns.
QString TSensorCalDlg::CertificateBtnClick()
{
    if (!m_record || m_calState != CalState::Idle || m_linkBusy)
        return {};
    return SaveCertificate(m_prompts, *m_record, T);
}

// Called with an empty view at the start of a run and then for each sample. It also moves
// m_calState along with the calibration.
void TSensorCalDlg::ShowView(const SensorCalView& view)
{
    m_lastView = view;
    SetLine(ui->CalLabel, view.calLabel, view.calTone);
    SetLine(ui->CalLabel1, view.calLabel1, view.calTone1);
    SetLine(ui->CalLabel2, view.calLabel2, view.calTone2);
    ShowResult(view.verdict);
    // Capped at the gauge's maximum: with a CalTime of 60, 75 elapsed seconds set 60.
    ui->CalGuage->setValue(std::min(view.elapsedSeconds, ui->CalGuage->maximum()));
    // CalBtnClick disabled Close at the start; it becomes usable once the calibration is being
    // watched.
    if (view.watching && m_calState != CalState::Idle)
        ui->CloseBtn->setEnabled(true);
    // A request the watch has not taken yet stays in force.
    if (m_calState != CalState::CloseRequest && m_calState != CalState::Cancel && view.state != CalState::Idle)
        m_calState = view.state;
}

void TSensorCalDlg::ShowResult(CalVerdict verdict)
{
    switch (verdict) {
    case CalVerdict::OK:
        ShowAnnounced(ui->CalResLabel, QStringLiteral("OK"));
        SetColors(ui->CalResLabel, kLime, Qt::black);
        break;
    case CalVerdict::NG:
        ShowAnnounced(ui->CalResLabel, QStringLiteral("NG"));
        SetColors(ui->CalResLabel, Qt::red, Qt::white);
        break;
    case CalVerdict::None:
        ShowAnnounced(ui->CalResLabel, QString());
        SetColors(ui->CalResLabel, Qt::white, Qt::black);
        break;
    }
}

// Only asks for the stop: the flag is set before the runner is told, and the buttons change back
// when the run returns to CalBtnClick.
void TSensorCalDlg::CalAbortBtnClick()
{
    if (m_calState == CalState::Idle)
        return;
    m_calState = CalState::Cancel;
    m_requests.cancel = true;
    m_runner.RequestCancel();
}

// During a calibration the dialog stays open, and CalBtnClick closes it once the outcome reports
// the close request. When idle, close() still passes through closeEvent, which refuses during the
// detector check.
void TSensorCalDlg::CloseBtnClick()
{
    if (m_calState != CalState::Idle) {
        m_calState = CalState::CloseRequest;
        m_requests.close = true;
        m_runner.RequestCancel();
        return;
    }
    close();
}

void TSensorCalDlg::closeEvent(QCloseEvent* e)
{
    // The window's close box is refused until the calibration has ended.
    if (m_calState != CalState::Idle || m_linkBusy)
        e->ignore();
    else
        QDialog::closeEvent(e);
}

// Escape arrives here, and so does QDialog's own closeEvent, so this condition must stay the
// counterpart of the one in closeEvent.
void TSensorCalDlg::reject()
{
    if (m_calState == CalState::Idle && !m_linkBusy)
        QDialog::reject();
}
