#pragma once
// The History window: the recorded operations of the detector last read (or
// of every detector, or of the serial number searched for), newest first,
// each with its result in colour; the details of the record chosen; and on
// a second page the sensor's ageing: span and zero count per calibration
// over time with the MinSpanCount line and, from three calibrations on, the
// forecast of the sensor's end of life. Diff compares the configuration two
// records found, or one record's and the window's pages; Export writes a
// record's configuration as a configuration file; Restore writes it back to
// the detector through the window's operation frame, after a question that
// shows what changes.
#include <memory>
#include <vector>

#include <QDialog>

#include "Captions.h"
#include "HistoryBrowse.h"
#include "HistoryRecord.h"

class HistoryReader;
class PanelHost;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QChartView;

class THistoryDlg : public QDialog {
    Q_OBJECT
public:
    // reader: the history shown; it outlives the dialog.
    THistoryDlg(PanelHost& host, HistoryReader& reader, QWidget* parent = nullptr);
    ~THistoryDlg() override;

    // Lists the records of serial (every detector's when empty), then shows
    // the dialog modally.
    int ShowHistory(const QString& serial);
    void Prepare(const QString& serial);

    // Handlers.
    void SearchBtnClick();
    void SelectionChanged();
    void DiffBtnClick();
    void ExportBtnClick();
    void RestoreBtnClick();

    // What the dialog shows.
    const std::vector<HistoryRecord>& records() const { return m_records; }
    const AgeingSeries& ageing() const { return m_ageing; }
    // The records chosen in the list, in the list's order.
    std::vector<const HistoryRecord*> selectedRecords() const;

private:
    void ApplyTexts();
    void Load(const QString& serial);
    void ShowDetails(const HistoryRecord* record);
    void UpdateButtons();
    void ShowAgeing();
    void BuildChart();

    PanelHost& m_host;
    HistoryReader& m_reader;
    TextLookup m_text;

    QLabel* m_serialLabel = nullptr;
    QLineEdit* m_serialEdit = nullptr;
    QPushButton* m_searchBtn = nullptr;
    QLabel* m_countLabel = nullptr;
    QTabWidget* m_tabs = nullptr;
    QTreeWidget* m_list = nullptr;
    QTreeWidget* m_details = nullptr;
    QWidget* m_ageingPage = nullptr;
    QLabel* m_ageingNote = nullptr;
    QLabel* m_forecastLabel = nullptr;
    QChartView* m_chartView = nullptr;
    QPushButton* m_diffBtn = nullptr;
    QPushButton* m_restoreBtn = nullptr;
    QPushButton* m_exportBtn = nullptr;
    QPushButton* m_closeBtn = nullptr;

    QString m_serial;  // the detector listed; empty for every detector
    std::vector<HistoryRecord> m_records;
    AgeingSeries m_ageing;
    bool m_chartStale = true;
};
