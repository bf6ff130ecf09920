// The guided bump test from the Etc menu and the due dates after Read Device,
// in the main window against the simulated detector over a pseudo-terminal:
// the test passes with the scripted test gas and fails without it, Cancel in
// its three forms, the cylinder asked about first, the keyboard's rules; and
// the two due dates in their colours with their words.
#include <QAccessible>
#include <QAction>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "BumpTests.h"
#include "CalibrationRecord.h"
#include "DueDates.h"
#include "HistoryCapture.h"
#include "SensorToolsPanel.h"
#include "WindowFixture.h"

namespace {

// Expected texts come from the message table by number, so the checks don't depend on the
// language. It also serves as the text lookup handed to DueValueText.
QString T(int n) { return MessageText(n); }

// Lime stands for a passed test, red for a failed test or an overdue date, amber for a cancelled
// test or a date that is due soon, and white for a date that needs no remark.
const QColor kLime(0, 255, 0);
const QColor kRed(255, 0, 0);
const QColor kAmber(255, 191, 0);
const QColor kWhite(255, 255, 255);

QColor Background(const QWidget* w) { return w->palette().color(QPalette::Window); }

// Commands that change what the detector holds.
int Writes(const SimCounters& c)
{
    // The counters are indexed by command byte and keep adding up, so a caller compares the sum
    // before and after a step. A further command that changes the detector has to be added to this
    // list, or its use goes unnoticed here.
    int n = 0;
    for (int cmd : {0x10, 0x1A, 0x1D, 0x30, 0x40, 0x41, 0x42, 0x43, 0x60, 0x72, 0x90, 0x91, 0xA1})
        n += c.commands[std::size_t(cmd)];
    return n;
}

// Expose sets what the simulated sensor will meet, WithBumpTest opens the dialog and runs a test's
// steps in it, and child and label look up its widgets by object name.
class WindowBumpTest : public WindowWithDetector {
protected:
    // Every sensor type gets a stored cylinder with a far expiry date, so the dialog opens with
    // its lot filled in and Start raises no question about the cylinder. The test of an expired
    // cylinder types over these values.
    void SetUp() override
    {
        WindowWithDetector::SetUp();
        for (const RSensorType& t : SensorTypes)
            StoreCylinderSettings(t.Name, {QStringLiteral("L-TEST"), QDate(2099, 12, 31)});
    }

    // Test gas of `tenths` from the 2nd to the 6th reading of the exposure
    // (one second of exposure per reading, as the virtual clock counts).
    void Expose(std::int16_t tenths, bool alarmTrips = true)
    {
        // The level is in tenths, so 300 is 30.0 ppm. Clearing the started flag and the reading
        // count makes the exposure begin afresh for a test that runs several times against the
        // same simulator.
        sim.withState([&](SimState& s) {
            s.gasExposure = SimGasExposure{true, tenths, 2.0, 6.0, 0.0, true, alarmTrips};
            s.gasExposureStarted = false;
            s.gasExposureReadings = 0;
        });
    }

    // Opens the dialog from the Etc menu and runs drive inside its modal
    // loop; the dialog is closed after it.
    void WithBumpTest(const std::function<void(TBumpTestDlg&)>& drive, bool virtualClock = true)
    {
        // The menu action does not return until the modal dialog has closed, so drive is queued
        // from the opened signal with a zero timer and runs once the dialog's own event loop
        // turns. That order also keeps the captured references valid while drive runs. The flag
        // shows that the dialog was opened at all; otherwise the checks in drive would be skipped
        // silently.
        bool shown = false;
        const auto c = QObject::connect(&m_window->sensorToolsPanel(), &SensorToolsPanel::bumpTestOpened,
                                        [&](TBumpTestDlg* dlg) {
                                            shown = true;
                                            // The clock has to be replaced before drive presses
                                            // Start. With the virtual clock the seconds of
                                            // exposure are counted without being waited for.
                                            if (virtualClock)
                                                dlg->setClockFactory(
                                                    [] { return std::make_unique<VirtualLoggerClock>(); });
                                            QTimer::singleShot(0, dlg, [&drive, dlg] {
                                                drive(*dlg);
                                                dlg->findChild<QPushButton*>(QStringLiteral("CloseBtn"))->click();
                                            });
                                        });
        find<QAction>("MainMenuEtcBumpTestMenu")->trigger();
        // The handler holds references to this call's locals, so it must not outlive the call and
        // answer the next opening.
        QObject::disconnect(c);
        ASSERT_TRUE(shown);
    }

    template <typename W = QWidget>
    static W* child(QWidget& dlg, const char* name)
    {
        W* w = dlg.findChild<W*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static QString label(QWidget& dlg, const char* name) { return child<QLabel>(dlg, name)->text(); }
};

TEST_F(WindowBumpTest, PassesWithTestGasAndFailsWithout)
{
    // detailText and statusWord are message numbers. The detail is compared by its beginning, as
    // more text may follow it.
    struct Case {
        const char* what;
        std::int16_t gas;  // tenths; 0 for none
        bool alarmTrips;
        BumpVerdict verdict;
        int detailText;
        QColor colour;
        int statusWord;
    };
    // The first row reaches 30.0 ppm with the dialog asking for 25.0 ppm, and passes. The other
    // two each take away one condition, the gas or the alarm, and must fail with a detail text of
    // their own.
    const Case cases[] = {
        {"gas applied", 300, true, BumpVerdict::Passed, 552, kLime, 35},
        {"no gas", 0, true, BumpVerdict::Failed, 548, kRed, 36},
        {"the alarm does not trip", 300, false, BumpVerdict::Failed, 549, kRed, 36},
    };
    HistoryCapture history;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The simulator is shared by the rows, so the exposure left by the row before must be
        // switched off explicitly when no gas is wanted.
        if (c.gas > 0)
            Expose(c.gas, c.alarmTrips);
        else
            sim.withState([](SimState& s) { s.gasExposure.enabled = false; });
        const int writes = Writes(sim.counters());
        QStringList phases;
        // Samples arrive while Start's click is still running. An instruction is noted when it
        // differs from the last one noted, so the list holds the order of the steps and not one
        // entry per reading; the closing Done view is left out.
        const auto watch = QObject::connect(&m_window->runner(), &OperationRunner::sample, [&](const QVariant& v) {
            const BumpTestView view = v.value<BumpTestView>();
            if (view.phase != BumpPhase::Done && (phases.isEmpty() || phases.back() != view.instruction))
                phases << view.instruction;
        });
        WithBumpTest([&](TBumpTestDlg& dlg) {
            EXPECT_EQ(dlg.windowTitle(), T(545) + " (H2S)");
            EXPECT_EQ(label(dlg, "ConcentrationLabel"), "25.0 ppm");
            EXPECT_EQ(child<QLineEdit>(dlg, "CylinderLotEdit")->text(), "L-TEST");
            EXPECT_EQ(label(dlg, "PhaseLabel"), T(432));
            child<QPushButton>(dlg, "StartBtn")->click();  // returns when the test has ended
            // The dialog must be ready for another run: not running, Start enabled again and
            // Cancel disabled.
            EXPECT_FALSE(dlg.running());
            EXPECT_EQ(dlg.result().verdict, c.verdict);
            EXPECT_EQ(label(dlg, "ResultLabel"), T(545) + " ... " + T(c.statusWord));
            EXPECT_EQ(Background(child(dlg, "ResultLabel")), c.colour);
            EXPECT_TRUE(label(dlg, "DetailLabel").startsWith(T(c.detailText))) << label(dlg, "DetailLabel").toStdString();
            EXPECT_EQ(label(dlg, "PeakLabel"), c.gas > 0 ? "30.0 ppm" : "0.0 ppm");
            EXPECT_TRUE(child<QPushButton>(dlg, "StartBtn")->isEnabled());
            EXPECT_FALSE(child<QPushButton>(dlg, "CancelBtn")->isEnabled());
            // The cylinder's concentration is in tenths as well: 250 is the 25.0 ppm shown in the
            // dialog.
            EXPECT_EQ(dlg.cylinder(), (TestGasCylinder{250, QStringLiteral("L-TEST"), QDate(2099, 12, 31)}));
        });
        // The list of phases belongs to this pass of the loop, so the watcher has to go before the
        // next one.
        QObject::disconnect(watch);
        // The main window repeats the dialog's outcome in the same colour, but its text has no
        // space before the dots.
        EXPECT_EQ(text("StatusLabel"), T(545) + "... " + T(c.statusWord));
        EXPECT_EQ(StatusBackground(), c.colour);
        EXPECT_EQ(Writes(sim.counters()), writes);  // nothing written to the detector
        EXPECT_EQ(phases.value(0), T(546));
        // The second instruction must appear in the run that passes and be absent from the two
        // that fail with 548 and 549.
        EXPECT_EQ(phases.contains(T(547)), c.verdict == BumpVerdict::Passed || c.detailText == 550);
        EXPECT_TRUE(Asked("message").empty());
        // Passed or failed, the test is recorded with its peak and cylinder.
        const std::vector<HistoryRecord> records = history.records(QStringLiteral("BumpTest"));
        // The newest record has to come first: the second row expects a peak of 0 although the
        // first row has already left one of 30.0.
        ASSERT_FALSE(records.empty());
        const std::optional<BumpTestDetails> d = BumpTestOf(records.front());
        ASSERT_TRUE(d);
        EXPECT_EQ(d->passed, c.verdict == BumpVerdict::Passed);
        EXPECT_EQ(d->peak, c.gas / 10.0);
        // A time to alarm exists just for the passed test; a failed one must leave it empty and
        // not store a zero.
        EXPECT_EQ(d->secondsToAlarm.has_value(), c.verdict == BumpVerdict::Passed);
        EXPECT_EQ(d->cylinder.lot, "L-TEST");
        EXPECT_EQ(d->unit, "ppm");
        EXPECT_EQ(records.front().detector.serialNumber, DetectorFieldText(sim.state().info.SerialNumber, 10));
    }
    // One record per run, three in all, so that no run is recorded twice.
    EXPECT_EQ(history.records(QStringLiteral("BumpTest")).size(), std::size(cases));
}

// Cancel, Escape and the close box end a running test at once, with no box;
// the dialog stays open and can run again.
TEST_F(WindowBumpTest, CancelEscapeAndTheCloseBoxCancelARunningTest)
{
    for (const char* how : {"CancelBtn", "Escape", "close box"}) {
        SCOPED_TRACE(how);
        bool stillOpen = false;
        // The last argument is false, so these runs keep the dialog's own clock.
        WithBumpTest(
            [&](TBumpTestDlg& dlg) {
                // The cancelling is done from within a sample, while Start's click has not yet
                // returned. Waiting for the first reading on display makes sure that the exchange
                // with the detector is under way, and samples outside a run are ignored.
                const auto c = QObject::connect(&m_window->runner(), &OperationRunner::sample, &dlg, [&] {
                    if (!dlg.running() || label(dlg, "ReadingLabel").isEmpty())
                        return;
                    // During a run the focus rests on Cancel, so the keyboard reaches it directly.
                    EXPECT_EQ(dlg.focusWidget(), child(dlg, "CancelBtn"));
                    if (QByteArray(how) == "CancelBtn")
                        child<QPushButton>(dlg, "CancelBtn")->click();
                    else if (QByteArray(how) == "Escape")
                        QTest::keyClick(&dlg, Qt::Key_Escape);
                    else
                        dlg.close();
                });
                child<QPushButton>(dlg, "StartBtn")->click();
                QObject::disconnect(c);
                // This has to be noted here, after the run and before WithBumpTest presses Close,
                // because afterwards the dialog is gone either way.
                stillOpen = dlg.isVisible();
                // A cancelled test is NotDone and not Failed, so it gets amber and a text of its
                // own.
                EXPECT_EQ(dlg.result().verdict, BumpVerdict::NotDone);
                EXPECT_EQ(dlg.result().failure, BumpFailure::Cancelled);
                EXPECT_EQ(label(dlg, "ResultLabel"), T(545) + " ... " + T(551));
                EXPECT_EQ(Background(child(dlg, "ResultLabel")), kAmber);
            },
            false);
        EXPECT_TRUE(stillOpen);
        EXPECT_EQ(text("StatusLabel"), T(545) + "... " + T(483));
        EXPECT_TRUE(Asked("message").empty());
        // Cancelling must still take leave of the detector with a sign-off.
        EXPECT_GT(sim.counters().signOffs, 0);
    }
}

// The cylinder is asked about before the test when it has expired; No sends
// nothing. The cylinder typed in is remembered.
TEST_F(WindowBumpTest, AnExpiredCylinderIsAskedAboutBeforeTheTest)
{
    Expose(300);
    // The answers are used in order: the first Start is refused, the second goes ahead.
    prompts.answers = {Prompts::Answer::No, Prompts::Answer::Yes};
    int frames = 0;
    WithBumpTest([&](TBumpTestDlg& dlg) {
        child<QLineEdit>(dlg, "CylinderLotEdit")->setText(QStringLiteral("B-9"));
        child<QLineEdit>(dlg, "CylinderExpiryEdit")->setText(QStringLiteral("2020-05-31"));
        // The count is taken after the typing and just before Start, so a single frame sent
        // despite the No would show.
        frames = sim.counters().framesReceived;
        child<QPushButton>(dlg, "StartBtn")->click();
        EXPECT_EQ(sim.counters().framesReceived, frames);
        // None means that no run took place, which differs from the NotDone of a cancelled run.
        EXPECT_EQ(dlg.result().verdict, BumpVerdict::None);
        // The refusal is not remembered: the same dialog asks again with the same fields, and with
        // Yes it uses the gas set up at the start.
        child<QPushButton>(dlg, "StartBtn")->click();
        EXPECT_EQ(dlg.result().verdict, BumpVerdict::Passed);
    });
    const auto boxes = Asked("message");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, T(545));
    EXPECT_EQ(boxes[0].buttons, Prompts::Buttons::YesNoDefaultNo);
    // The question names the expiry date as typed, its lines separated by carriage returns.
    EXPECT_EQ(boxes[0].text, T(428) + "\r" + T(577) + ": 2020-05-31\r" + T(430));
    // The cylinder is stored under the sensor's name, and it is kept although it has expired.
    const CylinderSettings kept = LoadCylinderSettings(QStringLiteral("H2S"));
    EXPECT_EQ(kept.lot, "B-9");
    EXPECT_EQ(kept.expiry, QDate(2020, 5, 31));
}

// No button starts the test on Return, and every control that takes the
// focus is named in the window's language.
TEST_F(WindowBumpTest, KeysThatCannotHurtAndNamedControls)
{
    WithBumpTest([&](TBumpTestDlg& dlg) {
        // Qt makes push buttons in a dialog auto-default unless told otherwise, and Return would
        // then press one. Each button therefore needs both properties switched off.
        for (QPushButton* b : dlg.findChildren<QPushButton*>()) {
            EXPECT_FALSE(b->isDefault()) << b->objectName().toStdString();
            EXPECT_FALSE(b->autoDefault()) << b->objectName().toStdString();
        }
        for (QWidget* w : dlg.findChildren<QWidget*>()) {
            // The search also finds the inner parts of compound widgets; those that are hidden or
            // cannot take the focus need no name.
            if (!w->isVisible() || w->focusPolicy() == Qt::NoFocus)
                continue;
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
            // A failure here leaves just this function, so the dialog is still closed afterwards.
            ASSERT_NE(a, nullptr);
            EXPECT_FALSE(a->text(QAccessible::Name).trimmed().isEmpty()) << w->objectName().toStdString();
        }
        EXPECT_EQ(QAccessible::queryAccessibleInterface(child(dlg, "CylinderExpiryEdit"))->text(QAccessible::Name),
                  T(577));
        // Return in the lot number starts nothing.
        const int frames = sim.counters().framesReceived;
        child(dlg, "CylinderLotEdit")->setFocus();
        QTest::keyClick(child(dlg, "CylinderLotEdit"), Qt::Key_Return);
        // An unchanged frame count shows that Return sent nothing, and the dialog must not have
        // been closed by it either.
        EXPECT_EQ(sim.counters().framesReceived, frames);
        EXPECT_FALSE(dlg.running());
        EXPECT_TRUE(dlg.isVisible());
    });
}

// --- due dates --------------------------------------------------------------

constexpr std::uint32_t kDay = 86400;

using WindowDueDatesTest = WindowWithDetector;

TEST_F(WindowDueDatesTest, AfterReadDeviceInColourAndWords)
{
    // Nothing before the first read.
    EXPECT_TRUE(text("UserOptCalDueLabel").isEmpty());
    EXPECT_EQ(text("UserOptCalDueCaption").trimmed(), T(553));
    EXPECT_EQ(text("UserOptBumpDueCaption").trimmed(), T(554));

    // The calibration interval is in seconds and the bump interval in days. The words are message
    // numbers kept as strings, so that nullptr can stand for no word.
    struct Case {
        const char* what;
        std::uint32_t calDaysAgo;  // 0: never
        std::uint32_t calInterval;
        std::uint32_t bumpDaysAgo;
        std::uint16_t bumpInterval;
        const char* calWord;  // nullptr: no word
        QColor calColour;
        const char* bumpWord;
        QColor bumpColour;
    };
    // A calibration 40 days ago with a 30-day interval is 10 days late, hence red; a bump test 5
    // days ago with a 10-day interval is due in 5 days, hence amber. One never done counts as
    // overdue, while an interval of 0 gives neither word nor colour.
    const Case cases[] = {
        {"overdue and soon", 40, 30 * kDay, 5, 10, "555", kRed, "556", kAmber},
        {"fine and never done", 1, 180 * kDay, 0, 30, nullptr, kWhite, "555", kRed},
        {"no interval", 1, 0, 1, 0, nullptr, kWhite, nullptr, kWhite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim.withState([&](SimState& s) {
            SensorPage p = SensorPageFromWire(s.sensorWire);
            // Stamps are values of the life counter, which runs down, so an earlier event has the
            // larger value: 40 days ago is the present counter plus 3,456,000 seconds. All bits
            // set marks an event that never took place.
            const std::uint32_t life = s.info.LifeCounter;
            p.LastCalStamp = c.calDaysAgo ? life + c.calDaysAgo * kDay : 0xFFFFFFFFu;
            p.CalInterval = c.calInterval;
            p.LastBumpStamp = c.bumpDaysAgo ? life + c.bumpDaysAgo * kDay : 0xFFFFFFFFu;
            p.BumpInterval = c.bumpInterval;
            s.sensorWire = EncodeSensorPage(p);
        });
        find<QPushButton>("UserOptReadDeviceBtn")->click();
        const QDateTime now = QDateTime::currentDateTime();
        // The expected dates are worked out from the simulator's own pages, so a window that still
        // shows the values of the previous row fails.
        const DueDates due = ComputeDueDates(sim.state().info.LifeCounter, PageImage{SettingsPageFromWire(sim.state().settingsWire),
                                                                                     SensorPageFromWire(sim.state().sensorWire)},
                                             now, now);
        // Both labels go through the same checks, each with its own date, word and colour.
        for (auto [name, dueDate, word, colour] :
             {std::tuple{"UserOptCalDueLabel", due.calibration, c.calWord, c.calColour},
              std::tuple{"UserOptBumpDueLabel", due.bump, c.bumpWord, c.bumpColour}}) {
            SCOPED_TRACE(name);
            const QString shown = text(name);
            EXPECT_EQ(shown, DueValueText(dueDate, T));
            if (word) {
                EXPECT_TRUE(shown.endsWith("(" + T(QByteArray(word).toInt()) + ")")) << shown.toStdString();
            } else {
                // Words stand in brackets after the date, so a bracket here would mean a remark
                // where none is due.
                EXPECT_FALSE(shown.contains('(')) << shown.toStdString();
            }
            EXPECT_EQ(Background(find<QLabel>(name)), colour);
            // A screen reader hears the caption with the value.
            EXPECT_TRUE(QAccessible::queryAccessibleInterface(find<QLabel>(name))->text(QAccessible::Name).contains(shown));
        }
    }
    // A date 40 days back with a 30-day interval is 10 days overdue.
    sim.withState([](SimState& s) {
        SensorPage p = SensorPageFromWire(s.sensorWire);
        // The stamp lies 40 days and one hour back. Taking off the 30-day interval leaves a due
        // time 867,600 seconds ago, which is 10 days and one hour.
        p.LastCalStamp = s.info.LifeCounter + 40 * kDay + 3600;
        p.CalInterval = 30 * kDay;
        s.sensorWire = EncodeSensorPage(p);
    });
    find<QPushButton>("UserOptReadDeviceBtn")->click();
    // This date is worked out by hand and not with ComputeDueDates, so an error shared by the
    // window and the loop above would show here.
    const QDate expected = QDateTime::currentDateTime().addSecs(-std::int64_t(10 * kDay) - 3600).date();
    // Just the beginning is compared, because the word for overdue follows the date.
    EXPECT_TRUE(text("UserOptCalDueLabel").startsWith(expected.toString(Qt::ISODate))) << text("UserOptCalDueLabel").toStdString();
}

}  // namespace
