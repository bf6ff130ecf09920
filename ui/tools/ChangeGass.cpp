#include "ChangeGass.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QLayout>
#include <QTimer>

#include "AccessibleLabels.h"
#include "KeyboardSafety.h"
#include "LabelColors.h"
#include "MessageTable.h"
#include "OperationRunner.h"
#include "SensorCalSequences.h"
#include "SensorCalibration.h"
#include "Settings.h"
#include "ui_ChangeGass.h"

TChangeGasDlg::TChangeGasDlg(OperationRunner& runner, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TChangeGasDlg>()), m_runner(runner)
{
    ui->setupUi(this);
    // Return starts nothing the user did not choose: only a focused button takes it.
    NoDefaultButtons(this);
    ui->SpanGasSpin->setRange(0, 100);
    ui->SpanGasSpin->setValue(18);
    SetColors(ui->ResLabel, Qt::white, Qt::black);
    for (QLabel* l : {ui->SensorTypeLabel, ui->HeldLabel})
        SetColors(l, Qt::white, Qt::black);
    connect(ui->ChangeBtn, &QAbstractButton::clicked, this, &TChangeGasDlg::ChangeBtnClick);
}

TChangeGasDlg::~TChangeGasDlg() = default;

void TChangeGasDlg::PrepareTexts()
{
    // The title reads "Sensor Calibration" in the chosen language.
    if (!MessageText(222).isEmpty())
        setWindowTitle(MessageText(222));
    ui->ChangeBtn->setText(MessageText(64));
    ui->SpanGasLabel->setText(MessageText(232));
    ui->SpanGasSpin->setFont(font());
    ui->ResLabel->setFont(font());
    // The outcome is announced under the dialog's purpose.
    ExposeResultLabel(ui->ResLabel, MessageText(289));
    ui->SensorTypeCaption->setText(MessageText(206));
    ui->HeldCaption->setText(MessageText(272));
    ui->HeldLabel->setText(QStringLiteral("..."));
    ExposeValueLabel(ui->SensorTypeLabel, MessageText(206));
    ExposeValueLabel(ui->HeldLabel, MessageText(272));
}

int TChangeGasDlg::ShowChangeGas()
{
    PrepareTexts();
    // What the detector holds is read once the dialog is open.
    QTimer::singleShot(0, this, &TChangeGasDlg::ReadHeldValue);
    return exec();
}

void TChangeGasDlg::ReadHeldValue()
{
    if (m_changing)
        return;
    ui->ChangeBtn->setEnabled(false);
    SensorPage page{};
    m_changing = true;
    const auto outcome = m_runner.run(
        [&page](TComSGD& link, OperationContext& ctx) { return ReadHeldSensorPage(link, ctx, page); });
    m_changing = false;
    ui->ChangeBtn->setEnabled(true);
    if (outcome && outcome->result == LR::Success) {
        ShowHeld(page);
    } else {
        ui->HeldLabel->setText(MessageText(273));
        GrowToFit();
    }
}

void TChangeGasDlg::ShowHeld(const SensorPage& page)
{
    const int type = FindSensorType(page.SensorCode);
    const QString name = type >= 0 ? SensorTypes[std::size_t(type)].Name : QStringLiteral("???");
    const QString unit = type >= 0 ? SensorTypes[std::size_t(type)].Units : QString();
    ui->SensorTypeLabel->setText(unit.isEmpty() ? name : name + QStringLiteral(" (") + unit + QLatin1Char(')'));
    ui->SpanGasUnitLabel->setText(unit);
    const QString value = QString::number(page.SpanGas / 10.0, 'f', 1);
    ui->HeldLabel->setText(unit.isEmpty() ? value : value + QLatin1Char(' ') + unit);
    GrowToFit();
}

void TChangeGasDlg::ShowOutcome(const QString& text)
{
    ShowAnnounced(ui->ResLabel, text);
    GrowToFit();
}

void TChangeGasDlg::GrowToFit()
{
    // Texts set after the dialog was shown (the unit, a wrapped error text)
    // are shown whole: the dialog grows to what they need.
    if (!layout())
        return;
    layout()->activate();
    // The rows of the entry at the width they ask for, not squeezed.
    const QMargins margins = layout()->contentsMargins();
    const int rows = ui->ChangeSpanGrid->sizeHint().width() + margins.left() + margins.right();
    const int width = std::max({this->width(), layout()->minimumSize().width(), rows});
    const int height = std::max(this->height(), layout()->totalHeightForWidth(width));
    if (width != this->width() || height != this->height())
        resize(width, height);
}

void TChangeGasDlg::ChangeBtnClick()
{
    if (m_changing)
        return;
    ui->ResLabel->clear();
    SetColors(ui->ResLabel, Qt::white, Qt::black);
    ui->ResLabel->repaint();
    ui->ChangeBtn->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);

    // Text typed but not yet confirmed counts.
    ui->SpanGasSpin->interpretText();
    const std::int16_t tenths = SpanGasTenths(ui->SpanGasSpin->value());
    SpanGasChange change;
    m_changing = true;
    const auto outcome = m_runner.run([&change, tenths](TComSGD& link, OperationContext& ctx) {
        change = ChangeSpanGas(link, ctx, tenths);
        return change.result;
    });
    m_changing = false;

    if (!outcome || change.result != LR::Success) {
        SetColors(ui->ResLabel, Qt::red, Qt::white);
        ShowOutcome(MessageText(486));
    } else {
        SetColors(ui->ResLabel, QColor(0, 255, 0), Qt::black);
        ShowOutcome(SpanGasChangeText(change));
        // The page read back is what the detector holds now.
        ShowHeld(change.readBack);
    }
    ui->ChangeBtn->setEnabled(true);
    QApplication::restoreOverrideCursor();
}

void TChangeGasDlg::closeEvent(QCloseEvent* e)
{
    // The change runs to its end: the link's steps hold this dialog's values.
    if (m_changing)
        e->ignore();
    else
        QDialog::closeEvent(e);
}

void TChangeGasDlg::reject()
{
    if (!m_changing)
        QDialog::reject();
}
