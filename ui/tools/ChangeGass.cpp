#include "ChangeGass.h"

#include <QApplication>
#include <QCloseEvent>

#include "AccessibleLabels.h"
#include "LabelColors.h"
#include "MessageTable.h"
#include "OperationRunner.h"
#include "SensorCalSequences.h"
#include "SensorCalibration.h"
#include "ui_ChangeGass.h"

TChangeGasDlg::TChangeGasDlg(OperationRunner& runner, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TChangeGasDlg>()), m_runner(runner)
{
    ui->setupUi(this);
    ui->SpanGasSpin->setRange(0, 100);
    ui->SpanGasSpin->setValue(18);
    SetColors(ui->ResLabel, Qt::white, Qt::black);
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
}

int TChangeGasDlg::ShowChangeGas()
{
    PrepareTexts();
    return exec();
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
        ShowAnnounced(ui->ResLabel, MessageText(486));
    } else {
        SetColors(ui->ResLabel, QColor(0, 255, 0), Qt::black);
        ShowAnnounced(ui->ResLabel, SpanGasChangeText(change));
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
