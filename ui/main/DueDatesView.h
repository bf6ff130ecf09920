#pragma once
// When the detector's calibration and bump test are due, in two rows below
// the settings view: a caption and the date (or "Never done", "No interval
// set") with the word for its state, on red when overdue and on amber when
// due within a week. Filled after every read of the detector from the stamps
// and intervals it holds and the moment it was read (DueDates.h); empty until
// the first read.
#include <optional>

#include <QDateTime>

#include "Captions.h"
#include "DueDates.h"

class QGridLayout;
class QLabel;
class QWidget;

class DueDatesView {
public:
    // Adds the two rows below the last row of grid: the caption in column 0,
    // the value across the other columns. The labels are children of parent.
    DueDatesView(QGridLayout* grid, QWidget* parent);

    // The due dates of a detector read at readAt.
    void Show(const DueDates& dates);
    void Clear();
    // The captions, and the values again, in the language's words.
    void ApplyTexts(const TextLookup& text);

private:
    void ShowOne(QLabel* label, const DueDate& due, const TextLookup& text);

    QLabel* m_calibrationCaption = nullptr;
    QLabel* m_calibration = nullptr;
    QLabel* m_bumpCaption = nullptr;
    QLabel* m_bump = nullptr;
    std::optional<DueDates> m_dates;
    TextLookup m_text;
};
