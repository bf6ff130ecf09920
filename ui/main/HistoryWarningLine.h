#pragma once
// The history's one warning of the window's run, in the status area beside
// the status line: the first failure of the bench's database, then of the
// shared server, each said once, in the chosen language, with the
// technical reason as the tool tip. Hidden while there is nothing to say.
#include <QObject>

class QBoxLayout;
class QLabel;
class QWidget;

class HistoryWarningLine : public QObject {
    Q_OBJECT
public:
    // The label goes into layout at position index.
    HistoryWarningLine(QBoxLayout* layout, int index, QWidget* parent);

    // Shows the failures of the session's recorder not told yet.
    void Poll();
    QLabel* label() const { return m_label; }

private:
    QLabel* m_label;
};
