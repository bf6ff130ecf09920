#include "DueDatesView.h"

#include <QGridLayout>
#include <QLabel>

#include "LabelColors.h"
#include "MessageTable.h"

namespace {

using namespace StateColor;

constexpr int kTextCalibrationDue = 553;
constexpr int kTextBumpDue = 554;

// A caption and its value below the grid's rows; the caption is returned
// through caption.
QLabel* AddRow(QGridLayout* grid, QWidget* parent, const char* captionName, const char* valueName, QLabel** captionOut)
{
    const int row = grid->rowCount();
    auto* caption = new QLabel(parent);
    caption->setObjectName(QLatin1String(captionName));
    caption->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    auto* value = new QLabel(parent);
    value->setObjectName(QLatin1String(valueName));
    value->setFrameShape(QFrame::Panel);
    value->setFrameShadow(QFrame::Sunken);
    value->setAutoFillBackground(true);
    // A little lower than the value fields above (22), so that the window
    // keeps its design height of 780 with the two rows.
    value->setMinimumHeight(19);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    *captionOut = caption;
    grid->addWidget(caption, row, 0);
    grid->addWidget(value, row, 1, 1, grid->columnCount() - 1);
    return value;
}

}  // namespace

DueDatesView::DueDatesView(QGridLayout* grid, QWidget* parent)
    : m_text([](int n) { return MessageText(n); })
{
    m_calibration = AddRow(grid, parent, "UserOptCalDueCaption", "UserOptCalDueLabel", &m_calibrationCaption);
    m_bump = AddRow(grid, parent, "UserOptBumpDueCaption", "UserOptBumpDueLabel", &m_bumpCaption);
    Clear();
}

void DueDatesView::Show(const DueDates& dates)
{
    m_dates = dates;
    ShowOne(m_calibration, dates.calibration, m_text);
    ShowOne(m_bump, dates.bump, m_text);
}

void DueDatesView::Clear()
{
    m_dates.reset();
    for (QLabel* l : {m_calibration, m_bump}) {
        l->clear();
        SetColors(l, White, Black);
    }
}

void DueDatesView::ApplyTexts(const TextLookup& text)
{
    m_text = text;
    // Indented as the other captions of the settings view are.
    m_calibrationCaption->setText(QStringLiteral("  ") + text(kTextCalibrationDue));
    m_bumpCaption->setText(QStringLiteral("  ") + text(kTextBumpDue));
    if (m_dates)
        Show(*m_dates);
}

void DueDatesView::ShowOne(QLabel* label, const DueDate& due, const TextLookup& text)
{
    label->setText(DueValueText(due, text));
    switch (due.status) {
    case DueStatus::Overdue: SetColors(label, Red, White); break;
    case DueStatus::Soon: SetColors(label, Amber, Black); break;
    default: SetColors(label, White, Black); break;
    }
}
