// The window and its dialogs as a screen reader meets them, through Qt's own
// accessibility interfaces: every result is announced where it is shown,
// every control that takes the focus is named in the window's language,
// values are read with caption and unit, and factory mode's hidden items
// cannot be invoked before the keyboard's chord (or the double-click) has
// switched it on.
#include <functional>
#include <set>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "AccessibilityProbe.h"
#include "BumpTests.h"
#include "ChangeGass.h"
#include "FirmwareFixture.h"
#include "GasLogs.h"
#include "Languages.h"
#include "SensorCals.h"
#include "SensorToolsPanel.h"
#include "SimDetector.h"
#include "WindowFixture.h"

namespace {

using namespace std::chrono_literals;

QString T(int n) { return MessageText(n); }

QAccessibleInterface* Iface(QObject* o)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(o);
    EXPECT_NE(iface, nullptr) << qPrintable(o->objectName());
    return iface;
}
QString Name(QObject* o)
{
    QAccessibleInterface* iface = Iface(o);
    return iface ? iface->text(QAccessible::Name) : QString();
}

class WindowScreenReaderTest : public WindowWithDetector {
protected:
    void SetUp() override
    {
        WindowWithDetector::SetUp();
#ifdef LUMARO_NO_QT_PRIVATE
        GTEST_SKIP() << "Qt's accessibility cannot be switched on without its private headers";
#endif
        ASSERT_TRUE(AccessibilityProbe::active());
        for (const RSensorType& t : SensorTypes)
            StoreCylinderSettings(t.Name, {QStringLiteral("L-TEST"), QDate(2099, 12, 31)});
    }

    QLabel* Status() { return find<QLabel>("StatusLabel"); }
    void Click(const char* name) { QTest::mouseClick(find<QAbstractButton>(name), Qt::LeftButton); }
    // The result text of an operation as the status line shows it.
    static QString Done(int operation, bool ok = true) { return T(operation) + "... " + T(ok ? 35 : 36); }

    // Whether the status line announced a text: the change of its text, and
    // of its name, read as "Status: text".
    void ExpectAnnounced(QLabel* label, const QString& caption, const QString& text)
    {
        SCOPED_TRACE(text.toStdString());
        EXPECT_TRUE(probe.announced(label, text));
        bool named = false;
        for (const auto& e : probe.of(label, QAccessible::NameChanged))
            named = named || e.name == caption + ": " + text;
        EXPECT_TRUE(named);
    }

    // Whether act opened a modal dialog; one that did is closed again.
    static bool OpensADialog(const std::function<void()>& act)
    {
        // A dialog may first read the detector before it shows: the watch
        // looks again until one is there (none opened when act returns first).
        bool opened = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                opened = true;
                modal->close();
            }
        });
        watch.start(10);
        act();
        QCoreApplication::processEvents();
        return opened;
    }

    AccessibilityProbe probe;
};

// The results of Read Device, Write Device, a log download, a firmware load
// (good and bad) and an upgrade are each announced on the status line, which
// reads as "Status: result" in the role of a status bar and offers the result
// as its text; the family badge, the firmware file and the gauge's end too.
TEST_F(WindowScreenReaderTest, EveryResultIsAnnouncedWhereItIsShown)
{
    const QString image = path("upgrade.img");
    const QString broken = path("short.img");
    ASSERT_TRUE(WriteTestFile(image, TestImage{}.bytes()));
    ASSERT_TRUE(WriteTestFile(broken, TestImage{.size = 100}.bytes()));
    struct Case {
        const char* what;
        std::function<void()> act;
        QString result;
    };
    const Case cases[] = {
        {"read", [&] { Click("UserOptReadDeviceBtn"); }, Done(403)},
        {"write", [&] { Click("UserOptWriteDeviceBtn"); }, Done(406)},
        {"event log",
         [&] {
             prompts.files.push_back(path("events.csv"));
             Click("UserOptLogSaveBtn");
         },
         Done(410)},
        {"bad image",
         [&] {
             prompts.files.push_back(broken);
             Click("UserOptFMOpenBtn");
         },
         Done(422, false)},
        {"image",
         [&] {
             prompts.files.push_back(image);
             Click("UserOptFMOpenBtn");
         },
         Done(422)},
        {"upgrade",
         [&] {
             prompts.answers.push_back(Prompts::Answer::Yes);  // should it be older than the detector's
             Click("UserOptFMUpgradeBtn");
         },
         Done(338)},
    };
    QAccessibleInterface* status = Iface(Status());
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->role(), QAccessible::StatusBar);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        probe.clear();
        prompts.asked.clear();
        c.act();
        ASSERT_EQ(Status()->text(), c.result);
        ExpectAnnounced(Status(), T(340), c.result);
        EXPECT_EQ(status->text(QAccessible::Name), T(340) + ": " + c.result);
        QAccessibleTextInterface* text = status->textInterface();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text(0, text->characterCount()), c.result);
        if (c.result == Done(338)) {
            // The gauge's last value change is its end.
            const auto changes = probe.of(find("UserOptFMGuage"), QAccessible::ValueChanged);
            ASSERT_FALSE(changes.empty());
            EXPECT_EQ(changes.back().value, QString::number(kFirmwareImageSize));
        }
    }

    // The badge and the firmware file: what the read and the load showed.
    probe.clear();
    Click("UserOptReadDeviceBtn");
    ExpectAnnounced(find<QLabel>("UserOptIDLabel"), T(342), QStringLiteral("QOR"));
    EXPECT_EQ(Name(find("UserOptFMFileLabel")), T(343) + ": " + image);
    probe.clear();
    prompts.files.push_back(broken);
    Click("UserOptFMOpenBtn");
    // The failed load empties the file: its name is the caption alone.
    EXPECT_TRUE(probe.announced(find("UserOptFMFileLabel"), QString()));
    EXPECT_EQ(Name(find("UserOptFMFileLabel")), T(343));
}

// The forms of the system, as a walk over their accessibility trees finds
// them: every control that takes the focus has a name, none of them a bare
// "..." or a sensor's name; in German the names of the controls without a
// caption of their own are the German texts, so they follow the language.
TEST_F(WindowScreenReaderTest, EveryFocusableControlOfEveryFormIsNamedInTheWindowsLanguage)
{
    Click("UserOptReadDeviceBtn");
    ASSERT_EQ(Status()->text(), Done(403));
    m_window->EnterFactoryMode();
    const PageImage pages = m_window->pageImage();
    const int type = FindSensorType(pages.Sensor.SensorCode);
    ASSERT_GE(type, 0);
    const RSensorType& sensor = SensorTypes[std::size_t(type)];

    // A form, and the names of some of its controls as texts of the language.
    struct Named {
        const char* control;
        std::function<QString()> name;
    };
    struct Form {
        const char* what;
        std::function<std::unique_ptr<QWidget>()> open;  // null: the main window
        std::vector<Named> names;
    };
    const std::vector<Form> forms = {
        {"main window",
         nullptr,
         {{"UserOptFMOpenBtn", [] { return T(345); }},
          {"CustomerImage", [] { return T(346); }},
          {"UserOptFMGuage", [] { return T(344); }}}},
        {"gas logger",
         [&] {
             auto dlg = std::make_unique<TGasLogDlg>(m_window->runner(), prompts, TextLookup(MessageText),
                                                     m_window.get());
             dlg->PrepareLogger();
             return dlg;
         },
         {{"SensorCheck2", [] { return T(347); }},
          {"SensorCheck3", [] { return T(348); }},
          {"SensorChart", [] { return T(349); }}}},
        {"sensor calibration",
         [&] {
             auto dlg = std::make_unique<TSensorCalDlg>(m_window->runner(), prompts, m_window.get());
             dlg->Prepare(pages, type);
             return dlg;
         },
         {{"SpanGasSpin", [&] { return T(232) + " (" + sensor.Name + ", " + sensor.Units + ")"; }}}},
        {"span gas change",
         [&] {
             auto dlg = std::make_unique<TChangeGasDlg>(m_window->runner(), m_window.get());
             dlg->PrepareTexts();
             return dlg;
         },
         {}},
        {"bump test",
         [&] {
             auto dlg = std::make_unique<TBumpTestDlg>(*m_window, m_window.get());
             dlg->Prepare(pages, type);
             return dlg;
         },
         {}},
    };

    const int german = [] {
        for (int i = 0; i < int(LanguageList.size()); ++i)
            if (LanguageList[std::size_t(i)].Name.contains(QLatin1String("German"), Qt::CaseInsensitive))
                return i;
        return -1;
    }();
    ASSERT_GE(german, 0);
    std::map<std::string, QString> english;
    for (const int language : {LanguageIndex, german}) {
        m_window->ChooseLanguage(language);
        SCOPED_TRACE(LanguageList[std::size_t(language)].Name.toStdString());
        for (const Form& form : forms) {
            SCOPED_TRACE(form.what);
            std::unique_ptr<QWidget> dialog = form.open ? form.open() : nullptr;
            QWidget* root = dialog ? dialog.get() : m_window.get();
            root->show();
            int focusable = 0;
            const std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* iface) {
                const QAccessible::State state = iface->state();
                if (state.invisible)
                    return;
                auto* widget = qobject_cast<QWidget*>(iface->object());
                // A widget with a focus proxy (a view's viewport) hands the
                // focus on to the proxy, which is walked itself.
                if (state.focusable && widget && widget != root && (widget->focusPolicy() & Qt::TabFocus)
                    && !widget->focusProxy()) {
                    ++focusable;
                    const QString name = iface->text(QAccessible::Name).trimmed();
                    SCOPED_TRACE(widget->objectName().toStdString() + " " + widget->metaObject()->className() + " "
                                 + (widget->parentWidget() ? widget->parentWidget()->objectName().toStdString() : ""));
                    EXPECT_FALSE(name.isEmpty());
                    EXPECT_NE(name, QStringLiteral("..."));
                    EXPECT_NE(name, sensor.Name);
                }
                for (int i = 0; i < iface->childCount(); ++i)
                    walk(iface->child(i));
            };
            walk(Iface(root));
            EXPECT_GT(focusable, 1);
            for (const Named& n : form.names) {
                auto* control = root->findChild<QWidget*>(QLatin1String(n.control));
                ASSERT_NE(control, nullptr) << n.control;
                EXPECT_TRUE(Name(control).startsWith(n.name())) << n.control;
                const std::string key = std::string(form.what) + n.control;
                if (language == german) {
                    EXPECT_NE(Name(control), english[key]) << n.control;
                } else {
                    english[key] = Name(control);
                }
            }
        }
    }
}

// The logger's readings and values carry their captions and the sensor's
// unit, the chart reads as its newest readings, its result line is
// announced; the calibration dialog's OK/NG box is named and announced, and
// so is the span gas change's outcome.
TEST_F(WindowScreenReaderTest, ReadingsAndToolResultsAreReadWithCaptionAndUnit)
{
    sim.withState([](SimState& s) {
        s.channels[0] = SensorValue{125, 130, 0x01, 0};
        s.channels[2] = SensorValue{405, 0, 0x02, 0};
        s.channels[1] = SensorValue{215, 0, 0x01, 0};
        s.calibrationSeconds = 1;
        s.calibrationWillPass = true;
    });
    const PageImage pages{SettingsPageFromWire(sim.state().settingsWire), SensorPageFromWire(sim.state().sensorWire)};
    const int type = FindSensorType(pages.Sensor.SensorCode);
    ASSERT_GE(type, 0);
    const QString unit = SensorTypes[std::size_t(type)].Units;
    ASSERT_FALSE(unit.isEmpty());

    TGasLogDlg logger(m_window->runner(), prompts, TextLookup(MessageText), m_window.get());
    logger.setClockFactory([] { return std::make_unique<VirtualLoggerClock>(); });
    logger.PrepareLogger();
    logger.show();
    int shown = 0;
    QObject::connect(&logger, &TGasLogDlg::runStarted, &logger, [&] {
        QObject::connect(&m_window->runner(), &OperationRunner::sample, &logger, [&](const QVariant& v) {
            if (v.canConvert<GasReading>() && ++shown == 3)
                logger.StopBtnClick();
        });
    });
    logger.StartBtnClick();  // returns when the run has ended
    ASSERT_GE(shown, 3);  // the readings in flight when Stop was pressed come too
    const auto value = [&](const char* name) { return Name(logger.findChild<QLabel*>(QLatin1String(name))); };
    EXPECT_EQ(value("SensorValueLabel1"), T(6) + ": 12.5 " + unit);
    EXPECT_EQ(value("SensorValueLabel2"), T(37) + ": 4.05");
    EXPECT_EQ(value("SensorValueLabel3"), T(38) + ": 21.5");
    EXPECT_EQ(value("CalGasLabel"), T(232) + ": " + FormatScaled(pages.Sensor.SpanGas, 1) + " " + unit);
    EXPECT_EQ(value("CalZeroLabel"), T(20) + ": " + QString::number(pages.Sensor.ZeroCount));
    EXPECT_EQ(Name(logger.findChild<QWidget*>(QStringLiteral("SensorChart"))),
              T(349) + ": 12.5, 12.5, 12.5 " + unit + " (" + T(350) + ")");
    CalibrationView view;
    view.label = T(317) + " ... " + T(35);
    view.gaugeMax = 200;
    logger.ShowCalibration(view);
    ExpectAnnounced(logger.findChild<QLabel*>(QStringLiteral("CalLabel")), T(24), view.label);

    TSensorCalDlg cal(m_window->runner(), prompts, m_window.get());
    cal.setTimings([] {
        SensorCalTimings t;
        t.firstPoll = t.pollAfterRead = t.pollAfterFailure = t.gasPollAfterRead = 100ms;
        t.gasWait = 1000ms;
        return t;
    }());
    cal.Prepare(pages, type);
    cal.show();
    auto* result = cal.findChild<QLabel*>(QStringLiteral("CalResLabel"));
    EXPECT_EQ(Name(result), T(351));
    probe.clear();
    cal.CalBtnClick();  // returns when the calibration has ended
    ASSERT_EQ(result->text(), QStringLiteral("OK"));
    ExpectAnnounced(result, T(351), QStringLiteral("OK"));
    EXPECT_TRUE(probe.announced(cal.findChild<QLabel*>(QStringLiteral("CalLabel2")), T(24) + " ... " + T(35)));

    TChangeGasDlg change(m_window->runner(), m_window.get());
    change.PrepareTexts();
    change.show();
    auto* outcome = change.findChild<QLabel*>(QStringLiteral("ResLabel"));
    change.ChangeBtnClick();  // returns when the value has been read back
    ASSERT_TRUE(outcome->text().contains(QStringLiteral(" => "))) << outcome->text().toStdString();
    ExpectAnnounced(outcome, T(289), outcome->text());
}

// Factory mode's items and button cannot be invoked while it is off: not by
// the accessibility interface's press, not by triggering the hidden action,
// not by clicking the hidden button. Only Ctrl+Shift+Return on the focused
// maker's label switches it on, after which they can.
TEST_F(WindowScreenReaderTest, FactoryItemsCannotBeInvokedUntilTheChordSwitchesFactoryModeOn)
{
    auto* function = find<QMenu>("MainMenuFunctionMenu");
    auto* turnOff = find<QPushButton>("UserOptTurnOffBtn");
    const auto menuItem = [&](const char* action) -> QAccessibleInterface* {
        QAccessibleInterface* menu = Iface(function);
        for (int i = 0; menu && i < menu->childCount(); ++i)
            if (menu->child(i)->text(QAccessible::Name) == find<QAction>(action)->text())
                return menu->child(i);
        return nullptr;
    };
    const char* const items[] = {"MainMenuGasReadingMenu", "MainMenuChangeSpangasMenu"};
    const QString statusBefore = Status()->text();
    for (const char* item : items) {
        SCOPED_TRACE(item);
        QAccessibleInterface* iface = menuItem(item);
        ASSERT_NE(iface, nullptr);
        EXPECT_TRUE(iface->state().disabled);
        EXPECT_FALSE(OpensADialog([&] { iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction()); }));
        EXPECT_FALSE(OpensADialog([&] { find<QAction>(item)->trigger(); }));
    }
    QAccessibleInterface* button = Iface(turnOff);
    EXPECT_TRUE(button->state().disabled);
    EXPECT_TRUE(button->actionInterface()->actionNames().isEmpty());
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    turnOff->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(sim.counters().wakeFrames, 0);
    EXPECT_EQ(Status()->text(), statusBefore);

    // Chords that are not the one change nothing.
    auto* maker = find<QLabel>("CustomerLabel");
    struct Chord {
        Qt::Key key;
        Qt::KeyboardModifiers held;
    };
    for (const Chord& c : {Chord{Qt::Key_Return, Qt::ControlModifier}, Chord{Qt::Key_Return, Qt::ShiftModifier},
                           Chord{Qt::Key_Space, Qt::ControlModifier | Qt::ShiftModifier}}) {
        QTest::keyClick(maker, c.key, c.held);
        EXPECT_FALSE(m_window->factoryMode()) << int(c.key) << " " << int(c.held);
    }
    m_window->activateWindow();
    maker->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(maker->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(m_window->factoryMode());
    EXPECT_TRUE(function->menuAction()->isVisible());
    for (const char* item : items) {
        SCOPED_TRACE(item);
        EXPECT_FALSE(menuItem(item)->state().disabled);
        EXPECT_TRUE(OpensADialog([&] { menuItem(item)->actionInterface()->doAction(QAccessibleActionInterface::pressAction()); }));
    }
    EXPECT_FALSE(Iface(turnOff)->state().disabled);
}

}  // namespace
