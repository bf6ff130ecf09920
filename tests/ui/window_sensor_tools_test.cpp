// The sensor calibration dialog and the span gas change, opened from the main
// window and driven through their own widgets against the simulated detector
// over a pseudo-terminal, with the settings file in the test's folder.
#include <atomic>
#include <thread>

#include <QAction>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include "CalibrationRecord.h"
#include "ChangeGass.h"
#include "DeviceUtils.h"
#include "CliArgs.h"
#include "CliRun.h"
#include "HistoryCapture.h"
#include "PdfText.h"
#include "ProfileFile.h"
#include "SensorCals.h"
#include "SensorToolsPanel.h"
#include "SimDetector.h"
#include "ToolDialogs.h"
#include "WindowFixture.h"

namespace {

using namespace std::chrono_literals;

QString T(int n) { return MessageText(n); }

// The controls of a dialog, by their names.
struct Controls {
    QWidget& dlg;
    template <typename W>
    W* get(const char* name) const
    {
        W* w = dlg.findChild<W*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QPushButton* button(const char* name) const { return get<QPushButton>(name); }
    QLabel* label(const char* name) const { return get<QLabel>(name); }
    QDoubleSpinBox* spin() const { return get<QDoubleSpinBox>("SpanGasSpin"); }
};

// Polls far apart enough to be real, close enough for a quick test.
SensorCalTimings QuickTimings()
{
    SensorCalTimings t;
    t.firstPoll = t.pollAfterRead = t.pollAfterFailure = 100ms;
    t.gasPollAfterRead = 100ms;
    t.gasWait = 1000ms;
    return t;
}

class WindowSensorToolsTest : public WindowWithDetector {
protected:
    void SetUp() override
    {
        WindowWithDetector::SetUp();
        m_window->sensorToolsPanel().setCalibrationTimings(QuickTimings());
        // A cylinder in date for each sensor type.
        for (const RSensorType& t : SensorTypes)
            StoreCylinderSettings(t.Name, {QStringLiteral("L-TEST"), QDate(2099, 12, 31)});
    }

    SensorPage DetectorPage() const { return SensorPageFromWire(sim.state().sensorWire); }
    void EditDetectorPage(const std::function<void(SensorPage&)>& edit)
    {
        sim.withState([&](SimState& s) {
            SensorPage p = SensorPageFromWire(s.sensorWire);
            edit(p);
            s.sensorWire = EncodeSensorPage(p);
        });
    }
    QString SensorCalKey(const QString& name) const
    {
        ProfileFile f(SettingsFilePath());
        f.load();
        return f.contains(QStringLiteral("SENSORCAL"), name) ? f.value(QStringLiteral("SENSORCAL"), name) : QString();
    }

    template <typename Dlg>
    void WithDialog(void (SensorToolsPanel::*opened)(Dlg*), const std::function<void()>& open,
                    const std::function<void(Dlg&)>& drive)
    {
        WithToolDialog(m_window->sensorToolsPanel(), opened, open, drive);
    }
    void WithSensorCal(const std::function<void(TSensorCalDlg&)>& drive)
    {
        WithDialog<TSensorCalDlg>(&SensorToolsPanel::sensorCalOpened,
                                  [this] { find<QPushButton>("UserOptCalBtn")->click(); }, drive);
    }
    // The menu item of factory mode.
    void WithChangeGas(const std::function<void(TChangeGasDlg&)>& drive)
    {
        WithDialog<TChangeGasDlg>(&SensorToolsPanel::changeGasOpened,
                                  [this] { find<QAction>("MainMenuChangeSpangasMenu")->trigger(); }, drive);
    }

    static QColor Background(QWidget* w) { return w->palette().color(QPalette::Window); }
};

TEST_F(WindowSensorToolsTest, ACloseRequestDuringTheReadClosesTheWindowAndOpensNoDialog)
{
    // A detector that takes a while to wake: the close request comes while
    // Sensor Calibration reads it, and the read then succeeds.
    SimDetector::Options slow = UnpacedSim();
    slow.wakeDelayMs = 1500;
    SimDetector late(slow);
    UseOnlyPort(late.slavePath());
    bool opened = false;
    const auto c = QObject::connect(&m_window->sensorToolsPanel(), &SensorToolsPanel::sensorCalOpened,
                                    [&](TSensorCalDlg* dlg) {
                                        opened = true;
                                        QTimer::singleShot(0, dlg, &QWidget::close);
                                    });
    bool closeRefused = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (late.counters().wakeFrames > 0) {
            poll.stop();
            closeRefused = !m_window->close();
        }
    });
    poll.start(5);
    find<QPushButton>("UserOptCalBtn")->click();
    QObject::disconnect(c);

    EXPECT_TRUE(closeRefused);  // held until the read has ended
    EXPECT_GT(late.counters().signOffs, 0);
    EXPECT_FALSE(opened);
    EXPECT_TRUE(prompts.asked.empty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m_window->isVisible(); }, 5000));
}

TEST_F(WindowSensorToolsTest, OpeningCreatesTheSensorCalKeyWithTheDetectorsSpanGas)
{
    ASSERT_TRUE(SensorCalKey("H2S").isEmpty());
    WithSensorCal([&](TSensorCalDlg& dlg) {
        const Controls f{dlg};
        EXPECT_EQ(dlg.windowTitle(), T(24) + " (H2S)");
        EXPECT_DOUBLE_EQ(f.spin()->value(), 25.0);
        EXPECT_DOUBLE_EQ(f.spin()->maximum(), 100.0);  // MaxReading 1000 tenths
        EXPECT_EQ(f.label("SpanGasLabel")->text(), "H2S");
        EXPECT_EQ(f.label("CalUnitLabel")->text(), "ppm");
        EXPECT_EQ(f.button("CalBtn")->text(), T(24));
        EXPECT_FALSE(f.button("CalAbortBtn")->isEnabled());
        EXPECT_FALSE(f.get<QProgressBar>("CalGuage")->isVisible());
    });
    EXPECT_EQ(SensorCalKey("H2S"), "250");

    // The key wins over the detector on the next opening.
    WriteProfileInt(SettingsFilePath(), "SENSORCAL", "H2S", 505);
    WithSensorCal([&](TSensorCalDlg& dlg) { EXPECT_DOUBLE_EQ(Controls{dlg}.spin()->value(), 50.5); });
}

TEST_F(WindowSensorToolsTest, CalibrationToOkAndToNg)
{
    for (const bool pass : {true, false}) {
        SCOPED_TRACE(pass);
        sim.withState([&](SimState& s) {
            s.calibrationSeconds = 1;
            s.calibrationWillPass = pass;
        });
        const SensorPage before = DetectorPage();
        const int startSteps = sim.counters().commands[0x42];
        WithSensorCal([&](TSensorCalDlg& dlg) {
            const Controls f{dlg};
            f.spin()->setValue(50.0);
            f.button("CalBtn")->click();  // returns when the calibration has ended
            EXPECT_EQ(dlg.calState(), CalState::Idle);
            EXPECT_EQ(f.label("CalResLabel")->text(), pass ? "OK" : "NG");
            EXPECT_EQ(Background(f.label("CalResLabel")), pass ? QColor(0, 255, 0) : QColor(Qt::red));
            EXPECT_EQ(f.label("CalLabel")->text(), T(317) + " ... " + T(35));
            EXPECT_EQ(f.label("CalLabel2")->text(), T(24) + " ... " + T(pass ? 35 : 36));
            EXPECT_EQ(f.label("CalLabel2")->palette().color(QPalette::WindowText), pass ? QColor(Qt::blue) : QColor(Qt::red));
            // The gas left the sensor when the calibration ended.
            EXPECT_EQ(f.label("CalLabel1")->text(), T(339) + " (H2S)... " + T(35));
            EXPECT_TRUE(f.button("CalBtn")->isEnabled());
            EXPECT_FALSE(f.button("CalAbortBtn")->isEnabled());
            EXPECT_EQ(f.get<QProgressBar>("CalGuage")->maximum(), 180);
        });
        EXPECT_EQ(sim.counters().commands[0x42], startSteps + 1);
        EXPECT_EQ(sim.counters().commands[0x43], 0);
        EXPECT_EQ(SensorCalKey("H2S"), "500");
        EXPECT_EQ(DetectorPage().SpanGas, 500);  // written before the start
        EXPECT_EQ(DetectorPage().LastCalStamp != before.LastCalStamp, pass);
        EXPECT_TRUE(prompts.asked.empty());
    }
}

// Cancel and Close while the detector calibrates: the abort step once; Cancel
// shows NG and keeps the dialog, Close closes it without a result. The
// window's close box is refused meanwhile.
TEST_F(WindowSensorToolsTest, CancelAndCloseDuringACalibration)
{
    sim.withState([](SimState& s) { s.calibrationSeconds = 100; });
    for (const char* button : {"CalAbortBtn", "CloseBtn"}) {
        SCOPED_TRACE(button);
        const bool close = QByteArray(button) == "CloseBtn";
        const int aborts = sim.counters().commands[0x43];
        bool closeBoxRefused = false;
        WithSensorCal([&](TSensorCalDlg& dlg) {
            const Controls f{dlg};
            // Once the start step was taken, Close is enabled again.
            const auto c = QObject::connect(&m_window->runner(), &OperationRunner::sample, &dlg, [&](const QVariant& v) {
                if (!v.value<SensorCalView>().watching || dlg.calState() != CalState::Watching ||
                    !f.button("CloseBtn")->isEnabled())
                    return;
                dlg.close();
                closeBoxRefused = dlg.isVisible();
                f.button(button)->click();
            });
            f.button("CalBtn")->click();
            QObject::disconnect(c);
            EXPECT_EQ(dlg.isVisible(), !close);
            EXPECT_EQ(f.label("CalResLabel")->text(), close ? "" : "NG");
            if (!close) {
                EXPECT_EQ(f.label("CalLabel2")->text(), T(24) + " ... " + T(483));
            }
            EXPECT_EQ(dlg.calState(), CalState::Idle);
        });
        EXPECT_TRUE(closeBoxRefused);
        EXPECT_EQ(sim.counters().commands[0x43], aborts + 1);
        EXPECT_FALSE(sim.state().calibrationRunning);
    }
}

TEST_F(WindowSensorToolsTest, O2SpanGasOfAmbientAirBecomes18)
{
    struct Case {
        double entered;
        double used;
    };
    EditDetectorPage([](SensorPage& p) {
        p.SensorCode = kO2SensorCode;
        p.SpanGas = 209;
        p.MaxReading = 300;
    });
    // The detector refuses the start: nothing is watched, the span gas is
    // stored and written all the same.
    SimFaults refuse;
    refuse.errorCommands = {0x42};
    sim.setFaults(refuse);
    for (const Case c : {Case{20.9, 18.0}, Case{19.0, 19.0}, Case{23.5, 23.5}, Case{19.1, 18.0}}) {
        SCOPED_TRACE(c.entered);
        WithSensorCal([&](TSensorCalDlg& dlg) {
            Controls{dlg}.spin()->setValue(c.entered);
            Controls{dlg}.button("CalBtn")->click();
            EXPECT_DOUBLE_EQ(Controls{dlg}.spin()->value(), c.used);
            EXPECT_EQ(Controls{dlg}.label("CalResLabel")->text(), "NG");
        });
        EXPECT_EQ(SensorCalKey("O2"), QString::number(int(std::lround(c.used * 10))));
        EXPECT_EQ(DetectorPage().SpanGas, std::lround(c.used * 10));
    }
}

TEST_F(WindowSensorToolsTest, DetectorWithAnotherSensorIsNotCalibrated)
{
    WithSensorCal([&](TSensorCalDlg& dlg) {
        EditDetectorPage([](SensorPage& p) { p.SensorCode = 8; });  // swapped meanwhile
        Controls{dlg}.spin()->setValue(40.0);
        Controls{dlg}.button("CalBtn")->click();
        EXPECT_TRUE(Controls{dlg}.label("CalResLabel")->text().isEmpty());
    });
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].caption, T(403));
    EXPECT_EQ(prompts.asked[0].text, T(496));
    EXPECT_EQ(sim.counters().commands[0x42], 0);
    EXPECT_EQ(SensorCalKey("H2S"), "400");  // stored before the detector was reached
    EXPECT_EQ(DetectorPage().SpanGas, 250);
}

// While another operation has the link, neither tool opens: the click is
// refused with a note on the status line, as for every device button.
TEST_F(WindowSensorToolsTest, ToolsRefuseToOpenWhileAnotherOperationRuns)
{
    m_window->EnterFactoryMode();
    int opened = 0;
    QObject::connect(&m_window->sensorToolsPanel(), &SensorToolsPanel::sensorCalOpened, [&] { ++opened; });
    QObject::connect(&m_window->sensorToolsPanel(), &SensorToolsPanel::changeGasOpened, [&] { ++opened; });
    std::atomic<bool> release{false};
    QString statusDuring;
    QTimer::singleShot(0, [&] {
        find<QPushButton>("UserOptCalBtn")->click();
        find<QAction>("MainMenuChangeSpangasMenu")->trigger();
        statusDuring = text("StatusLabel");
        release = true;
    });
    m_window->runner().run([&](TComSGD&) {
        while (!release)
            std::this_thread::sleep_for(5ms);
        return LinkResult(0);
    });
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(statusDuring.endsWith("[busy]")) << statusDuring.toStdString();
    EXPECT_EQ(sim.counters().wakeFrames, 0);
}

// The cylinder is taken with the span gas and remembered for the sensor type;
// one that has expired, or whose expiry date is not known, is asked about
// (No by default) before the detector is reached at all.
TEST_F(WindowSensorToolsTest, TheCylinderIsRememberedAndAnOutOfDateOneIsAskedAboutFirst)
{
    sim.withState([](SimState& s) { s.calibrationSeconds = 1; });
    const QString yesterday = QDate::currentDate().addDays(-1).toString(Qt::ISODate);
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    struct Case {
        QString expiry;
        Prompts::Answer answer;  // to the question, when one is asked
        bool asked;
        bool calibrated;
    };
    const Case cases[] = {
        {yesterday, Prompts::Answer::No, true, false},
        {QString(), Prompts::Answer::No, true, false},
        {QStringLiteral("2026-02-30"), Prompts::Answer::No, true, false},  // no such day: unknown
        {yesterday, Prompts::Answer::Yes, true, true},
        {today, Prompts::Answer::No, false, true},  // good through its expiry date
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expiry.toStdString() + (c.answer == Prompts::Answer::Yes ? " yes" : " no"));
        prompts.asked.clear();
        prompts.answers = {c.answer};
        const int starts = sim.counters().commands[0x42];
        int framesAtQuestion = -1;
        prompts.onMessage = [&] { framesAtQuestion = sim.counters().framesReceived; };
        int framesAtStart = 0;
        WithSensorCal([&](TSensorCalDlg& dlg) {
            const Controls f{dlg};
            f.get<QLineEdit>("CylinderLotEdit")->setText(QStringLiteral(" LOT-7 "));
            f.get<QLineEdit>("CylinderExpiryEdit")->setText(c.expiry);
            framesAtStart = sim.counters().framesReceived;
            f.button("CalBtn")->click();
            EXPECT_EQ(f.label("CalResLabel")->text(), c.calibrated ? "OK" : "");
        });
        prompts.onMessage = nullptr;
        EXPECT_EQ(sim.counters().commands[0x42], starts + (c.calibrated ? 1 : 0));
        const auto boxes = Asked("message");
        ASSERT_EQ(boxes.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(boxes[0].caption, T(24));
            EXPECT_EQ(boxes[0].buttons, Prompts::Buttons::YesNoDefaultNo);
            EXPECT_EQ(boxes[0].icon, Prompts::Icon::Warning);
            EXPECT_TRUE(boxes[0].text.startsWith(T(c.expiry == yesterday ? 428 : 429))) << boxes[0].text.toStdString();
            EXPECT_TRUE(boxes[0].text.endsWith(T(430)));
            EXPECT_EQ(framesAtQuestion, framesAtStart);  // nothing sent before the answer
        }
        // Remembered as entered, whatever the answer, and shown on the next opening.
        ProfileFile ini(SettingsFilePath());
        ini.load();
        EXPECT_EQ(ini.value("SENSORCAL", "H2S.Lot"), "LOT-7");
        EXPECT_EQ(ini.value("SENSORCAL", "H2S.Expiry"), ParseCylinderExpiry(c.expiry).isValid() ? c.expiry : "");
    }
    WithSensorCal([&](TSensorCalDlg& dlg) {
        EXPECT_EQ(Controls{dlg}.get<QLineEdit>("CylinderLotEdit")->text(), "LOT-7");
        EXPECT_EQ(Controls{dlg}.get<QLineEdit>("CylinderExpiryEdit")->text(), today);
        EXPECT_EQ(dlg.cylinder(), (TestGasCylinder{250, QStringLiteral("LOT-7"), QDate::currentDate()}));
    });
}

// Every calibration of the dialog is recorded with the detector as found
// and as read after it, the cylinder entered and the technician; its
// certificate, saved through the dialog, holds every field. A sensor within
// 10 % of its minimum is named after the calibration.
TEST_F(WindowSensorToolsTest, ACalibrationIsRecordedAndItsCertificateSaved)
{
    if (!HavePdfTools())
        GTEST_SKIP() << "poppler-utils is not installed (scripts/install-deps.sh installs it)";
    {
        ProfileFile ini(SettingsFilePath());
        ini.load();
        ini.setValue("CERTIFICATE", "Shop", "Nordgas Service GmbH");
        ini.setValue("CERTIFICATE", "Address", "Hafenstrasse 12|20457 Hamburg");
        ini.setValue("CERTIFICATE", "Technician", "J. Brandt");
        ASSERT_TRUE(ini.save());
    }
    HistoryCapture history;
    struct Case {
        bool pass;
        int minSpanCount;  // the detector's; the span count is about 5400
        bool nearMinimum;
    };
    const Case cases[] = {{true, 5300, true}, {false, 1822, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pass);
        sim.withState([&](SimState& s) {
            s.calibrationSeconds = 1;
            s.calibrationWillPass = c.pass;
        });
        EditDetectorPage([&](SensorPage& p) { p.MinSpanCount = std::uint16_t(c.minSpanCount); });
        const SensorPage before = DetectorPage();
        const QString pdf = path(c.pass ? "passed.pdf" : "failed.pdf");
        prompts.files = {pdf};
        WithSensorCal([&](TSensorCalDlg& dlg) {
            const Controls f{dlg};
            EXPECT_FALSE(f.button("CertificateBtn")->isEnabled());
            f.get<QLineEdit>("CylinderLotEdit")->setText(QStringLiteral("LOT-88A17"));
            f.get<QLineEdit>("CylinderExpiryEdit")->setText(QStringLiteral("2099-01-31"));
            f.button("CalBtn")->click();
            EXPECT_EQ(f.label("NearMinimumLabel")->isVisibleTo(&dlg), c.nearMinimum);
            EXPECT_EQ(f.label("NearMinimumLabel")->text(), c.nearMinimum ? T(560) : QString());
            ASSERT_TRUE(f.button("CertificateBtn")->isEnabled());
            EXPECT_EQ(f.button("CertificateBtn")->text(), T(434));
            EXPECT_EQ(dlg.CertificateBtnClick(), pdf);
        });
        const SensorPage after = DetectorPage();
        const std::vector<HistoryRecord> records = history.records(QStringLiteral("Calibration"));
        ASSERT_FALSE(records.empty());
        const HistoryRecord& r = records.front();
        EXPECT_EQ(r.detector.serialNumber, DetectorFieldText(sim.state().info.SerialNumber, 10));
        const std::optional<CalibrationDetails> d = CalibrationOf(r);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->passed, c.pass);
        EXPECT_EQ(d->outcome, c.pass ? "passed" : "failed");
        EXPECT_EQ(d->kind, "full");
        EXPECT_EQ(d->technician, "J. Brandt");
        EXPECT_EQ(d->cylinder, (TestGasCylinder{250, QStringLiteral("LOT-88A17"), QDate(2099, 1, 31)}));
        ASSERT_TRUE(d->before && d->after);
        EXPECT_EQ(d->before->spanCount, before.SpanCount);
        EXPECT_EQ(d->after->spanCount, after.SpanCount);
        EXPECT_EQ(d->after->zeroCount, after.ZeroCount);
        EXPECT_EQ(d->after->minSpanCount, c.minSpanCount);
        EXPECT_LT(r.started, r.time);

        // The certificate's number is the record's; every field is on the page.
        const QString text = PdfText(pdf);
        ExpectWords(text, {"Nordgas Service GmbH", "Hafenstrasse 12", "20457 Hamburg",
                           T(570) + " " + r.certificate, "Serial Number " + r.detector.serialNumber,
                           "Model QOR (1)", "Firmware Version " + FormatFirmwareVersion(sim.state().info.FirmwareVersion),
                           "Sensor Type H2S", "User ID TECH01",
                           "Date and time " + r.time.toLocalTime().toString("yyyy-MM-dd HH:mm"),
                           "Concentration 25.0 ppm", "Lot number LOT-88A17", "Expiry date 2099-01-31",
                           QStringLiteral("Span %1 %2").arg(before.SpanCount).arg(after.SpanCount),
                           QStringLiteral("Zero %1 %2").arg(before.ZeroCount).arg(after.ZeroCount),
                           QStringLiteral("Min. Span %1 %1").arg(c.minSpanCount),
                           c.pass ? "Result Passed" : "Result Failed",
                           "Next calibration due " + d->nextDue.toString(Qt::ISODate), "Technician J. Brandt",
                           "Signature"});
        EXPECT_TRUE(d->nextDue.isValid());
    }
    // The folder chosen is offered the next time.
    const auto saves = Asked("save");
    ASSERT_EQ(saves.size(), 2u);
    EXPECT_EQ(QDir(saves[1].folder).absolutePath(), QFileInfo(path("x")).absolutePath());
    EXPECT_TRUE(saves[0].text.endsWith(".pdf"));
    EXPECT_EQ(saves[0].caption, T(435));
}

// The keys of a record's values, those of nested objects as "Outer.Inner".
QStringList ValueKeys(const QJsonObject& o, const QString& prefix = {})
{
    QStringList keys;
    for (auto it = o.begin(); it != o.end(); ++it) {
        keys << prefix + it.key();
        if (it.value().isObject())
            keys << ValueKeys(it.value().toObject(), prefix + it.key() + QLatin1Char('.'));
    }
    keys.sort();
    return keys;
}

// The dialog and lumaro-cli calibrate make the same record of a calibration:
// the same fields, and the command line's values before are the window's
// after.
TEST_F(WindowSensorToolsTest, TheWindowAndTheCommandLineRecordTheSameFields)
{
    sim.withState([](SimState& s) {
        s.calibrationSeconds = 1;
        s.calibrationWillPass = true;
    });
    HistoryCapture history;
    WithSensorCal([&](TSensorCalDlg& dlg) {
        Controls{dlg}.get<QLineEdit>("CylinderExpiryEdit")->setText(QStringLiteral("2099-01-31"));
        Controls{dlg}.button("CalBtn")->click();
    });
    {
        const CliArgs args = ParseCliArgs({"--port", sim.slavePath(), "calibrate", "--expiry", "2099-01-31"});
        QString out, err;
        QTextStream os(&out), es(&err);
        EXPECT_EQ(RunCli(args, os, es), 0) << err.toStdString();
    }
    const std::vector<HistoryRecord> records = history.records(QStringLiteral("Calibration"));
    ASSERT_EQ(records.size(), 2u);
    const HistoryRecord& cli = records[0];
    const HistoryRecord& window = records[1];
    EXPECT_EQ(ValueKeys(cli.values), ValueKeys(window.values));
    EXPECT_EQ(cli.detector, window.detector);
    EXPECT_EQ(cli.before.identity.isEmpty(), window.before.identity.isEmpty());
    EXPECT_EQ(cli.before.settings, window.before.settings);
    EXPECT_FALSE(cli.after.sensor.isEmpty());
    EXPECT_FALSE(window.after.sensor.isEmpty());
    EXPECT_EQ(cli.before.sensor.mid(60, 6), window.after.sensor.mid(60, 6));  // zero, span and minimum counts
    const std::optional<CalibrationDetails> c = CalibrationOf(cli), w = CalibrationOf(window);
    ASSERT_TRUE(c && w);
    EXPECT_EQ(c->kind, w->kind);
    EXPECT_EQ(c->passed, w->passed);
    EXPECT_EQ(c->sensorType, w->sensorType);
    EXPECT_EQ(c->unit, w->unit);
    EXPECT_EQ(c->cylinder, w->cylinder);
    EXPECT_EQ(c->technician, w->technician);
    EXPECT_EQ(c->before, w->after);
    EXPECT_FALSE(cli.certificate.isEmpty());
    EXPECT_NE(cli.certificate, window.certificate);
}

using WindowChangeGasTest = WindowSensorToolsTest;

TEST_F(WindowChangeGasTest, ShowsTheOldAndTheReadBackValue)
{
    EXPECT_FALSE(m_window->findChild<QMenu*>("MainMenuFunctionMenu")->menuAction()->isVisible());
    m_window->EnterFactoryMode();
    EXPECT_TRUE(m_window->findChild<QMenu*>("MainMenuFunctionMenu")->menuAction()->isVisible());

    WithChangeGas([&](TChangeGasDlg& dlg) {
        const Controls f{dlg};
        EXPECT_EQ(dlg.windowTitle(), "Sensor Calibration");
        EXPECT_EQ(f.button("ChangeBtn")->text(), T(64));
        EXPECT_EQ(f.label("SpanGasLabel")->text(), T(232));
        EXPECT_DOUBLE_EQ(f.spin()->value(), 18.0);
        EXPECT_DOUBLE_EQ(f.spin()->maximum(), 100.0);
        f.spin()->setValue(100.0);
        f.button("ChangeBtn")->click();
        EXPECT_EQ(f.label("ResLabel")->text(), "[H2S] 25.0 => 100.0");
        EXPECT_EQ(Background(f.label("ResLabel")), QColor(0, 255, 0));
        EXPECT_TRUE(f.button("ChangeBtn")->isEnabled());

        // The name comes from the page read back: "???" for an unknown sensor code.
        EditDetectorPage([](SensorPage& p) { p.SensorCode = 77; });
        f.spin()->setValue(0.0);
        f.button("ChangeBtn")->click();
        EXPECT_EQ(f.label("ResLabel")->text(), "[???] 100.0 => 0.0");
    });
    EXPECT_EQ(DetectorPage().SpanGas, 0);
    EXPECT_FALSE(m_window->hibernateConfirmed());
}

TEST_F(WindowChangeGasTest, ShowsTheSensorTypeTheUnitAndTheValueHeldBesideTheEntry)
{
    m_window->EnterFactoryMode();
    const auto held = [](const Controls& f) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return f.label("HeldLabel")->text() != QStringLiteral("..."); }));
        return f.label("SensorTypeLabel")->text() + QStringLiteral(" | ") + f.label("HeldLabel")->text() +
               QStringLiteral(" | ") + f.label("SpanGasUnitLabel")->text();
    };
    WithChangeGas([&](TChangeGasDlg& dlg) {
        const Controls f{dlg};
        EXPECT_EQ(held(f), "H2S (ppm) | 25.0 ppm | ppm");
        EXPECT_EQ(f.label("HeldCaption")->text(), T(272));
        EXPECT_DOUBLE_EQ(f.spin()->value(), 18.0);  // the entry still starts at 18.0
        // After a change: the value read back.
        EditDetectorPage([](SensorPage& p) { p.SensorCode = 77; });
        f.spin()->setValue(40.0);
        f.button("ChangeBtn")->click();
        EXPECT_EQ(held(f), "??? | 40.0 | ");
    });

    // The sensor page refused: "not read", and the failure's text whole on its lines.
    SimFaults refused;
    refused.nakCommands = {0x50};
    sim.setFaults(refused);
    WithChangeGas([&](TChangeGasDlg& dlg) {
        const Controls f{dlg};
        EXPECT_EQ(held(f), " | " + T(273) + " | ");
        f.button("ChangeBtn")->click();
        QLabel* res = f.label("ResLabel");
        EXPECT_EQ(res->text(), T(486));
        QApplication::processEvents();
        EXPECT_TRUE(res->wordWrap());
        EXPECT_GE(res->height(), res->heightForWidth(res->width()));
        EXPECT_LE(res->geometry().right(), dlg.rect().right());
    });
}

TEST_F(WindowChangeGasTest, AFailedStepShowsTheErrorText)
{
    m_window->EnterFactoryMode();
    SimFaults f;
    f.nakCommands = {0x91};  // the write is refused
    sim.setFaults(f);
    WithChangeGas([&](TChangeGasDlg& dlg) {
        Controls{dlg}.spin()->setValue(30.0);
        Controls{dlg}.button("ChangeBtn")->click();
        EXPECT_EQ(Controls{dlg}.label("ResLabel")->text(), T(486));
        EXPECT_EQ(Background(Controls{dlg}.label("ResLabel")), QColor(Qt::red));
        EXPECT_TRUE(Controls{dlg}.button("ChangeBtn")->isEnabled());
    });
    EXPECT_EQ(DetectorPage().SpanGas, 250);
    EXPECT_TRUE(prompts.asked.empty());
}

}  // namespace
