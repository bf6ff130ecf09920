// The History window opened from the Etc menu over a real history file in
// the window's working folder.
#include <cstring>
#include <deque>

#include <QAccessible>
#include <QChartView>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include "HistorySamples.h"
#include "HistoryPanel.h"
#include "HistoryStore.h"
#include "OperationRecording.h"
#include "HistoryWindow.h"
#include "WindowFixture.h"

namespace {

using namespace history_samples;

// Milliseconds in a day (24 × 60 × 60 × 1000). Tests add multiples of it to kStart, so kStart +
// 100 * kDayMs is noon UTC on 11 April 2025.
constexpr qint64 kDayMs = 86'400'000;
const qint64 kStart = QDateTime(QDate(2025, 1, 1), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();

// Looks a widget up by object name and type at any depth below the dialog. A miss records a test
// failure but doesn't stop the test, so the caller still gets the null pointer back; the name has
// to exist with exactly this type before the result is dereferenced.
template <typename W = QWidget>
W* Child(QWidget& dlg, const char* name)
{
    W* w = dlg.findChild<W*>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Reads one column of the record list from top to bottom, so comparing the result checks both the
// content and the sort order. An empty list gives an empty result, which must not be indexed.
QStringList Column(QWidget& dlg, int column)
{
    QStringList out;
    auto* list = Child<QTreeWidget>(dlg, "HistoryList");
    for (int i = 0; i < list->topLevelItemCount(); ++i) out << list->topLevelItem(i)->text(column);
    return out;
}

class HistoryWindowTest : public WindowFixture {
protected:
    // Adds to whatever the history file already holds, which lets a test seed again between two
    // openings of the window. The store is local and is gone when Seed returns, before the window
    // reads the file. A failed assertion here leaves Seed but not the test that called it.
    void Seed(const std::vector<HistoryRecord>& records)
    {
        HistoryStore store(path(QStringLiteral("LUMARO.DB")));
        for (const HistoryRecord& r : records) ASSERT_TRUE(store.record(r).ok());
    }

    // Opens the History window from the menu, runs drive inside it, then
    // closes it with Escape.
    void WithHistory(const std::function<void(THistoryDlg&)>& drive)
    {
        bool shown = false;
        // The signal arrives while the menu action is still running, so drive is deferred with a
        // zero timer until the dialog's own event loop turns. Capturing drive by reference works
        // because trigger() returns after the dialog has closed. An ASSERT that fails inside drive
        // leaves just the callback; Escape is still sent and the test doesn't hang in an open
        // dialog.
        const auto c = QObject::connect(&m_window->historyPanel(), &HistoryPanel::historyOpened, [&](THistoryDlg* dlg) {
            shown = true;
            QTimer::singleShot(0, dlg, [&drive, dlg] {
                drive(*dlg);
                QTest::keyClick(dlg, Qt::Key_Escape);
            });
        });
        find<QAction>("MainMenuEtcHistoryMenu")->trigger();
        // The lambda refers to locals of this call. Left connected, it would run again with
        // dangling references at the next WithHistory of the same test.
        QObject::disconnect(c);
        ASSERT_TRUE(shown);
    }
};

TEST_F(HistoryWindowTest, ListsEveryDetectorNewestFirstWithResultsInColourAndSearchesBySerial)
{
    // The newest record by time, yet seeded in the middle, so a list in order of insertion would
    // not pass for one in order of time.
    HistoryRecord failed = Read(QStringLiteral("QB2"), kStart + 2000);
    failed.operation = QStringLiteral("WriteDevice");
    failed.result = 146;
    failed.resultText = QStringLiteral("Write Device ... failed");
    Seed({Read(QStringLiteral("QA1"), kStart), failed, Read(QStringLiteral("QA1"), kStart + 1000)});
    OpenWindow();
    // In normal mode.
    ASSERT_FALSE(m_window->factoryMode());
    EXPECT_TRUE(find<QAction>("MainMenuEtcHistoryMenu")->isVisible());

    bool closed = false;
    WithHistory([&](THistoryDlg& dlg) {
        // No detector read yet: every detector.
        EXPECT_TRUE(Child<QLineEdit>(dlg, "HistorySerialEdit")->text().isEmpty());
        // Seeded as QA1 at +0 s, QB2 at +2 s and QA1 at +1 s; by descending time that is QB2, QA1,
        // QA1.
        EXPECT_EQ(Column(dlg, 1), (QStringList{"QB2", "QA1", "QA1"}));
        auto* list = Child<QTreeWidget>(dlg, "HistoryList");
        // The result cell's background follows the result code: 146 gives red, while the
        // successful reads give green.
        EXPECT_EQ(list->topLevelItem(0)->background(3).color(), QColor(255, 0, 0));
        EXPECT_EQ(list->topLevelItem(1)->background(3).color(), QColor(0, 255, 0));
        EXPECT_EQ(list->topLevelItem(0)->text(3), failed.resultText);
        EXPECT_EQ(list->topLevelItem(0)->text(0), failed.time.toLocalTime().toString("yyyy-MM-dd hh:mm:ss"));
        // The newest is chosen and its details shown.
        auto* details = Child<QTreeWidget>(dlg, "HistoryDetails");
        // An assertion rather than an expectation, because row 4 is dereferenced below and would
        // be null in a shorter list.
        ASSERT_GT(details->topLevelItemCount(), 7);
        EXPECT_EQ(list->topLevelItem(0)->text(2), MessageText(406));
        // The details put the stored operation name in brackets after the translated text, whereas
        // the list shows the translated text alone.
        EXPECT_EQ(details->topLevelItem(4)->text(1), MessageText(406) + QStringLiteral(" (WriteDevice)"));

        // Search for one serial number, with Return in the edit; then all again.
        auto* edit = Child<QLineEdit>(dlg, "HistorySerialEdit");
        // The spaces around the serial number check that the search trims its input; taken
        // literally, " QA1 " would match neither record.
        edit->setText(QStringLiteral(" QA1 "));
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_TRUE(dlg.isVisible());  // Return searched and closed nothing
        EXPECT_EQ(Column(dlg, 1), (QStringList{"QA1", "QA1"}));
        EXPECT_EQ(Column(dlg, 0)[0], dlg.records()[0].time.toLocalTime().toString("yyyy-MM-dd hh:mm:ss"));
        EXPECT_GT(dlg.records()[0].time, dlg.records()[1].time);
        edit->setText(QStringLiteral("QZ9"));
        Child<QPushButton>(dlg, "HistorySearchBtn")->click();
        // A serial number without records empties the list and also clears the details, so nothing
        // of the previously chosen record stays on screen.
        EXPECT_EQ(Child<QTreeWidget>(dlg, "HistoryList")->topLevelItemCount(), 0);
        EXPECT_EQ(details->topLevelItemCount(), 0);
        edit->clear();
        Child<QPushButton>(dlg, "HistorySearchBtn")->click();
        EXPECT_EQ(Column(dlg, 1).size(), 3);
        // Connected as the last step of drive, so the flag can be set just by the Escape that
        // WithHistory sends afterwards. The flag lives outside the lambda because the dialog
        // finishes after drive has returned.
        QObject::connect(&dlg, &QDialog::finished, [&] { closed = true; });
    });
    EXPECT_TRUE(closed);  // Escape closed it
}

TEST_F(HistoryWindowTest, TheForecastAppearsWithTheThirdCalibration)
{
    const QString s = QStringLiteral("QA7731K02");
    // Four records, of which two are ageing points for this serial number: the read on day 101 is
    // no calibration, and the calibration on day 150 belongs to another detector. Counting either
    // would give three points and bring the forecast up too early.
    Seed({Calibration(s, kStart, 5100, 5000), Calibration(s, kStart + 100 * kDayMs, 4600, 4500),
          Read(s, kStart + 101 * kDayMs), Calibration(QStringLiteral("QOTHER"), kStart + 150 * kDayMs, 4100, 4000)});
    OpenWindow();
    // Ageing belongs to a single detector, so showing the page is not enough: the serial number
    // has to be searched for as well. Each opening of the window needs this again.
    const auto openAgeing = [](THistoryDlg& dlg) {
        auto* tabs = Child<QTabWidget>(dlg, "HistoryTabs");
        tabs->setCurrentWidget(Child<QWidget>(dlg, "HistoryAgeingPage"));
        auto* edit = Child<QLineEdit>(dlg, "HistorySerialEdit");
        edit->setText(QStringLiteral("QA7731K02"));
        QTest::keyClick(edit, Qt::Key_Return);
    };
    WithHistory([&](THistoryDlg& dlg) {
        // Every detector listed: no ageing, and a note saying why.
        EXPECT_TRUE(dlg.ageing().points.empty());
        EXPECT_EQ(Child<QLabel>(dlg, "HistoryAgeingNote")->text(), MessageText(389));
        openAgeing(dlg);
        EXPECT_EQ(dlg.ageing().points.size(), 2u);
        // isHidden() asks whether the label itself was hidden, regardless of its parents, so the
        // answer doesn't depend on which tab is in front.
        EXPECT_TRUE(Child<QLabel>(dlg, "HistoryForecastLabel")->isHidden());
        EXPECT_EQ(Child<QLabel>(dlg, "HistoryAgeingNote")->text(), MessageText(391));
        EXPECT_EQ(Child<QChartView>(dlg, "HistoryChart")->chart()->series().size(), 3);  // span, zero, minimum
    });

    // The third point completes a straight fall: 5000, 4500 and 4000 on days 0, 100 and 200, or 5
    // counts a day. From 5000 down to the minimum of 1822 is 3178 counts, about 636 days after 1
    // January 2025, which lands in late September 2026 and gives the "2026-09" expected below.
    Seed({Calibration(s, kStart + 200 * kDayMs, 4100, 4000)});
    WithHistory([&](THistoryDlg& dlg) {
        openAgeing(dlg);
        auto* forecast = Child<QLabel>(dlg, "HistoryForecastLabel");
        EXPECT_FALSE(forecast->isHidden());
        EXPECT_EQ(forecast->text(), MessageText(559) + QStringLiteral(" 2026-09"));
        // The chart carries the forecast as its accessible description, so a screen reader gets
        // the same sentence as the label.
        EXPECT_EQ(Child<QChartView>(dlg, "HistoryChart")->accessibleDescription(), forecast->text());
        EXPECT_TRUE(Child<QLabel>(dlg, "HistoryAgeingNote")->isHidden());
        // The forecast line joins the chart.
        EXPECT_EQ(Child<QChartView>(dlg, "HistoryChart")->chart()->series().size(), 4);
    });

    // A newest span count within 10 % of the minimum (1822) is named.
    Seed({Calibration(s, kStart + 300 * kDayMs, 2100, 2004)});
    // The limit is 1822 × 1.1 = 2004.2, so the count of 2004 lies just inside it. The forecast
    // stays visible next to the note.
    WithHistory([&](THistoryDlg& dlg) {
        openAgeing(dlg);
        EXPECT_FALSE(Child<QLabel>(dlg, "HistoryForecastLabel")->isHidden());
        EXPECT_EQ(Child<QLabel>(dlg, "HistoryAgeingNote")->text(), MessageText(560));
    });
}

TEST_F(HistoryWindowTest, AnUnreadableHistorySaysSoAndStaysAsItWas)
{
    const QByteArray garbage(4096, 'x');
    {
        // The inner block closes the file, and so flushes it, before the window opens the history.
        QFile f(path(QStringLiteral("LUMARO.DB")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(garbage);
    }
    OpenWindow();
    WithHistory([&](THistoryDlg& dlg) {
        EXPECT_TRUE(dlg.records().empty());
        // Compares the start of the text alone, which leaves room for details after the message.
        EXPECT_TRUE(Child<QLabel>(dlg, "HistoryCountLabel")->text().startsWith(MessageText(392)));
    });
    QFile f(path(QStringLiteral("LUMARO.DB")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // A byte-for-byte comparison: opening the window must neither repair nor replace nor extend a
    // file it can't read.
    EXPECT_EQ(f.readAll(), garbage);
}

TEST_F(HistoryWindowTest, AnExportThatCannotBeWrittenIsReportedWithThePath)
{
    Seed({Read(QStringLiteral("QA1"), kStart)});
    OpenWindow();
    // The folder "missing" is not created, so opening the file for writing fails although the path
    // itself is well formed.
    const QString file = path(QStringLiteral("missing/kept.bin"));
    // Queues the answer to the save prompt; it has to be there before the Export button is
    // clicked.
    prompts.files.push_back(file);
    WithHistory([&](THistoryDlg& dlg) { Child<QPushButton>(dlg, "HistoryExportBtn")->click(); });
    ExpectFileErrorReported(MessageText(396), file);
    EXPECT_FALSE(QFileInfo::exists(file));
}

// Only a Read Device of the simulated detector tells the window which
// detector it holds; the History window then lists that one.
class HistoryWindowWithDetectorTest : public HistoryWindowTest {
protected:
    // The simulator is a member and therefore exists before SetUp runs, so its port path is
    // available here. The port is set before any test calls OpenWindow.
    void SetUp() override
    {
        HistoryWindowTest::SetUp();
        UseOnlyPort(sim.slavePath());
    }
    SimDetector sim{UnpacedSim()};
};

TEST_F(HistoryWindowWithDetectorTest, OpensOnTheDetectorLastRead)
{
    OpenWindow();
    find<QPushButton>("UserOptReadDeviceBtn")->click();
    ASSERT_TRUE(m_window->pagesFromDetector());
    // Taken from the window instead of written out, so the seeded record matches whatever serial
    // number the simulator reports.
    const QString serial = HistoryPanel::LastReadSerial(*m_window);
    ASSERT_FALSE(serial.isEmpty());
    // The other detector's record is the newer one, so a window that opened on the latest record
    // instead of the detector last read would fail.
    Seed({Read(serial, kStart), Read(QStringLiteral("QOTHER"), kStart + 1000)});
    WithHistory([&](THistoryDlg& dlg) {
        EXPECT_EQ(Child<QLineEdit>(dlg, "HistorySerialEdit")->text(), serial);
        EXPECT_EQ(Column(dlg, 1), QStringList{serial});
    });
}

TEST_F(HistoryWindowTest, DiffShowsTheFieldsThatDifferBetweenTwoRecordsOrARecordAndTheWindow)
{
    const QString s = QStringLiteral("QA1");
    // Alarm values are in tenths: 100 is shown as 10.0 and 150 as 15.0. Newest first, rows 0 and 1
    // hold 15.0 and row 2 holds 10.0.
    Seed({Read(s, kStart, 100), Read(s, kStart + 1000, 150), Read(s, kStart + 2000, 150)});
    OpenWindow();
    // Clears the selection first, because setSelected adds to it; rows of the previous step would
    // otherwise count towards the number that decides what the buttons allow.
    const auto select = [](THistoryDlg& dlg, std::initializer_list<int> rows) {
        auto* list = Child<QTreeWidget>(dlg, "HistoryList");
        list->clearSelection();
        for (int row : rows) list->topLevelItem(row)->setSelected(true);
    };
    const auto shown = [](THistoryDlg& dlg) {
        QStringList out;
        auto* details = Child<QTreeWidget>(dlg, "HistoryDetails");
        for (int i = 0; i < details->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = details->topLevelItem(i);
            out << item->text(0) + " | " + item->text(1) + " | " + item->text(2);
        }
        return out;
    };
    WithHistory([&](THistoryDlg& dlg) {
        auto* diff = Child<QPushButton>(dlg, "HistoryDiffBtn");
        // Rows 0 and 2: the older (10.0) on the left, the newer (15.0) on the right.
        select(dlg, {0, 2});
        ASSERT_TRUE(diff->isEnabled());
        diff->click();
        const QStringList rows = shown(dlg);
        // Exactly one row: the records also differ in time, but the diff compares the stored pages
        // and not the record's own data.
        ASSERT_EQ(rows.size(), 1) << rows.join('\n').toStdString();
        EXPECT_TRUE(rows[0].startsWith("SensorPage.LowAlarm | 10.0")) << rows[0].toStdString();
        EXPECT_TRUE(rows[0].contains("| 15.0")) << rows[0].toStdString();
        EXPECT_FALSE(Child<QTreeWidget>(dlg, "HistoryDetails")->isHeaderHidden());

        select(dlg, {0, 1});
        diff->click();
        // Equal records give one row with a message in the first column and two empty columns, not
        // an empty list.
        EXPECT_EQ(shown(dlg), QStringList{MessageText(393) + " |  | "});

        // One record against the window's pages (the default image before any read).
        select(dlg, {0});
        // With one row selected the record stands on the left (15.0) and the window on the right
        // (10.0). Other fields may differ as well, so the test looks for the alarm row without
        // counting rows.
        diff->click();
        EXPECT_EQ(Child<QTreeWidget>(dlg, "HistoryDetails")->headerItem()->text(2), MessageText(397));
        const QString againstWindow = shown(dlg).join('\n');
        EXPECT_TRUE(againstWindow.contains("SensorPage.LowAlarm | 15.0")) << againstWindow.toStdString();
        EXPECT_TRUE(againstWindow.contains("| 10.0")) << againstWindow.toStdString();

        // Three records are no diff; choosing one again shows its details.
        select(dlg, {0, 1, 2});
        EXPECT_FALSE(diff->isEnabled());
        EXPECT_FALSE(Child<QPushButton>(dlg, "HistoryExportBtn")->isEnabled());
        select(dlg, {1});
        // The header tells the two uses of this widget apart: visible with column titles for a
        // diff, hidden for the details of a single record.
        EXPECT_TRUE(Child<QTreeWidget>(dlg, "HistoryDetails")->isHeaderHidden());
    });
}

TEST_F(HistoryWindowTest, KeyboardAndScreenReaderUsableInEitherLanguage)
{
    Seed({Read(QStringLiteral("QA1"), kStart)});
    OpenWindow();
    for (int language : {0, 1}) {
        // The language is changed while the History window is closed, and each pass opens it anew.
        // MessageText is evaluated inside the pass, so the expected texts follow the language too.
        m_window->ChooseLanguage(language);
        SCOPED_TRACE(language);
        WithHistory([&](THistoryDlg& dlg) {
            EXPECT_EQ(dlg.windowTitle(), MessageText(370));
            EXPECT_EQ(Child<QPushButton>(dlg, "HistorySearchBtn")->text(), MessageText(371));
            // Every control that takes focus has a name in the language, and
            // no button answers Return.
            for (QWidget* w : dlg.findChildren<QWidget*>()) {
                // Visibility is asked relative to the dialog, and controls that can't take focus
                // at the moment are left out, since a user can't land on them.
                if (!w->isVisibleTo(&dlg) || w->focusPolicy() == Qt::NoFocus || !w->isEnabled()) continue;
                if (w->parent() && qobject_cast<QTreeWidget*>(w->parentWidget())) continue;  // viewport parts
                if (qobject_cast<QHeaderView*>(w) || w->objectName().startsWith("qt_")) continue;
                QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
                ASSERT_NE(a, nullptr) << w->objectName().toStdString();
                EXPECT_FALSE(a->text(QAccessible::Name).trimmed().isEmpty()) << w->objectName().toStdString();
            }
            // In a QDialog an auto-default button can be pressed by Return from another control,
            // such as the serial edit, so both properties have to be off.
            for (QPushButton* b : dlg.findChildren<QPushButton*>()) {
                EXPECT_FALSE(b->isDefault() || b->autoDefault()) << b->objectName().toStdString();
            }
            // Tab goes from the search on to the list.
            Child<QLineEdit>(dlg, "HistorySerialEdit")->setFocus();
            QWidget* order = Child<QLineEdit>(dlg, "HistorySerialEdit");
            QStringList seen;
            // Qt's focus chain is a ring that also contains hidden and unfocusable widgets as well
            // as focus proxies. These are skipped until four real stops have been collected.
            while (seen.size() < 4) {
                order = order->nextInFocusChain();
                if (order->focusPolicy() == Qt::NoFocus || order->focusProxy() || !order->isVisibleTo(&dlg)) continue;
                // The tab widget's own bar takes the focus between search and list.
                seen << (order->objectName() == "qt_tabwidget_tabbar" ? QStringLiteral("tabs") : order->objectName());
            }
            EXPECT_EQ(seen.join(' ').toStdString(), "HistorySearchBtn tabs HistoryList HistoryDetails");
        });
    }
}

TEST_F(HistoryWindowWithDetectorTest, ExportWritesAConfigurationFileThatReadFileApplies)
{
    OpenWindow();
    find<QPushButton>("UserOptReadDeviceBtn")->click();
    ASSERT_TRUE(m_window->pagesFromDetector());
    const QString serial = HistoryPanel::LastReadSerial(*m_window);
    // A record of this detector as it was before its low alarm was changed.
    const SimState now = sim.state();
    PageImage was{SettingsPageFromWire(now.settingsWire), SensorPageFromWire(now.sensorWire)};
    // 20 tenths, so 2.0 above the present alarm. The value is kept apart to be compared with the
    // detector at the end.
    const std::uint16_t oldLowAlarm = std::uint16_t(was.Sensor.LowAlarm + 20);
    was.Sensor.LowAlarm = oldLowAlarm;
    HistoryRecord r = Read(serial, kStart);
    r.before = HistorySnapshot::Of(&now.info, &was.Settings, &was.Sensor);
    Seed({r});

    // The save needs an existing folder, and it differs from the working folder so that
    // remembering it can be observed.
    QDir().mkpath(path(QStringLiteral("configs")));
    const QString file = path(QStringLiteral("configs/kept.bin"));
    prompts.files.push_back(file);
    WithHistory([&](THistoryDlg& dlg) {
        Child<QPushButton>(dlg, "HistoryExportBtn")->click();
    });
    const auto saves = Asked("save");
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].caption, MessageText(396));
    EXPECT_TRUE(saves[0].text.startsWith(serial + "_")) << saves[0].text.toStdString();
    EXPECT_TRUE(saves[0].text.endsWith(".bin"));
    EXPECT_EQ(saves[0].filter, QStringLiteral("configuration file|*.bin"));
    // Canonical paths resolve symbolic links, so two spellings of the same temporary folder
    // compare equal.
    EXPECT_EQ(QFileInfo(GetFolder(QStringLiteral("Configure"))).canonicalFilePath(),
              QFileInfo(path(QStringLiteral("configs"))).canonicalFilePath());
    EXPECT_TRUE(Asked("message").empty());
    EXPECT_EQ(StatusBackground(), QColor(0, 255, 0));

    // Read File takes it from the folder just used and puts the old low
    // alarm back on the detector.
    prompts.files.push_back(file);
    find<QPushButton>("DevReadFileBtn")->click();
    const auto opens = Asked("open");
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(QFileInfo(opens[0].folder).canonicalFilePath(), QFileInfo(path(QStringLiteral("configs"))).canonicalFilePath());
    // Looks at the simulator's memory, not at the window, so the value must have made the whole
    // trip from record to file to detector.
    EXPECT_EQ(SensorPageFromWire(sim.state().sensorWire).LowAlarm, oldLowAlarm);
}

TEST_F(HistoryWindowWithDetectorTest, RestoreAsksWithTheChangesAndWritesBackOnlyWhenConfirmed)
{
    OpenWindow();
    find<QPushButton>("UserOptReadDeviceBtn")->click();
    ASSERT_TRUE(m_window->pagesFromDetector());
    const SimState start = sim.state();
    const PageImage detector{SettingsPageFromWire(start.settingsWire), SensorPageFromWire(start.sensorWire)};

    // One run of the restore: the answers are given in order, and their number is also the number
    // of questions expected.
    struct Case {
        const char* what;
        bool otherDetector;
        std::deque<Prompts::Answer> answers;
        bool written;
    };
    // A record of another detector brings a separate question first, and the list of changes
    // follows only after Yes. Declining it therefore ends with one box, accepting takes two, and a
    // record of the same detector takes one.
    const Case cases[] = {
        {"declined", false, {Prompts::Answer::No}, false},
        {"another detector, declined", true, {Prompts::Answer::No}, false},
        {"another detector, accepted", true, {Prompts::Answer::Yes, Prompts::Answer::Yes}, true},
        {"confirmed", false, {Prompts::Answer::Yes}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The detector as it was before: put back between the cases.
        sim.withState([&](SimState& st) {
            st.settingsWire = start.settingsWire;
            st.sensorWire = start.sensorWire;
        });
        // A record whose low alarm was 2.0 higher and whose user ID differed.
        PageImage was = detector;
        was.Sensor.LowAlarm = std::uint16_t(detector.Sensor.LowAlarm + 20);
        std::memcpy(was.Settings.UserId, "OLD-01", 6);
        if (c.otherDetector) std::memcpy(was.Settings.SerialNumber, "QX00000001", 10);
        HistoryRecord r = Read(QStringLiteral("QA1"), kStart);
        r.before = HistorySnapshot::Of(&start.info, &was.Settings, &was.Sensor);
        // Starts each case with a single record. Seed appends, so records of earlier cases, all
        // with the same time, would remain in the list.
        QFile::remove(path(QStringLiteral("LUMARO.DB")));
        Seed({r});
        prompts.asked.clear();
        prompts.answers = c.answers;

        WithHistory([&](THistoryDlg& dlg) {
            // The window opens filtered to the detector last read, while this record is filed
            // under QA1. Clearing the filter and searching again lists it and makes it the chosen
            // record.
            Child<QLineEdit>(dlg, "HistorySerialEdit")->clear();
            dlg.SearchBtnClick();
            auto* restore = Child<QPushButton>(dlg, "HistoryRestoreBtn");
            ASSERT_TRUE(restore->isEnabled());
            restore->click();
        });
        const auto boxes = Asked("message");
        ASSERT_EQ(boxes.size(), c.answers.size());
        for (const auto& b : boxes) {
            EXPECT_EQ(b.caption, MessageText(378));
            // No is the default button, so a stray Return can't start a write.
            EXPECT_EQ(b.buttons, Prompts::Buttons::YesNoDefaultNo);
        }
        if (c.otherDetector) {
            EXPECT_EQ(boxes.front().text, MessageText(399));
        }
        const QString& question = boxes.back().text;
        // Skipped just for the declined other detector: its single box is the identity question,
        // which lists no changes.
        if (!c.otherDetector || c.written) {
            EXPECT_TRUE(question.startsWith(MessageText(395))) << question.toStdString();
            EXPECT_TRUE(question.contains("LowAlarm")) << question.toStdString();
            EXPECT_TRUE(question.contains("UserId")) << question.toStdString();
        }
        const SimState after = sim.state();
        const PageImage now{SettingsPageFromWire(after.settingsWire), SensorPageFromWire(after.sensorWire)};
        if (c.written) {
            EXPECT_EQ(now.Sensor.LowAlarm, was.Sensor.LowAlarm);
            EXPECT_EQ(QByteArray(now.Settings.UserId, 6), QByteArray("OLD-01"));
            // The detector keeps its own identity.
            EXPECT_EQ(QByteArray(now.Settings.SerialNumber, 10), QByteArray(detector.Settings.SerialNumber, 10));
            // The window shows what the detector now holds.
            EXPECT_EQ(m_window->pageImage().Sensor.LowAlarm, was.Sensor.LowAlarm);
        } else {
            // Compares both complete pages, so a partial write after No would show as well.
            EXPECT_EQ(after.settingsWire, start.settingsWire);
            EXPECT_EQ(after.sensorWire, start.sensorWire);
        }
    }
}

TEST_F(HistoryWindowWithDetectorTest, ARestoreIsRecordedWithItsBackupAndListedAtOnce)
{
    OpenWindow();
    find<QPushButton>("UserOptReadDeviceBtn")->click();
    const SimState start = sim.state();
    PageImage was{SettingsPageFromWire(start.settingsWire), SensorPageFromWire(start.sensorWire)};
    was.Sensor.HighAlarm = std::uint16_t(was.Sensor.HighAlarm - 10);
    const QString serial = HistoryPanel::LastReadSerial(*m_window);
    HistoryRecord r = Read(serial, kStart);
    r.before = HistorySnapshot::Of(&start.info, &was.Settings, &was.Sensor);
    Seed({r});

    // Started after the first Read Device and after seeding, so neither adds a record; the three
    // rows expected below depend on this order.
    OperationRecording::Start({path(QStringLiteral("LUMARO.DB")), {}, 200, false}, false);
    prompts.answers = {Prompts::Answer::Yes};
    QStringList operations;
    WithHistory([&](THistoryDlg& dlg) {
        Child<QPushButton>(dlg, "HistoryRestoreBtn")->click();
        // Read while the dialog is still open, which is what shows that the list refreshes without
        // being reopened.
        operations = Column(dlg, 2);
    });
    // Stopped before the first assertion that could end the test, so recording doesn't carry on
    // into the next one.
    OperationRecording::Stop();
    // Newest first: the restore, the read that asked, the seeded record.
    ASSERT_EQ(operations.size(), 3);
    EXPECT_EQ(operations[0], MessageText(378));
    // The restore reads the detector before it asks, and that read is recorded as an operation of
    // its own.
    EXPECT_EQ(operations[1], MessageText(403));

    HistoryStore store(path(QStringLiteral("LUMARO.DB")));
    // Queried through a fresh store, so the checks below see what reached the file and not what
    // the dialog holds in memory.
    const auto records = store.list(serial, 0);
    ASSERT_FALSE(records.empty());
    const HistoryRecord& restore = records.front();
    EXPECT_EQ(restore.result, 0);
    // The backup is what the detector held before; the read-back what it holds now.
    EXPECT_EQ(restore.before.sensor, QByteArray(reinterpret_cast<const char*>(start.sensorWire.data()), 128));
    EXPECT_EQ(SensorPageFromWire(sim.state().sensorWire).HighAlarm, was.Sensor.HighAlarm);
    // The page is optional, so its presence is asserted before it is dereferenced.
    ASSERT_TRUE(restore.after.sensorPage().has_value());
    EXPECT_EQ(restore.after.sensorPage()->HighAlarm, was.Sensor.HighAlarm);
}

}  // namespace
