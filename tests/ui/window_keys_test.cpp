// Keys that cannot hurt, through real key events on the windows' widgets
// against the simulated detector: Return in the sensor tools' dialogs starts
// nothing unless a button has the focus, the menu bar's keys do not quit,
// Ctrl+Q does, focused buttons take Return, Tab leaves the e-mail link, a
// transfer keeps the focus on Cancel and Escape cancels it, and every dialog
// gives the focus back to the window, in the window's font.
#include <algorithm>
#include <functional>
#include <vector>

#include <QAction>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QToolButton>

#include "BumpTests.h"
#include "ChangeGass.h"
#include "CommandCodes.h"
#include "FirmwareFixture.h"
#include "GasLogs.h"
#include "SensorCals.h"
#include "SensorToolsPanel.h"
#include "ToolDialogs.h"
#include "WindowFixture.h"

namespace {

QString T(int n) { return MessageText(n); }

template <typename W = QWidget>
W* Child(QWidget& parent, const char* name)
{
    W* w = parent.findChild<W*>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Runs act on the first modal widget other than except that appears.
void WhenModal(const std::function<void(QWidget*)>& act, QWidget* except = nullptr)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act, except] {
        QWidget* w = QApplication::activeModalWidget();
        if (w && w != except) {
            timer->stop();
            timer->deleteLater();
            act(w);
        }
    });
    timer->start();
}

class WindowKeysTest : public WindowWithDetector {
protected:
    void SetUp() override
    {
        WindowWithDetector::SetUp();
        for (const RSensorType& t : SensorTypes)
            StoreCylinderSettings(t.Name, {QStringLiteral("L-TEST"), QDate(2099, 12, 31)});
        m_window->EnterFactoryMode();
    }

    // Frames of any kind the detector received, wake frames included.
    int Frames() const { return sim.counters().framesReceived + sim.counters().wakeFrames; }
    int Steps() const
    {
        const SimCounters c = sim.counters();
        return c.commands[Cmd::CalibrateZero] + c.commands[Cmd::CalibrateSpan] + c.commands[Cmd::CalibrateFull]
               + c.commands[Cmd::CalibrateAbort];
    }

    template <typename Dlg>
    void WithDialog(void (SensorToolsPanel::*opened)(Dlg*), const std::function<void()>& open,
                    const std::function<void(Dlg&)>& drive)
    {
        WithToolDialog(m_window->sensorToolsPanel(), opened, open, drive);
    }
    void Trigger(const char* action) { find<QAction>(action)->trigger(); }
    void Click(const char* button) { find<QAbstractButton>(button)->click(); }
};

// The span gas change reads what the detector holds as it opens.
void WaitForHeldValue(QWidget& dlg)
{
    EXPECT_TRUE(QTest::qWaitFor([&] { return Child<QLabel>(dlg, "HeldLabel")->text() != QStringLiteral("..."); }));
}

// The offscreen platform does not activate a window as it is shown, and
// may still have the activation of another one to deliver.
bool Activate(QWidget& window)
{
    return QTest::qWaitFor([&] {
        if (QApplication::activeWindow() != &window)
            window.activateWindow();
        return QApplication::activeWindow() == &window;
    });
}

// True once the window is active again, without asking for it.
bool BecomesActive(QWidget* window)
{
    return QTest::qWaitFor([&] { return QApplication::activeWindow() == window; }, 2000);
}

// Gives the focus to first (so that a dialog would make it its default
// button), then presses Return in the control; nothing may reach the
// detector, and the control keeps its value.
void ReturnIn(QWidget& dlg, const char* first, const char* control)
{
    ASSERT_TRUE(Activate(dlg));
    Child(dlg, first)->setFocus();
    QWidget* w = Child(dlg, control);
    w->setFocus();
    ASSERT_TRUE(w->hasFocus()) << control;
    auto* check = qobject_cast<QCheckBox*>(w);
    const bool checked = check && check->isChecked();
    QTest::keyClick(w, Qt::Key_Return);
    QTest::keyClick(w, Qt::Key_Enter, Qt::KeypadModifier);
    if (check) {
        EXPECT_EQ(check->isChecked(), checked) << control;
    }
}

TEST_F(WindowKeysTest, ReturnInTheSensorToolsStartsNothingUnlessAButtonHasTheFocus)
{
    struct Case {
        const char* dialog;
        const char* firstFocus;  // the button that had the focus before
        const char* control;     // where Return is pressed
    };
    const Case cases[] = {
        {"calibration", "CalBtn", "SpanGasSpin"},     {"calibration", "CalBtn", "CylinderLotEdit"},
        {"calibration", "CloseBtn", "CylinderExpiryEdit"}, {"span gas", "ChangeBtn", "SpanGasSpin"},
        {"bump test", "StartBtn", "CylinderLotEdit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dialog) + " " + c.control);
        const auto drive = [&](QDialog& dlg) {
            for (QPushButton* b : dlg.findChildren<QPushButton*>()) {
                EXPECT_FALSE(b->autoDefault()) << b->objectName().toStdString();
            }
            const int frames = Frames();
            ReturnIn(dlg, c.firstFocus, c.control);
            EXPECT_EQ(Frames(), frames);
            EXPECT_TRUE(dlg.isVisible());
        };
        if (QLatin1String(c.dialog) == QLatin1String("calibration"))
            WithDialog<TSensorCalDlg>(&SensorToolsPanel::sensorCalOpened, [this] { Click("UserOptCalBtn"); },
                                      [&](TSensorCalDlg& d) { drive(d); });
        else if (QLatin1String(c.dialog) == QLatin1String("span gas"))
            WithDialog<TChangeGasDlg>(&SensorToolsPanel::changeGasOpened,
                                      [this] { Trigger("MainMenuChangeSpangasMenu"); },
                                      [&](TChangeGasDlg& d) {
                                          WaitForHeldValue(d);
                                          drive(d);
                                      });
        else
            WithDialog<TBumpTestDlg>(&SensorToolsPanel::bumpTestOpened, [this] { Trigger("MainMenuEtcBumpTestMenu"); },
                                     [&](TBumpTestDlg& d) { drive(d); });
    }
    EXPECT_EQ(sim.counters().commands[Cmd::AnnounceWrite], 0);
    EXPECT_EQ(Steps(), 0);

    // The focused button takes Return: the change is made.
    WithDialog<TChangeGasDlg>(&SensorToolsPanel::changeGasOpened, [this] { Trigger("MainMenuChangeSpangasMenu"); },
                              [&](TChangeGasDlg& d) {
                                  WaitForHeldValue(d);
                                  auto* change = Child<QPushButton>(d, "ChangeBtn");
                                  ASSERT_TRUE(Activate(d));
                                  change->setFocus();
                                  QTest::keyClick(change, Qt::Key_Return);
                              });
    EXPECT_EQ(sim.counters().commands[Cmd::AnnounceWrite], 1);
}

TEST_F(WindowKeysTest, ReturnOnTheLoggersCheckBoxesDuringARunStartsNoCalibration)
{
    sim.withState([](SimState& s) { s.channels[0] = SensorValue{125, 130, 0x01, 0}; });
    TGasLogDlg dlg(m_window->runner(), prompts, TextLookup(MessageText), m_window.get());
    dlg.setClockFactory([] { return std::make_unique<VirtualLoggerClock>(); });
    dlg.PrepareLogger();
    dlg.show();
    int readings = 0;
    QObject::connect(&dlg, &TGasLogDlg::runStarted, &dlg, [&] {
        QObject::connect(&m_window->runner(), &OperationRunner::sample, &dlg, [&](const QVariant&) {
            if (dlg.idle() || ++readings != 3)
                return;
            // Start had the focus and is now off: Calibration is the next button.
            for (const char* box : {"SensorCheck2", "SensorCheck3"})
                ReturnIn(dlg, "CalBtn", box);
            // Space on the check box does what it says.
            auto* battery = Child<QCheckBox>(dlg, "SensorCheck2");
            battery->setFocus();
            QTest::keyClick(battery, Qt::Key_Space);
            EXPECT_FALSE(battery->isChecked());
            Child<QPushButton>(dlg, "StopBtn")->click();
        });
    });
    Child<QPushButton>(dlg, "StartBtn")->click();
    ASSERT_GE(readings, 3);
    EXPECT_TRUE(dlg.idle());
    EXPECT_EQ(Steps(), 0);
}

TEST_F(WindowKeysTest, MainWindowKeys)
{
    TQORIRMainForm& w = *m_window;
    struct Case {
        const char* what;
        std::function<void()> keys;
        bool frames;  // whether the detector is to be reached
        std::function<void()> check;
    };
    // The menu bar navigated by keys as on Windows (Alt highlights the first
    // item, Return or Down activates it).
    QMenuBar* bar = w.menuBar();
    std::unique_ptr<QStyle> keyStyle(QStyleFactory::create(QStringLiteral("Windows")));
    ASSERT_NE(keyStyle, nullptr);
    bar->setStyle(keyStyle.get());
    QAction* exit = find<QAction>("MainMenuExitMenu");
    const Case cases[] = {
        {"Alt, then Return on Exit",
         [&] {
             QTest::keyClick(&w, Qt::Key_Alt);
             bar->setActiveAction(exit);
             QTest::keyClick(bar, Qt::Key_Return);
             QTest::keyClick(bar, Qt::Key_Down);
             QTest::keyClick(bar, Qt::Key_Escape);
         },
         false, [&] { EXPECT_TRUE(w.isVisible()); }},
        {"Return on the focused Open button",
         [&] {
             find<QWidget>("UserOptFMOpenBtn")->setFocus();
             QTest::keyClick(find<QWidget>("UserOptFMOpenBtn"), Qt::Key_Return);
         },
         false,
         [&] {
             ASSERT_EQ(Asked("open").size(), 1u);
             EXPECT_EQ(Asked("open")[0].caption, T(421));
         }},
        {"Return on a check box of the settings",
         [&] {
             auto* box = find<QCheckBox>("UserOptHideBumpLEDCheck");
             box->setFocus();
             QTest::keyClick(box, Qt::Key_Return);
         },
         false, [&] { EXPECT_TRUE(prompts.asked.empty()); }},
        // The maker's label, between the logo and the link, takes the focus
        // for the factory-mode chord.
        {"Shift+Tab from the e-mail link",
         [&] {
             find<QWidget>("CustomerUrlLabel")->setFocus();
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
         },
         false, [&] { EXPECT_EQ(QApplication::focusWidget(), find<QWidget>("CustomerLabel")); }},
        {"Tab from the e-mail link",
         [&] {
             find<QWidget>("CustomerUrlLabel")->setFocus();
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
         },
         false, [&] { EXPECT_NE(QApplication::focusWidget(), find<QWidget>("CustomerUrlLabel")); }},
        {"Return on the focused Read Device button",
         [&] {
             find<QWidget>("UserOptReadDeviceBtn")->setFocus();
             QTest::keyClick(find<QWidget>("UserOptReadDeviceBtn"), Qt::Key_Return);
         },
         true, [&] { EXPECT_EQ(text("StatusLabel"), T(403) + QStringLiteral("... ") + T(35)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompts.asked.clear();
        const int frames = Frames();
        c.keys();
        EXPECT_EQ(Frames() > frames, c.frames);
        c.check();
    }
    bar->setStyle(nullptr);

    // Ctrl+Q quits.
    QTest::keyClick(&w, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(w.isVisible());
}

TEST_F(WindowKeysTest, TabAndShiftTabVisitEveryControlBothWays)
{
    ASSERT_TRUE(Activate(*m_window));
    QWidget* first = find<QWidget>("UserOptHighAlarmSpin");
    first->setFocus();
    std::vector<QWidget*> forward{first};
    for (int i = 0; i < 200; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (QApplication::focusWidget() == first)
            break;
        forward.push_back(QApplication::focusWidget());
    }
    ASSERT_EQ(QApplication::focusWidget(), first) << "Tab does not come round";
    // Every control that takes the focus by Tab is visited, and nothing else.
    for (QWidget* w : m_window->findChildren<QWidget*>()) {
        const bool reachable = w->isVisibleTo(m_window.get()) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)
                               && !w->focusProxy();
        const bool visited = std::find(forward.begin(), forward.end(), w) != forward.end();
        EXPECT_EQ(visited, reachable) << w->objectName().toStdString();
    }
    // Shift+Tab goes the same way back.
    std::vector<QWidget*> back;
    for (std::size_t i = 0; i < forward.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        back.push_back(QApplication::focusWidget());
    }
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(back, forward);
}

TEST_F(WindowKeysTest, ATransferKeepsTheFocusOnCancelAndEscapeCancelsIt)
{
    SimFaults slow;
    slow.commandDelayMs[Cmd::WriteData] = 3;
    sim.setFaults(slow);
    const QString image = path(QStringLiteral("new.img"));
    ASSERT_TRUE(WriteTestFile(image, TestImage{}.bytes()));
    prompts.files.push_back(image);
    Click("UserOptFMOpenBtn");
    auto* upgrade = find<QPushButton>("UserOptFMUpgradeBtn");
    auto* cancel = find<QPushButton>("UserOptFMCancelBtn");
    ASSERT_TRUE(upgrade->isEnabled());

    QWidget* focusDuring = nullptr;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (find<QProgressBar>("UserOptFMGuage")->value() < 10 * 128)
            return;
        poll.stop();
        focusDuring = QApplication::focusWidget();
        QTest::keyClick(focusDuring, Qt::Key_Escape);
    });
    poll.start();
    upgrade->setFocus();
    QTest::keyClick(upgrade, Qt::Key_Space);

    EXPECT_EQ(focusDuring, cancel);
    EXPECT_EQ(text("StatusLabel"), T(338) + QStringLiteral("... ") + T(483));
    EXPECT_EQ(sim.counters().commands[Cmd::EndFirmwareUpgrade], 0);
    // Afterwards the focus is back on Upgrade, not on the maker's logo.
    EXPECT_EQ(QApplication::focusWidget(), upgrade);
}

TEST_F(WindowKeysTest, EveryDialogGivesTheFocusBackAndUsesTheWindowsFont)
{
    // The window's Qt dialogs, with their own prompts: the file dialog too.
    QtPrompts qtPrompts(m_window.get());
    auto* open = find<QWidget>("UserOptFMOpenBtn");
    open->setFocus();
    ASSERT_TRUE(Activate(*m_window));
    WhenModal([](QWidget* d) { QMetaObject::invokeMethod(d, "reject"); });
    EXPECT_TRUE(qtPrompts.openFile(T(421), path(QString()), QStringLiteral("Image File|*.img"), QStringLiteral("img"))
                    .isEmpty());
    EXPECT_TRUE(BecomesActive(m_window.get()));
    EXPECT_EQ(QApplication::focusWidget(), open);

    WhenModal([](QWidget* d) { QTest::keyClick(d, Qt::Key_Return); });
    EXPECT_EQ(qtPrompts.message(T(33), T(494), Prompts::Icon::Question, Prompts::Buttons::YesNoDefaultNo),
              Prompts::Answer::No);
    EXPECT_TRUE(BecomesActive(m_window.get()));
    EXPECT_EQ(QApplication::focusWidget(), open);

    // A larger font chosen in the Font menu reaches the sensor tools' dialogs.
    QFont chosen(QStringLiteral("DejaVu Serif"));
    chosen.setPointSize(14);
    prompts.fonts.push_back(chosen);
    Trigger("MainMenuLangFontMenu");
    QFont seen;
    WithDialog<TChangeGasDlg>(&SensorToolsPanel::changeGasOpened, [this] { Trigger("MainMenuChangeSpangasMenu"); },
                              [&](TChangeGasDlg& d) { seen = Child(d, "SpanGasLabel")->font(); });
    EXPECT_EQ(seen.family(), chosen.family());
    EXPECT_EQ(seen.pointSize(), 14);
    EXPECT_TRUE(BecomesActive(m_window.get()));
    EXPECT_EQ(QApplication::focusWidget(), open);
    WithDialog<TSensorCalDlg>(&SensorToolsPanel::sensorCalOpened, [this] { Click("UserOptCalBtn"); },
                              [&](TSensorCalDlg& d) { seen = Child(d, "CylinderLotEdit")->font(); });
    EXPECT_EQ(seen.pointSize(), 14);
    // The logger grows from its design size to what the larger font needs.
    {
        TGasLogDlg logger(m_window->runner(), prompts, TextLookup(MessageText), m_window.get());
        logger.UseLanguageFont();
        logger.PrepareLogger();
        logger.show();
        QApplication::processEvents();
        EXPECT_EQ(logger.font().pointSize(), 14);
        for (QCheckBox* box : logger.findChildren<QCheckBox*>()) {
            EXPECT_GE(box->height(), box->sizeHint().height()) << box->objectName().toStdString();
        }
    }
    // Qt's own boxes too.
    WhenModal([&](QWidget* d) {
        seen = d->font();
        QTest::keyClick(d, Qt::Key_Escape);
    });
    qtPrompts.message(T(33), T(494), Prompts::Icon::Information);
    EXPECT_EQ(seen.pointSize(), 14);
}

}  // namespace
