#include "HistoryWindow.h"

#include <algorithm>

#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QValueAxis>

#include "AccessibleLabels.h"
#include "ConfigFile.h"
#include "ConnectionGuard.h"
#include "HistoryReader.h"
#include "HistorySession.h"
#include "LabelColors.h"
#include "LogSave.h"
#include "PanelHost.h"
#include "ServiceFunctions.h"
#include "Settings.h"
#include "SnapshotDiff.h"

namespace {

constexpr int kTextCount = 14;
constexpr int kTextSpan = 19;
constexpr int kTextZero = 20;
constexpr int kTextDate = 47;
constexpr int kTextClose = 54;
constexpr int kTextSerialNumber = 204;
constexpr int kTextMinSpan = 235;
constexpr int kTextHistory = 370;
constexpr int kTextSearch = 371;
constexpr int kTextRecords = 372;
constexpr int kTextAgeing = 373;
constexpr int kTextTime = 374;
constexpr int kTextOperation = 375;
constexpr int kTextResult = 376;
constexpr int kTextDiff = 377;
constexpr int kTextRestore = 378;
constexpr int kTextExport = 379;
constexpr int kTextDetails = 380;
constexpr int kTextAllDetectors = 381;
constexpr int kTextRecordsShown = 382;
constexpr int kTextNewestOnly = 383;
constexpr int kTextOneDetector = 389;
constexpr int kTextNoCalibrations = 390;
constexpr int kTextNeedThree = 391;
constexpr int kTextUnreadable = 392;
constexpr int kTextNoDifferences = 393;
constexpr int kTextNoConfiguration = 394;
constexpr int kTextRestoreQuestion = 395;
constexpr int kTextExportTitle = 396;
constexpr int kTextInTheWindow = 397;
constexpr int kTextField = 398;
constexpr int kTextOtherDetector = 399;
constexpr int kTextReadDevice = 403;  // the operation's name in the frame

// What a screen reader calls the controls that take the focus and have no
// caption of their own; the buttons are read by their captions. The
// forecast is read as a result under the ageing's name.
const AccessibleRow kAccessibleNames[] = {
    {"HistorySerialEdit", kTextSerialNumber},
    {"HistoryTabs", kTextHistory},
    {"HistoryList", kTextRecords},
    {"HistoryDetails", kTextDetails},
    {"HistoryChart", kTextAgeing},
    {"HistoryForecastLabel", kTextAgeing, AccessibleKind::Result},
};

// Where the configuration files are read and written.
const QString kConfigFolderKey = QStringLiteral("Configure");

QString WithUnit(const QString& value, const QString& unit)
{
    return unit.isEmpty() ? value : value + QLatin1Char(' ') + unit;
}

QString SerialOf(const PageImage& pages)
{
    return DetectorFieldText(pages.Settings.SerialNumber, sizeof pages.Settings.SerialNumber);
}

// The configuration a record holds: what it found before it changed
// anything (for a read: what it read).
bool HoldsConfiguration(const HistoryRecord& r) { return SnapshotPages(r.before).has_value(); }

enum Column { kTimeColumn, kSerialColumn, kOperationColumn, kResultColumn, kColumnCount };

// The record's index in m_records, kept on the list's item.
constexpr int kIndexRole = Qt::UserRole;

QPushButton* Button(const char* name, QWidget* parent)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(QLatin1String(name));
    // Return never presses a button of this window.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

}  // namespace

THistoryDlg::THistoryDlg(PanelHost& host, HistoryReader& reader, QWidget* parent)
    : QDialog(parent), m_host(host), m_reader(reader), m_text([&host](int n) { return host.Text(n); })
{
    setObjectName(QStringLiteral("HistoryDlg"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setSizeGripEnabled(true);

    m_serialLabel = new QLabel(this);
    m_serialLabel->setObjectName(QStringLiteral("HistorySerialLabel"));
    m_serialEdit = new QLineEdit(this);
    m_serialEdit->setObjectName(QStringLiteral("HistorySerialEdit"));
    m_serialEdit->setClearButtonEnabled(true);
    m_serialLabel->setBuddy(m_serialEdit);
    m_searchBtn = Button("HistorySearchBtn", this);
    m_countLabel = new QLabel(this);
    m_countLabel->setObjectName(QStringLiteral("HistoryCountLabel"));
    m_countLabel->setWordWrap(true);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("HistoryTabs"));

    auto* recordsPage = new QWidget(m_tabs);
    recordsPage->setObjectName(QStringLiteral("HistoryRecordsPage"));
    m_list = new QTreeWidget(recordsPage);
    m_list->setObjectName(QStringLiteral("HistoryList"));
    m_list->setColumnCount(kColumnCount);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setAllColumnsShowFocus(true);
    m_details = new QTreeWidget(recordsPage);
    m_details->setObjectName(QStringLiteral("HistoryDetails"));
    m_details->setColumnCount(2);
    m_details->setHeaderHidden(true);
    m_details->setRootIsDecorated(false);
    m_details->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* recordsLayout = new QVBoxLayout(recordsPage);
    recordsLayout->addWidget(m_list, 1);
    recordsLayout->addWidget(m_details, 1);
    m_tabs->addTab(recordsPage, QString());

    m_ageingPage = new QWidget(m_tabs);
    m_ageingPage->setObjectName(QStringLiteral("HistoryAgeingPage"));
    m_ageingNote = new QLabel(m_ageingPage);
    m_ageingNote->setObjectName(QStringLiteral("HistoryAgeingNote"));
    m_ageingNote->setWordWrap(true);
    m_forecastLabel = new QLabel(m_ageingPage);
    m_forecastLabel->setObjectName(QStringLiteral("HistoryForecastLabel"));
    QFont bold = m_forecastLabel->font();
    bold.setBold(true);
    m_forecastLabel->setFont(bold);
    m_chartView = new QChartView(m_ageingPage);
    m_chartView->setObjectName(QStringLiteral("HistoryChart"));
    m_chartView->setRenderHint(QPainter::Antialiasing);
    m_chartView->setFocusPolicy(Qt::StrongFocus);
    m_chartView->setMinimumHeight(240);
    auto* ageingLayout = new QVBoxLayout(m_ageingPage);
    ageingLayout->addWidget(m_chartView, 1);
    ageingLayout->addWidget(m_forecastLabel);
    ageingLayout->addWidget(m_ageingNote);
    m_tabs->addTab(m_ageingPage, QString());

    m_diffBtn = Button("HistoryDiffBtn", this);
    m_restoreBtn = Button("HistoryRestoreBtn", this);
    m_exportBtn = Button("HistoryExportBtn", this);
    m_closeBtn = Button("HistoryCloseBtn", this);

    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(m_serialLabel);
    searchRow->addWidget(m_serialEdit, 1);
    searchRow->addWidget(m_searchBtn);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(m_diffBtn);
    buttonRow->addWidget(m_restoreBtn);
    buttonRow->addWidget(m_exportBtn);
    buttonRow->addStretch(1);
    buttonRow->addWidget(m_closeBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(searchRow);
    layout->addWidget(m_countLabel);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(buttonRow);

    setTabOrder(m_serialEdit, m_searchBtn);
    setTabOrder(m_searchBtn, m_tabs);
    setTabOrder(m_tabs, m_list);
    setTabOrder(m_list, m_details);
    setTabOrder(m_details, m_chartView);
    setTabOrder(m_chartView, m_diffBtn);
    setTabOrder(m_diffBtn, m_restoreBtn);
    setTabOrder(m_restoreBtn, m_exportBtn);
    setTabOrder(m_exportBtn, m_closeBtn);

    connect(m_searchBtn, &QAbstractButton::clicked, this, &THistoryDlg::SearchBtnClick);
    connect(m_serialEdit, &QLineEdit::returnPressed, this, &THistoryDlg::SearchBtnClick);
    connect(m_closeBtn, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(m_diffBtn, &QAbstractButton::clicked, this, &THistoryDlg::DiffBtnClick);
    connect(m_exportBtn, &QAbstractButton::clicked, this, &THistoryDlg::ExportBtnClick);
    connect(m_restoreBtn, &QAbstractButton::clicked, this, &THistoryDlg::RestoreBtnClick);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &THistoryDlg::SelectionChanged);
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_tabs->widget(index) == m_ageingPage) BuildChart();
    });

    resize(720, 620);
}

THistoryDlg::~THistoryDlg() = default;

int THistoryDlg::ShowHistory(const QString& serial)
{
    Prepare(serial);
    return exec();
}

void THistoryDlg::Prepare(const QString& serial)
{
    ApplyTexts();
    m_serialEdit->setText(serial);
    Load(serial.trimmed());
    m_list->setFocus();
}

void THistoryDlg::ApplyTexts()
{
    setWindowTitle(m_text(kTextHistory));
    m_serialLabel->setText(m_text(kTextSerialNumber).trimmed());
    m_serialEdit->setPlaceholderText(m_text(kTextAllDetectors));
    m_searchBtn->setText(m_text(kTextSearch));
    m_tabs->setTabText(0, m_text(kTextRecords));
    m_tabs->setTabText(1, m_text(kTextAgeing));
    m_list->setHeaderLabels(
        {m_text(kTextTime), m_text(kTextSerialNumber).trimmed(), m_text(kTextOperation), m_text(kTextResult)});
    ApplyAccessibleNames(this, kAccessibleNames, m_text);
    m_diffBtn->setText(m_text(kTextDiff));
    m_restoreBtn->setText(m_text(kTextRestore));
    m_exportBtn->setText(m_text(kTextExport));
    m_closeBtn->setText(m_text(kTextClose));
}

void THistoryDlg::SearchBtnClick()
{
    Load(m_serialEdit->text().trimmed());
}

void THistoryDlg::Load(const QString& serial)
{
    m_serial = serial;
    QString error;
    m_records = m_reader.list(serial, kHistoryListLimit, &error);

    m_list->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(qsizetype(m_records.size()));
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        const HistoryRow row = HistoryRowOf(m_records[i], m_text);
        auto* item = new QTreeWidgetItem({row.time, row.serial, row.operation, row.result});
        item->setData(kTimeColumn, kIndexRole, qulonglong(i));
        item->setBackground(kResultColumn, row.succeeded ? StateColor::Lime : StateColor::Red);
        item->setForeground(kResultColumn, row.succeeded ? StateColor::Black : StateColor::White);
        items.push_back(item);
    }
    m_list->addTopLevelItems(items);
    for (int c = 0; c < kColumnCount - 1; ++c)
        m_list->resizeColumnToContents(c);

    if (!error.isEmpty())
        m_countLabel->setText(m_text(kTextUnreadable) + QLatin1Char(' ') + error);
    else if (serial.isEmpty() && int(m_records.size()) >= kHistoryListLimit)
        m_countLabel->setText(QString::number(m_records.size()) + QLatin1Char(' ') + m_text(kTextRecordsShown) +
                              QStringLiteral(". ") + m_text(kTextNewestOnly));
    else
        m_countLabel->setText(QString::number(m_records.size()) + QLatin1Char(' ') + m_text(kTextRecordsShown));

    if (!items.isEmpty())
        m_list->setCurrentItem(items.front());
    else
        ShowDetails(nullptr);
    ShowAgeing();
}

std::vector<const HistoryRecord*> THistoryDlg::selectedRecords() const
{
    std::vector<std::pair<int, const HistoryRecord*>> chosen;
    for (QTreeWidgetItem* item : m_list->selectedItems()) {
        const auto i = std::size_t(item->data(kTimeColumn, kIndexRole).toULongLong());
        if (i < m_records.size()) chosen.emplace_back(m_list->indexOfTopLevelItem(item), &m_records[i]);
    }
    std::sort(chosen.begin(), chosen.end());
    std::vector<const HistoryRecord*> out;
    for (const auto& c : chosen) out.push_back(c.second);
    return out;
}

void THistoryDlg::SelectionChanged()
{
    const auto chosen = selectedRecords();
    ShowDetails(chosen.empty() ? nullptr : chosen.front());
    UpdateButtons();
}

void THistoryDlg::UpdateButtons()
{
    const auto chosen = selectedRecords();
    const bool all = !chosen.empty() && std::all_of(chosen.begin(), chosen.end(), [](const HistoryRecord* r) {
        return HoldsConfiguration(*r);
    });
    m_diffBtn->setEnabled(all && chosen.size() <= 2);
    m_exportBtn->setEnabled(all && chosen.size() == 1);
    m_restoreBtn->setEnabled(all && chosen.size() == 1);
}

void THistoryDlg::DiffBtnClick()
{
    const auto chosen = selectedRecords();
    if (chosen.empty() || chosen.size() > 2) return;
    // Older against newer (the list is newest first); one record against
    // what the window holds now.
    const HistoryRecord& first = *chosen.back();
    const SnapshotAt from{first.before, first.time};
    SnapshotAt to;
    QString toCaption;
    if (chosen.size() == 2) {
        to = {chosen.front()->before, chosen.front()->time};
        toCaption = HistoryLocalTime(chosen.front()->time);
    } else {
        const PageImage& pages = m_host.pageImage();
        to = {HistorySnapshot::Of(nullptr, &pages.Settings, &pages.Sensor), QDateTime::currentDateTimeUtc()};
        toCaption = m_text(kTextInTheWindow);
    }
    const std::vector<SnapshotDiffRow> rows = DiffSnapshots(from, to);

    m_details->clear();
    m_details->setColumnCount(3);
    m_details->setHeaderLabels({m_text(kTextField), HistoryLocalTime(first.time), toCaption});
    m_details->setHeaderHidden(false);
    QList<QTreeWidgetItem*> items;
    for (const SnapshotDiffRow& r : rows)
        items.push_back(new QTreeWidgetItem(
            {r.record + QLatin1Char('.') + r.field, WithUnit(r.before, r.unit), WithUnit(r.after, r.unit)}));
    if (items.isEmpty()) items.push_back(new QTreeWidgetItem({m_text(kTextNoDifferences)}));
    m_details->addTopLevelItems(items);
    for (int c = 0; c < 2; ++c)
        m_details->resizeColumnToContents(c);
}

void THistoryDlg::ExportBtnClick()
{
    const auto chosen = selectedRecords();
    if (chosen.size() != 1) return;
    const HistoryRecord& r = *chosen.front();
    const std::optional<PageImage> pages = SnapshotPages(r.before);
    const QString title = m_text(kTextExportTitle);
    if (!pages) {
        m_host.prompts().message(title, m_text(kTextNoConfiguration), Prompts::Icon::Information);
        return;
    }
    // The detector's serial number and the record's local time, as the
    // tool's other files are named.
    const QString proposed = r.detector.serialNumber + QLatin1Char('_')
                             + r.time.toLocalTime().toString(QStringLiteral("yyMMddhhmmss")) + QStringLiteral(".bin");
    const QString path = m_host.prompts().saveFile(title, GetFolder(kConfigFolderKey), proposed,
                                                   QStringLiteral("configuration file|*.bin"), QStringLiteral("bin"));
    if (path.isEmpty()) return;
    if (WriteChosenFile(m_host, path, ConfigFileFromPages(*pages), kConfigFolderKey, title))
        m_host.FinishOperation(LR::Success, title);
}

void THistoryDlg::RestoreBtnClick()
{
    const auto chosen = selectedRecords();
    if (chosen.size() != 1) return;
    if (m_host.busy()) {
        m_host.RefuseWhileBusy();
        return;
    }
    const std::optional<PageImage> snapshot = SnapshotPages(chosen.front()->before);
    if (!snapshot) return;
    const QString name = m_text(kTextRestore);
    PanelHost& host = m_host;

    // What the detector holds now: the question shows what the restore
    // changes. Only a failed read is reported.
    OperationStyle readStyle;
    readStyle.report = OperationStyle::Report::FailuresOnly;
    PageImage now{};
    std::optional<LinkResult> r = host.RunConnected(
        kTextReadDevice, Operations::ReadDevice,
        [&](TComSGD& l, OperationContext&) {
            const LinkResult step = ReadDevicePages(l, host.identityDisplay(), now);
            if (step == LR::Success) TakeAndShowPages(host, now);
            return step;
        },
        readStyle);
    if (!r || *r != LR::Success || host.closePending()) return;

    // A snapshot of another detector goes onto this one only when asked for.
    const QString serial = SerialOf(now);
    if (SerialOf(*snapshot) != serial
        && host.prompts().message(name, m_text(kTextOtherDetector), Prompts::Icon::Warning,
                                  Prompts::Buttons::YesNoDefaultNo) != Prompts::Answer::Yes)
        return;
    if (CheckConfigSensorType(*snapshot, now) != LR::Success) {
        host.FinishOperation(LR::WrongConfigFile, name);
        return;
    }
    const QDateTime readAt = QDateTime::currentDateTimeUtc();
    const PageImage restored = ComposeRestoredImage(*snapshot, now);
    const std::vector<SnapshotDiffRow> changes =
        DiffSnapshots({HistorySnapshot::Of(nullptr, &now.Settings, &now.Sensor), readAt},
                      {HistorySnapshot::Of(nullptr, &restored.Settings, &restored.Sensor), readAt},
                      SnapshotDiffScope::Restored);
    if (changes.empty()) {
        host.prompts().message(name, m_text(kTextNoDifferences), Prompts::Icon::Information);
        return;
    }
    QString question = m_text(kTextRestoreQuestion);
    for (const SnapshotDiffRow& c : changes)
        question += QLatin1Char('\r') + c.field + QStringLiteral(": ") + WithUnit(c.before, c.unit)
                    + QStringLiteral(" -> ") + WithUnit(c.after, c.unit);
    if (host.prompts().message(name, question, Prompts::Icon::Question, Prompts::Buttons::YesNoDefaultNo)
        != Prompts::Answer::Yes)
        return;

    // The write, over a connection of its own: the detector confirmed above
    // (another one in front of the cradle now is refused), the snapshot's
    // restored bytes over what it holds at this moment, the logo text with
    // them. The path keeps a backup first and reads every page back.
    const std::optional<LinkResult> written = host.RunConnected(kTextRestore, Operations::Restore, [&host, snapshot, serial](TComSGD& l, OperationContext&) {
        PageImage current{};
        LinkResult step = ReadDevicePages(l, host.identityDisplay(), current);
        if (step != LR::Success) return step;
        if (SerialOf(current) != serial || CheckConfigSensorType(*snapshot, current) != LR::Success)
            return LinkResult(LR::WrongConfigFile);
        const PageImage wanted = ComposeRestoredImage(*snapshot, current);
        step = WritePagesWithRetries(l, wanted, 2);
        if (step == LR::Success) step = l.WriteLogo(ConfiguredLogoText(wanted));
        if (step == LR::Success) TakeAndShowPages(host, wanted);
        return step;
    });
    if (!written || host.closePending()) return;
    // The list shows the records the restore has just made.
    if (HistoryRecorder* recorder = HistorySession::Recorder()) recorder->flush(std::chrono::seconds(1));
    Load(m_serial);
}

void THistoryDlg::ShowDetails(const HistoryRecord* record)
{
    m_details->clear();
    m_details->setColumnCount(2);
    m_details->setHeaderHidden(true);
    if (!record) return;
    QList<QTreeWidgetItem*> items;
    for (const HistoryLine& line : RecordDetails(*record, m_text)) {
        auto* item = new QTreeWidgetItem({line.caption, line.value});
        if (line.heading) {
            QFont f = m_details->font();
            f.setBold(true);
            item->setFont(0, f);
        }
        items.push_back(item);
    }
    m_details->addTopLevelItems(items);
    m_details->resizeColumnToContents(0);
}

void THistoryDlg::ShowAgeing()
{
    // The ageing is a detector's own: with every detector listed, none.
    m_ageing = m_serial.isEmpty() ? AgeingSeries{} : AgeingOf(m_records);
    m_chartStale = true;
    QStringList notes;
    if (m_serial.isEmpty())
        notes << m_text(kTextOneDetector);
    else if (m_ageing.points.empty())
        notes << m_text(kTextNoCalibrations);
    else if (int(m_ageing.points.size()) < kForecastMinCalibrations)
        notes << m_text(kTextNeedThree);
    // A sensor whose newest span count is near its minimum is named.
    if (!m_ageing.points.empty() && m_ageing.minSpanCount
        && SpanCountNearMinimum(m_ageing.points.back().spanCount, *m_ageing.minSpanCount))
        notes << NearMinimumText(m_text);
    m_ageingNote->setText(notes.join(QLatin1Char(' ')));
    m_ageingNote->setVisible(!notes.isEmpty());
    ShowAnnounced(m_forecastLabel, m_ageing.endOfLife ? EndOfLifeText(*m_ageing.endOfLife, m_text) : QString());
    m_forecastLabel->setVisible(m_ageing.endOfLife.has_value());
    // The chart takes the focus; a screen reader hears the forecast or the note with it.
    m_chartView->setAccessibleDescription(m_ageing.endOfLife ? m_forecastLabel->text() : m_ageingNote->text());
    if (m_tabs->currentWidget() == m_ageingPage) BuildChart();
}

void THistoryDlg::BuildChart()
{
    if (!m_chartStale) return;
    m_chartStale = false;
    auto* chart = new QChart;
    chart->legend()->setAlignment(Qt::AlignBottom);
    m_chartView->setChart(chart);  // the view owns it and frees the one before
    if (m_ageing.points.empty()) return;

    auto* span = new QLineSeries(chart);
    span->setName(m_text(kTextSpan).trimmed());
    span->setPointsVisible(true);
    auto* zero = new QLineSeries(chart);
    zero->setName(m_text(kTextZero).trimmed());
    zero->setPointsVisible(true);
    double low = 0, high = 0;
    qint64 first = m_ageing.points.front().time.toMSecsSinceEpoch();
    qint64 last = m_ageing.points.back().time.toMSecsSinceEpoch();
    for (const CalibrationPoint& p : m_ageing.points) {
        const auto x = double(p.time.toMSecsSinceEpoch());
        span->append(x, p.spanCount);
        zero->append(x, p.zeroCount);
        high = std::max({high, double(p.spanCount), double(p.zeroCount)});
    }
    if (m_ageing.endOfLife) {
        const qint64 end = QDateTime(*m_ageing.endOfLife, QTime(12, 0)).toMSecsSinceEpoch();
        first = std::min(first, end);
        last = std::max(last, end);
    }
    if (last == first) {  // one calibration: a day either side
        first -= 86'400'000;
        last += 86'400'000;
    }
    chart->addSeries(span);
    chart->addSeries(zero);
    if (m_ageing.minSpanCount) {
        auto* minimum = new QLineSeries(chart);
        minimum->setName(m_text(kTextMinSpan).trimmed());
        QPen pen(StateColor::Red);
        pen.setWidth(2);
        pen.setStyle(Qt::DashLine);
        minimum->setPen(pen);
        minimum->append(double(first), *m_ageing.minSpanCount);
        minimum->append(double(last), *m_ageing.minSpanCount);
        high = std::max(high, double(*m_ageing.minSpanCount));
        chart->addSeries(minimum);
    }
    if (m_ageing.endOfLife && m_ageing.minSpanCount) {
        // The forecast: from the newest calibration to the date the line
        // reaches the minimum.
        auto* forecast = new QLineSeries(chart);
        forecast->setName(EndOfLifeText(*m_ageing.endOfLife, m_text));
        QPen pen(span->pen().color());
        pen.setStyle(Qt::DotLine);
        forecast->setPen(pen);
        const CalibrationPoint& newest = m_ageing.points.back();
        forecast->append(double(newest.time.toMSecsSinceEpoch()), newest.spanCount);
        forecast->append(double(QDateTime(*m_ageing.endOfLife, QTime(12, 0)).toMSecsSinceEpoch()),
                         *m_ageing.minSpanCount);
        chart->addSeries(forecast);
        // The label below the chart says it in words.
        for (QLegendMarker* m : chart->legend()->markers(forecast))
            m->setVisible(false);
    }

    auto* x = new QDateTimeAxis(chart);
    x->setFormat(QStringLiteral("yyyy-MM"));
    x->setTitleText(m_text(kTextDate));
    x->setRange(QDateTime::fromMSecsSinceEpoch(first), QDateTime::fromMSecsSinceEpoch(last));
    x->setTickCount(6);
    auto* y = new QValueAxis(chart);
    y->setTitleText(m_text(kTextCount));
    y->setRange(low, high * 1.1 + 1);
    y->applyNiceNumbers();
    y->setLabelFormat(QStringLiteral("%d"));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    for (QAbstractSeries* s : chart->series()) {
        s->attachAxis(x);
        s->attachAxis(y);
    }
}
