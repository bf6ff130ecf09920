// The gas reading logger's window against the simulated detector: a run
// shows the readings and writes the CSV rows, the chart moves past 100 s,
// Stop during a calibration, a CSV file that cannot be written, a port that
// cannot be opened, failures that end a run, and the opening from the main
// window in factory mode.
// The runs use the virtual clock: the logger's seconds pass only in its
// waits, so 100 seconds of readings take a moment.
#include <map>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QLineSeries>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QValueAxis>

#include "CalibrationRecord.h"
#include "GasLogs.h"
#include "HistoryCapture.h"
#include "SimDetector.h"
#include "WindowFixture.h"

namespace {

QString T(int n) { return MessageText(n); }

class WindowGasLogTest : public WindowWithDetector {
protected:
    std::unique_ptr<TGasLogDlg> dlg;
    std::vector<GasReading> readings;
    // Called after the window showed a reading; may press buttons.
    std::function<void(const GasReading&)> onReading;

    void SetUp() override
    {
        WindowWithDetector::SetUp();
        // A cylinder in date for each sensor type.
        for (const RSensorType& t : SensorTypes)
            StoreCylinderSettings(t.Name, {QStringLiteral("L-TEST"), QDate(2099, 12, 31)});
        // A sensor with one decimal, a battery with two and a temperature
        // with one, no flag set.
        sim.withState([](SimState& s) {
            s.channels[0] = SensorValue{125, 130, 0x01, 0};
            s.channels[2] = SensorValue{405, 0, 0x02, 0};
            s.channels[1] = SensorValue{215, 0, 0x01, 0};
            s.calibrationSeconds = 1000;
        });
        dlg = std::make_unique<TGasLogDlg>(m_window->runner(), prompts, TextLookup(MessageText), m_window.get());
        dlg->setClockFactory([] { return std::make_unique<VirtualLoggerClock>(); });
        dlg->PrepareLogger();
        dlg->show();
        // Connected when a run begins, after the window's own binding, so
        // that the window has shown each reading when this is called.
        QObject::connect(dlg.get(), &TGasLogDlg::runStarted, dlg.get(), [this] {
            QObject::connect(&m_window->runner(), &OperationRunner::sample, dlg.get(), [this](const QVariant& v) {
                if (!v.canConvert<GasReading>() || dlg->idle())
                    return;
                readings.push_back(v.value<GasReading>());
                if (onReading)
                    onReading(readings.back());
            });
        });
    }

    void TearDown() override
    {
        dlg.reset();
        WindowFixture::TearDown();
    }

    template <typename W = QWidget>
    W* child(const char* name)
    {
        W* w = dlg->findChild<W*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QString label(const char* name) { return child<QLabel>(name)->text(); }
    bool enabled(const char* name) { return child<QWidget>(name)->isEnabled(); }
    void press(const char* name) { child<QPushButton>(name)->click(); }

    // Presses Start and returns when the run has ended; Stop is pressed
    // after maxReadings readings at the latest.
    void Run(std::size_t maxReadings = 400)
    {
        auto stopAtLimit = onReading;
        onReading = [this, stopAtLimit, maxReadings](const GasReading& r) {
            if (stopAtLimit)
                stopAtLimit(r);
            if (readings.size() >= maxReadings && dlg->logging())
                press("StopBtn");
        };
        press("StartBtn");
        onReading = stopAtLimit;
    }

    void ExpectIdle()
    {
        EXPECT_TRUE(dlg->idle());
        EXPECT_TRUE(dlg->FormCloseQuery());
        EXPECT_TRUE(enabled("StartBtn"));
        for (const char* b : {"StopBtn", "CalBtn", "ZeroBtn", "SpanBtn", "CalAbortBtn"})
            EXPECT_FALSE(enabled(b)) << b;
    }

    std::vector<ScriptedPrompts::Asked> Boxes() const
    {
        std::vector<ScriptedPrompts::Asked> out;
        for (const auto& a : prompts.asked)
            if (a.kind == QLatin1String("message"))
                out.push_back(a);
        return out;
    }

    static QStringList Lines(const QString& file)
    {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QString all = QString::fromLatin1(f.readAll());
        if (all.endsWith(QStringLiteral("\r\n")))
            all.chop(2);
        return all.split(QStringLiteral("\r\n"));
    }
};

TEST_F(WindowGasLogTest, ARunShowsTheReadingsAndWritesTheCsvRows)
{
    QDir().mkpath(path("data"));
    const QString file = path("data/readings.csv");
    prompts.files.push_back(file);
    bool closeRefused = false;
    int sensorReadsAtUncheck = -1;
    onReading = [&](const GasReading&) {
        if (readings.size() == 2) {
            closeRefused = !dlg->close() && dlg->isVisible();
            // Battery reads stop from the next cycle on; the label keeps its value.
            child<QCheckBox>("SensorCheck2")->setChecked(false);
            sensorReadsAtUncheck = sim.counters().commands[0x20];
        }
        // The loop may run cycles ahead of the window: Stop once a whole
        // cycle began after the uncheck.
        if (readings.size() >= 5 && sim.counters().commands[0x20] > sensorReadsAtUncheck + 1 && dlg->logging())
            press("StopBtn");
    };
    Run();

    // The proposed name and the remembered folder.
    ASSERT_EQ(prompts.asked.front().kind, QStringLiteral("save"));
    EXPECT_EQ(prompts.asked.front().caption, T(419));
    EXPECT_TRUE(prompts.asked.front().text.startsWith(QStringLiteral("QS00012345_DAT_")));
    EXPECT_EQ(prompts.asked.front().filter, QStringLiteral("Data file|*.csv"));
    EXPECT_EQ(QDir(GetFolder(QStringLiteral("DATA"))), QDir(path("data")));
    EXPECT_TRUE(closeRefused) << "the window cannot be closed during a run";
    EXPECT_TRUE(Boxes().empty());

    EXPECT_EQ(label("SensorValueLabel1"), QStringLiteral("12.5"));
    EXPECT_EQ(label("SensorPeakLabel1"), QStringLiteral("130"));
    EXPECT_EQ(label("SensorValueLabel2"), QStringLiteral("4.05"));
    EXPECT_EQ(label("SensorValueLabel3"), QStringLiteral("21.5"));
    // The loop may run a cycle or two ahead of the window: the battery is
    // read in the first cycles only.
    const SimCounters counts = sim.counters();
    EXPECT_GE(counts.commands[0x22], 2);
    EXPECT_LT(counts.commands[0x22], counts.commands[0x20]);
    EXPECT_EQ(label("CalGasLabel"), FormatScaled(SensorPageFromWire(sim.state().sensorWire).SpanGas, 1));
    EXPECT_EQ(dlg->sensorSeries()->count(), int(readings.size()));

    const QStringList lines = Lines(file);
    const QStringList header = GasLogCsvHeader(SettingsPageFromWire(sim.state().settingsWire), MessageText);
    ASSERT_EQ(lines.size(), header.size() + int(readings.size()));
    EXPECT_EQ(lines.mid(0, header.size()), header);
    for (int i = header.size(); i < lines.size(); ++i) {
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d\\d\\d,"))
                        .match(lines[i])
                        .hasMatch())
            << lines[i].toStdString();
        EXPECT_EQ(lines[i].section(QLatin1Char(','), 1), QStringLiteral("12.5,130.0,,,,,,,,,4.05,0,21.5,0"));
    }
    ExpectIdle();
    EXPECT_TRUE(label("CalLabel").isEmpty());
    EXPECT_TRUE(dlg->close());
}

TEST_F(WindowGasLogTest, TheChartMovesOnPast100SecondsWithTheLast100SecondsOnly)
{
    struct Seen {
        double min, max;
        int points;
        double first, last;
    };
    std::map<int, Seen> seen;
    onReading = [&](const GasReading& r) {
        const QValueAxis* axis = dlg->bottomAxis();
        auto* series = dlg->sensorSeries();
        seen[int(std::lround(r.seconds))] = {axis->min(), axis->max(), series->count(), series->at(0).x(),
                                             series->at(series->count() - 1).x()};
    };
    Run(112);
    ASSERT_GE(seen.size(), 112u);
    EXPECT_DOUBLE_EQ(seen[0].max, 100.0);
    // Up to 100 s every point is added to the 0-100 axis.
    EXPECT_EQ(seen[100].min, 0.0);
    EXPECT_EQ(seen[100].max, 100.0);
    EXPECT_EQ(seen[100].points, 101);
    // The first point beyond it moves the axis to 10-110 and rebuilds the
    // series from the points of 10 s on; later points are added again.
    EXPECT_EQ(seen[101].min, 10.0);
    EXPECT_EQ(seen[101].max, 110.0);
    EXPECT_EQ(seen[101].points, 92);
    EXPECT_EQ(seen[101].first, 10.0);
    EXPECT_EQ(seen[101].last, 101.0);
    EXPECT_EQ(seen[110].points, 101);
    EXPECT_EQ(seen[111].min, 20.0);
    EXPECT_EQ(seen[111].max, 120.0);
    EXPECT_EQ(seen[111].points, 92);
    // The left axis holds the data.
    const QValueAxis* left = dlg->leftAxis();
    EXPECT_LE(left->min(), 12.5);
    EXPECT_GE(left->max(), 12.5);
}

TEST_F(WindowGasLogTest, StopDuringACalibrationEndsTheRunWithoutTheAbortStep)
{
    prompts.files.push_back(QString());  // display only
    bool sawProgress = false;
    onReading = [&](const GasReading&) {
        if (readings.size() == 1) {
            press("SpanBtn");
            return;
        }
        if (child<QCheckBox>("SensorHistoryCheck6")->isChecked() && !sawProgress) {
            sawProgress = true;
            EXPECT_FALSE(enabled("CalBtn"));
            EXPECT_FALSE(enabled("SpanBtn"));
            EXPECT_TRUE(enabled("CalAbortBtn"));
            EXPECT_EQ(label("CalLabel"), T(318) + QStringLiteral(" ... ") + T(44));
        }
        // Stop once the watch has seen the progress bit.
        if (label("CalLabel") == T(318) + QStringLiteral("...."))
            press("StopBtn");
    };
    Run(60);
    EXPECT_TRUE(sawProgress);
    const SimState s = sim.state();
    EXPECT_EQ(s.lastCalibrationStep, 0x41);
    EXPECT_TRUE(s.calibrationRunning) << "the detector is left to finish its calibration";
    EXPECT_EQ(sim.counters().commands[0x43], 0);
    EXPECT_LT(readings.size(), 60u);
    ExpectIdle();
    EXPECT_EQ(child<QProgressBar>("CalGuage")->value(), 0);
    EXPECT_TRUE(Boxes().empty());
}

// During a run the cylinder remembered for the sensor type is shown; a span
// or full calibration with one out of date is asked about first and, on No,
// sends nothing. The zero step takes no test gas and asks nothing.
TEST_F(WindowGasLogTest, CalibrationWithAnOutOfDateCylinderIsAskedAboutFirst)
{
    StoreCylinderSettings(QStringLiteral("H2S"), {QStringLiteral("OLD-1"), QDate(2001, 2, 3)});
    prompts.files.push_back(QString());
    EXPECT_FALSE(enabled("CylinderLotEdit"));  // no sensor type known before a run
    QString lotShown, expiryShown;
    int stepsAfterNo = -1;
    bool spanPressed = false;
    onReading = [&](const GasReading&) {
        if (readings.size() == 1) {
            lotShown = child<QLineEdit>("CylinderLotEdit")->text();
            expiryShown = child<QLineEdit>("CylinderExpiryEdit")->text();
            prompts.answers = {Prompts::Answer::No, Prompts::Answer::No};
            press("SpanBtn");
            press("CalBtn");
            press("ZeroBtn");
        } else if (!spanPressed) {
            // The loop may be readings ahead of the window, and a press it
            // has not taken yet is replaced by the next: Span waits until the
            // zero step has reached the detector.
            if (sim.counters().commands[0x40] == 0)
                return;
            spanPressed = true;
            stepsAfterNo = sim.counters().commands[0x41] + sim.counters().commands[0x42];
            // A new cylinder typed in is taken at once, and remembered.
            child<QLineEdit>("CylinderLotEdit")->setText(QStringLiteral("NEW-2"));
            child<QLineEdit>("CylinderExpiryEdit")->setText(QStringLiteral("2099-01-31"));
            press("SpanBtn");
        } else if (sim.state().lastCalibrationStep == 0x41) {
            press("StopBtn");
        }
    };
    Run();
    EXPECT_EQ(lotShown, "OLD-1");
    EXPECT_EQ(expiryShown, "2001-02-03");
    EXPECT_EQ(stepsAfterNo, 0);
    EXPECT_EQ(sim.counters().commands[0x40], 1);
    EXPECT_EQ(sim.counters().commands[0x41], 1);
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);  // Span and Calibration asked, Zero and the new cylinder not
    for (const auto& b : boxes) {
        EXPECT_EQ(b.buttons, Prompts::Buttons::YesNoDefaultNo);
        EXPECT_TRUE(b.text.contains("2001-02-03")) << b.text.toStdString();
    }
    EXPECT_EQ(dlg->cylinder(), (TestGasCylinder{250, QStringLiteral("NEW-2"), QDate(2099, 1, 31)}));
    EXPECT_EQ(LoadCylinderSettings(QStringLiteral("H2S")).lot, "NEW-2");
    ExpectIdle();
    EXPECT_FALSE(enabled("CylinderLotEdit"));
}

TEST_F(WindowGasLogTest, APassedFullCalibrationIsBlueWithTheNewValues)
{
    // The detector's calibration takes a second of real time: the logger's
    // clock runs four times faster, so that its readings come every 0.25 s.
    sim.withState([](SimState& s) {
        s.calibrationSeconds = 1;
        s.calibrationWillPass = true;
    });
    dlg->setClockFactory([] { return std::make_unique<SystemLoggerClock>(4.0); });
    prompts.files.push_back(QString());
    HistoryCapture history;
    const SensorPage before = SensorPageFromWire(sim.state().sensorWire);
    const QString passed = T(24) + QStringLiteral(" ... ") + T(35);
    bool buttonsBack = false;
    QColor tone;
    std::size_t passedAt = 0;
    onReading = [&](const GasReading&) {
        if (readings.size() == 1)
            press("CalBtn");
        if (label("CalLabel") == passed && passedAt == 0) {
            passedAt = readings.size();
            tone = child<QLabel>("CalLabel")->palette().color(QPalette::WindowText);
        }
        // The step buttons come back with the next pass of the loop.
        if (passedAt != 0 && readings.size() == passedAt + 2) {
            buttonsBack = enabled("CalBtn") && enabled("ZeroBtn") && enabled("SpanBtn");
            press("StopBtn");
        }
    };
    Run(200);
    EXPECT_TRUE(buttonsBack);
    EXPECT_EQ(tone, QColor(0, 0, 255));
    const SensorPage page = SensorPageFromWire(sim.state().sensorWire);
    EXPECT_EQ(sim.state().lastCalibrationStep, 0x42);
    EXPECT_EQ(label("CalZeroLabel"), QString::number(page.ZeroCount));
    EXPECT_EQ(label("CalSpanLabel"), QString::number(page.SpanCount));
    EXPECT_EQ(label("CalGasLabel"), FormatScaled(page.SpanGas, 1));
    EXPECT_LT(readings.size(), 200u);
    // The calibration is recorded with the counts before and after it.
    const std::vector<HistoryRecord> records = history.records(QStringLiteral("Calibration"));
    ASSERT_EQ(records.size(), 1u);
    const std::optional<CalibrationDetails> d = CalibrationOf(records.front());
    ASSERT_TRUE(d && d->before && d->after);
    EXPECT_TRUE(d->passed);
    EXPECT_EQ(d->kind, "full");
    EXPECT_EQ(d->before->spanCount, before.SpanCount);
    EXPECT_EQ(d->after->spanCount, page.SpanCount);
    EXPECT_EQ(d->after->zeroCount, page.ZeroCount);
    ASSERT_TRUE(d->cylinder);
    EXPECT_EQ(d->cylinder->concentration, page.SpanGas);
    EXPECT_FALSE(child<QLabel>("NearMinimumLabel")->isVisibleTo(dlg.get()));
}

TEST_F(WindowGasLogTest, ACsvFileThatCannotBeWrittenIsShownOnceAndTheRunGoesOn)
{
    struct Case {
        const char* name;
        const char* file;
        bool breakAfterHeader;  // the file becomes a folder after the first reading
    };
    const Case cases[] = {
        {"cannot be created", "missing/readings.csv", false},
        {"cannot be written", "readings.csv", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        readings.clear();
        const QString file = path(QString::fromLatin1(c.file));
        prompts.files.push_back(file);
        onReading = [&](const GasReading&) {
            if (c.breakAfterHeader && readings.size() == 1) {
                ASSERT_TRUE(QFile::remove(file));
                ASSERT_TRUE(QDir().mkpath(file));
            }
        };
        Run(6);
        auto* report = child<QLabel>("CsvErrorLabel");
        EXPECT_FALSE(report->isHidden());
        EXPECT_TRUE(report->text().contains(file)) << report->text().toStdString();
        EXPECT_EQ(report->text().count(file), 1) << "reported once";
        EXPECT_GE(readings.size(), 6u) << "the readings go on";
        EXPECT_EQ(label("SensorValueLabel1"), QStringLiteral("12.5"));
        EXPECT_TRUE(Boxes().empty());
        ExpectIdle();
        onReading = nullptr;
    }
    // The next run starts without the old report.
    prompts.files.push_back(QString());
    readings.clear();
    Run(1);
    EXPECT_TRUE(child<QLabel>("CsvErrorLabel")->isHidden());
}

TEST_F(WindowGasLogTest, APortThatCannotBeOpenedReturnsToIdleWithTheError)
{
    const QString missing = path("no-such-tty");
    UseOnlyPort(missing);
    press("StartBtn");
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, T(489));
    EXPECT_EQ(boxes[0].icon, Prompts::Icon::Error);
    EXPECT_TRUE(boxes[0].text.startsWith(T(487) + QStringLiteral("\r") + T(488)));
    EXPECT_TRUE(boxes[0].text.contains(missing)) << boxes[0].text.toStdString();
    EXPECT_TRUE(readings.empty());
    ExpectIdle();

    // It can be started again once the port is there.
    UseOnlyPort(sim.slavePath());
    prompts.files.push_back(QString());
    Run(2);
    EXPECT_GE(readings.size(), 2u);
    EXPECT_EQ(Boxes().size(), 1u);
    ExpectIdle();
}

// Answers the save dialog, then runs a hook before the run begins.
class SaveHookPrompts : public ScriptedPrompts {
public:
    std::function<void()> afterSave;
    QString saveFile(const QString& title, const QString& folder, const QString& proposedName, const QString& filter,
                     const QString& defaultSuffix) override
    {
        const QString answer = ScriptedPrompts::saveFile(title, folder, proposedName, filter, defaultSuffix);
        if (afterSave)
            afterSave();
        return answer;
    }
};

TEST_F(WindowGasLogTest, AFailureThatEndsTheRunIsShownInOneBox)
{
    struct Case {
        const char* name;
        std::function<void()> breakLink;  // between the start reads and the run
        QString device;                   // named in the box; empty for none
    };
    const QString gone = path("gone-tty");
    const Case cases[] = {
        {"no bridge left", [] { ClearExtraBridgePorts(); }, QString()},
        {"port cannot be opened", [gone] { UseOnlyPort(gone); }, gone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseOnlyPort(sim.slavePath());
        SaveHookPrompts hooked;
        hooked.afterSave = c.breakLink;
        dlg = std::make_unique<TGasLogDlg>(m_window->runner(), hooked, TextLookup(MessageText), m_window.get());
        dlg->setClockFactory([] { return std::make_unique<VirtualLoggerClock>(); });
        dlg->PrepareLogger();
        dlg->show();
        press("StartBtn");
        ASSERT_EQ(hooked.asked.size(), 2u);
        const ScriptedPrompts::Asked& box = hooked.asked[1];
        EXPECT_EQ(box.caption, T(457));
        EXPECT_EQ(box.icon, Prompts::Icon::Error);
        EXPECT_TRUE(box.text.startsWith(T(457) + QStringLiteral("\r") + T(464) + QStringLiteral("\r") + T(490)));
        if (!c.device.isEmpty()) {
            EXPECT_TRUE(box.text.contains(c.device)) << box.text.toStdString();
        }
        ExpectIdle();
    }
}

TEST_F(WindowGasLogTest, FactoryModeOpensTheLoggerFromTheFunctionMenuUnlessTheLinkIsBusy)
{
    dlg.reset();
    m_window->setHibernateConfirmed(true);
    m_window->EnterFactoryMode();
    QString caption;
    QTimer::singleShot(0, m_window.get(), [&] {
        auto* opened = qobject_cast<TGasLogDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(opened, nullptr);
        caption = opened->windowTitle();
        EXPECT_TRUE(opened->findChild<QPushButton*>(QStringLiteral("StartBtn"))->isEnabled());
        opened->close();
    });
    m_window->findChild<QAction*>(QStringLiteral("MainMenuGasReadingMenu"))->trigger();
    EXPECT_EQ(caption, T(270));
    EXPECT_FALSE(m_window->hibernateConfirmed());
    EXPECT_EQ(m_window->findChildren<TGasLogDlg*>().size(), 0) << "freed when closed";

    // While another operation holds the link the logger does not open.
    bool opened = false;
    m_window->runner().run([&](TComSGD&) {
        OperationRunner::onWindowThread([&] {
            QTimer::singleShot(0, m_window.get(), [&] {
                if (auto* d = qobject_cast<TGasLogDlg*>(QApplication::activeModalWidget())) {
                    opened = true;
                    d->close();
                }
            });
            m_window->findChild<QAction*>(QStringLiteral("MainMenuGasReadingMenu"))->trigger();
        });
        return LinkResult(0);
    });
    EXPECT_FALSE(opened);
    EXPECT_TRUE(text("StatusLabel").endsWith(QStringLiteral("[busy]"))) << text("StatusLabel").toStdString();
}

}  // namespace
