// The main window without a detector: placement, languages, factory mode, the
// edit rules of the settings view and the single-instance guard.
#include <sys/stat.h>

#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QSet>
#include <QPushButton>
#include <QSpinBox>
#include <QTextBrowser>
#include <QTextStream>

#include "Languages.h"
#include "ProfileFile.h"
#include "SingleInstance.h"
#include "WindowPlacement.h"
#include "WindowFixture.h"

namespace {

// Language files have to be in place before OpenWindow, so a test that needs InstallLanguages
// calls it first. The helpers work below the fixture's path(), where the window also keeps
// LUMARO.INI.
class WindowStartTest : public WindowFixture {
protected:
    // Installs languages named L0, L1, ... whose texts are "<name> <n>" and
    // whose menu captions are "Menu<name>".
    void InstallLanguages(int count)
    {
        // The file is declared before its stream, here and below. Destruction runs in reverse, so
        // the stream flushes its text while the file is still open.
        QFile index(path(QStringLiteral("Language/Language.INI")));
        // A failed ASSERT leaves this helper alone, not the calling test, which then runs on
        // without the files.
        ASSERT_TRUE(index.open(QIODevice::WriteOnly));
        QTextStream out(&index);
        out << "[LANGUAGE]\r\n";
        // Keys and character sets count from 1, names from 0, and the font grows with the index: i
        // = 1 writes "2=L1,2,DejaVu Sans,10".
        for (int i = 0; i < count; ++i)
            out << i + 1 << "=L" << i << "," << i + 1 << ",DejaVu Sans," << 9 + i << "\r\n";
        for (int i = 0; i < count; ++i) {
            QFile f(path(QStringLiteral("Language/L%1.INI").arg(i)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            QTextStream t(&f);
            t << "[LANGUAGE]\r\n";
            // Each file lists the captions of all languages in the same words, so the menu items
            // read alike whichever language is chosen.
            for (int k = 0; k < count; ++k)
                t << "L" << k + 1 << "=MenuL" << k << "\r\n";
            t << "[Data]\r\n";
            // The text carries both language and number, as in "L1 218", so one comparison shows
            // that a control has the right text in the right language.
            for (int n = 1; n <= 600; ++n)
                t << n << "=L" << i << " " << n << "\r\n";
        }
    }
    // The default "<absent>" is a value no test expects, so a missing key cannot be taken for an
    // empty one or for a match.
    QString settingsValue(const char* section, const char* key)
    {
        return ReadProfileString(path(QStringLiteral("LUMARO.INI")), QLatin1String(section), QLatin1String(key),
                                 QStringLiteral("<absent>"));
    }
};

// A default WindowPlacement is 500 by 780. The height comes out as that, while the width is raised
// to 520 by the window's own minimum.
TEST_F(WindowStartTest, FirstRunOpensAtTheTopLeftWithTheMinimumWidth)
{
    auto& w = OpenWindow();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("QOR LUMARO (QOR Single Gas Detector) [2.0.1.2]"));
    // Outer sizes, the frame included.
    EXPECT_EQ(w.frameGeometry().width(), 520);
    EXPECT_EQ(w.frameGeometry().height(), 780);
    EXPECT_EQ(w.pos(), QPoint(0, 0));
    // The normal view: the user panel shows, and what belongs to factory mode stays hidden until
    // the double click tested further down.
    EXPECT_TRUE(find<QWidget>("UserOptPanel")->isVisible());
    EXPECT_FALSE(find<QWidget>("FactoryOptPanel")->isVisible());
    EXPECT_FALSE(find<QWidget>("FactoryOptUnitPanel")->isVisible());
    EXPECT_FALSE(find<QWidget>("UserOptTurnOffBtn")->isVisible());
    EXPECT_FALSE(find<QMenu>("MainMenuFunctionMenu")->menuAction()->isVisible());
    EXPECT_FALSE(find<QLabel>("StatusTimeLabel")->text().isEmpty());
}

TEST_F(WindowStartTest, PlacementIsSavedAtCloseAndRestoredAtTheNextStart)
{
    auto& w = OpenWindow();
    w.resize(600, 820);
    w.move(40, 30);
    // Lets the pending resize and move events be handled before the geometry is read.
    QApplication::processEvents();
    // pos() is the corner of the frame, while size() leaves the frame out. That is why the outer
    // size is taken from frameGeometry().
    const QPoint pos = w.pos();
    const QSize outer = w.frameGeometry().size();  // the offscreen platform draws a thin frame too
    CloseWindow();
    EXPECT_EQ(settingsValue("WINDOW", "WIDTH"), QString::number(outer.width()));
    EXPECT_EQ(settingsValue("WINDOW", "HEIGHT"), QString::number(outer.height()));
    EXPECT_EQ(settingsValue("WINDOW", "LEFT"), QString::number(pos.x()));
    EXPECT_EQ(settingsValue("WINDOW", "TOP"), QString::number(pos.y()));

    // Both the inner and the outer size are compared. If the saved outer size were applied as the
    // inner one, the window would grow by its frame at each restart.
    auto& again = OpenWindow();
    EXPECT_EQ(again.size(), QSize(600, 820));
    EXPECT_EQ(again.frameGeometry().size(), outer);
    EXPECT_EQ(again.pos(), pos);
}

TEST(WindowPlacementTest, SavedPositionIsKeptOnAScreenAndBroughtBackFromAMissingOne)
{
    // QRect takes x, y, width and height, so the second screen reaches from 1280 to 3200.
    const QList<QRect> screens{QRect(0, 0, 1280, 1024), QRect(1280, 0, 1920, 1080)};
    struct Case {
        int left, top;
        QPoint expected;
    };
    // At 5000 the window is beyond both screens and goes to the right edge of the last one: 1280 +
    // 1920 - 520 = 2680. Its top stays 200, because 200 + 780 = 980 still fits into 1080.
    for (const Case c : {Case{40, 30, {40, 30}}, Case{1500, 100, {1500, 100}},       // either monitor
                         Case{5000, 200, {2680, 200}},                                // monitor gone on the right
                         Case{-900, -500, {0, 0}}}) {                                 // above and left of all
        SCOPED_TRACE(c.left);
        WindowPlacement p;
        p.width = 520;
        p.height = 780;
        p.left = c.left;
        p.top = c.top;
        EXPECT_EQ(ReachablePosition(p, screens), c.expected);
    }
}

TEST(WindowPlacementTest, APlacementIsCutToItsScreenAndMovedWhollyOntoIt)
{
    // Available areas: a 1280x720 screen (1920x1080 at 150 %) left of a
    // 1920x1040 one with a task bar.
    const QList<QRect> screens{QRect(0, 0, 1280, 720), QRect(1280, 0, 1920, 1040)};
    // The four numbers of a placement are width, height, left and top, in this order.
    struct Case {
        WindowPlacement saved;
        WindowPlacement expected;
    };
    // Size is cut first, then position follows from the cut size. In the second case 1040 becomes
    // 720, which leaves only top 0, and left becomes 1280 - 700 = 580. In the third nothing is
    // cut, and top moves up to 1040 - 800 = 240. In the fourth the window fills its screen, so its
    // corner is the screen's corner, 1280 and 0.
    for (const Case& c : {
             Case{{520, 780, 0, 0}, {520, 720, 0, 0}},            // default, too high for the first
             Case{{700, 1040, 900, 500}, {700, 720, 580, 0}},     // from a larger screen
             Case{{600, 800, 1300, 600}, {600, 800, 1300, 240}},  // its bottom below the task bar
             Case{{2500, 1200, 1400, 10}, {1920, 1040, 1280, 0}}, // larger than the second
             Case{{520, 780, 5000, 200}, {520, 780, 2680, 200}},  // a screen gone: the nearest
         }) {
        SCOPED_TRACE(c.saved.left);
        const WindowPlacement p = PlacementOnScreen(c.saved, screens);
        // Wrapped in a QRect, all four numbers are compared at once and printed together on
        // failure.
        EXPECT_EQ(QRect(p.left, p.top, p.width, p.height),
                  QRect(c.expected.left, c.expected.top, c.expected.width, c.expected.height));
    }
}

TEST(WindowPlacementTest, SavedSizesAreOuterSizesWithTheFrame)
{
    // A frame of 4-pixel borders and a 26-pixel title bar, and none (no window manager).
    for (const QMargins frame : {QMargins(4, 26, 4, 4), QMargins()}) {
        // With the first frame the inner area starts at 104, 76 and the outer rectangle is 608 by
        // 850 at 100, 50. Without a frame both rectangles are the same, so the saved corner is
        // 100, 50 in either round.
        const QRect inner(100 + frame.left(), 50 + frame.top(), 600, 820);
        const QRect outer = inner.marginsAdded(frame);
        EXPECT_EQ(FrameMargins(outer, inner), frame);
        const WindowPlacement saved = PlacementOfFrame(outer);
        EXPECT_EQ(saved.width, 600 + frame.left() + frame.right());
        EXPECT_EQ(saved.height, 820 + frame.top() + frame.bottom());
        EXPECT_EQ(QPoint(saved.left, saved.top), QPoint(100, 50));
        // Restored with the same frame, the window is as large as it was.
        EXPECT_EQ(InnerSize(saved, frame), QSize(600, 820));
    }
    // The default 500 by 780 is the outer size.
    EXPECT_EQ(InnerSize(WindowPlacement{}, QMargins(4, 26, 4, 4)), QSize(492, 750));
}

TEST_F(WindowStartTest, CloseIsRefusedWhileAFirmwareTransferRuns)
{
    auto& w = OpenWindow();
    w.setUpgradeRunning(true);
    EXPECT_FALSE(w.close());
    // No settings file exists yet, so a refused close stops before anything is saved; the accepted
    // close below writes it.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("LUMARO.INI"))));
    w.setUpgradeRunning(false);
    EXPECT_TRUE(w.close());
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("LUMARO.INI"))));
}

TEST_F(WindowStartTest, FactoryModeNeedsCtrlAndShiftOnTheMakersLabel)
{
    struct Case {
        Qt::KeyboardModifiers keys;
        bool factory;
    };
    // Each modifier alone has to fail; a check for either key instead of both would be caught by
    // the second and third cases.
    for (const Case c : {Case{Qt::NoModifier, false}, Case{Qt::ControlModifier, false},
                         Case{Qt::ShiftModifier, false}, Case{Qt::ControlModifier | Qt::ShiftModifier, true}}) {
        SCOPED_TRACE(int(c.keys));
        auto& w = OpenWindow();
        // Taken before the double click, to compare the minimum height of the normal view with the
        // one after it.
        const int normalMinimum = w.minimumHeight();
        QTest::mouseDClick(find<QLabel>("CustomerLabel"), Qt::LeftButton, c.keys);
        EXPECT_EQ(w.factoryMode(), c.factory);
        EXPECT_EQ(find<QMenu>("MainMenuFunctionMenu")->menuAction()->isVisible(), c.factory);
        EXPECT_EQ(find<QWidget>("UserOptTurnOffBtn")->isVisible(), c.factory);
        EXPECT_EQ(find<QWidget>("FactoryOptUnitPanel")->isVisible(), c.factory);
        // The design minimum (an outer size), or more when the layouts need more room.
        const int frameHeight = w.frameGeometry().height() - w.height();
        EXPECT_GE(w.minimumHeight() + frameHeight, c.factory ? 770 : 680);
        // The minimum has to grow in factory mode and to stay as it was after the three refused
        // clicks.
        EXPECT_EQ(w.minimumHeight() > normalMinimum, c.factory);
        if (c.factory) {
            // 700 lies below the factory minimum. Qt holds a resize to the minimum size, so the
            // outer height stays at 770 or more.
            w.resize(w.width(), 700);
            EXPECT_GE(w.frameGeometry().height(), 770);
        }
    }
}

TEST_F(WindowStartTest, LanguageSwitchUpdatesTheCaptionsAndSurvivesARestart)
{
    // Two languages are the least that allow a switch; the first, L0, is shown at the start
    // because no choice has been stored.
    InstallLanguages(2);
    auto& w = OpenWindow();
    EXPECT_EQ(find<QPushButton>("UserOptReadDeviceBtn")->text(), QStringLiteral("L0 218"));
    EXPECT_EQ(text("UserOptLabel2"), QStringLiteral("  L0 288"));
    // The item's object name counts from 0 but its caption key from 1: item 1 shows the entry
    // "L2=MenuL1".
    EXPECT_EQ(find<QAction>("MainMenuLangMenu1")->text(), QStringLiteral("MenuL1"));
    EXPECT_EQ(find<QWidget>("UserOptHighAlarmSpin")->accessibleName(), QStringLiteral("L0 207"));

    // The item of the language already chosen changes nothing.
    find<QAction>("MainMenuLangMenu0")->trigger();
    // The absent file shows two things: neither the start nor choosing the current language again
    // stores anything.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("LUMARO.INI"))));

    find<QAction>("MainMenuLangMenu1")->trigger();
    // The global index counts from 0, and the same number is stored under LANGUAGE, checked below
    // as "1".
    EXPECT_EQ(LanguageIndex, 1);
    EXPECT_TRUE(find<QAction>("MainMenuLangMenu1")->isChecked());
    EXPECT_FALSE(find<QAction>("MainMenuLangMenu0")->isChecked());
    EXPECT_EQ(find<QPushButton>("UserOptReadDeviceBtn")->text(), QStringLiteral("L1 218"));
    EXPECT_EQ(find<QPushButton>("DevEEPROMReadBtn")->text(), QStringLiteral("L1 257"));
    EXPECT_EQ(find<QMenu>("MainMenuLangMenu")->title(), QStringLiteral("L1 29"));
    // One label is built from two texts, 223 and 224, joined by dots.
    EXPECT_EQ(text("UserOptFMDescLabel"), QStringLiteral("L1 223 ... L1 224"));
    // Only the captions beside the user panel's values get two blanks in front.
    EXPECT_EQ(text("UserOptLabel11"), QStringLiteral("  L1 211"));
    EXPECT_EQ(text("FactoryOptUnitLabel3"), QStringLiteral("L1 229"));
    EXPECT_EQ(text("FatoryOptGasLabel8"), QStringLiteral("L1 237"));
    EXPECT_EQ(text("FatoryOptGasLabel9"), QStringLiteral("L1 239"));
    EXPECT_EQ(find<QPushButton>("UserOptTurnOffBtn")->text(), QStringLiteral("L1 242"));
    EXPECT_EQ(find<QComboBox>("UserOptDispCombo")->itemText(2), QStringLiteral("L1 215"));
    EXPECT_EQ(find<QWidget>("UserOptHighAlarmSpin")->accessibleName(), QStringLiteral("L1 207"));
    // A value label is read under its caption in the new language.
    QAccessibleInterface* serial = QAccessible::queryAccessibleInterface(find<QLabel>("UserOptSerialLabel"));
    // An ASSERT, because the next line dereferences the pointer.
    ASSERT_NE(serial, nullptr);
    // The name begins with the caption and goes on with the value. The two layout blanks in front
    // of the caption are trimmed, as they are no part of what is read out.
    EXPECT_TRUE(serial->text(QAccessible::Name).startsWith(text("UserOptLabel3").trimmed()));
    // Without this check the one above would also pass if caption and name had both stayed in the
    // old language.
    EXPECT_TRUE(text("UserOptLabel3").trimmed().startsWith(QStringLiteral("L1 ")));
    // The font comes from the language's entry in Language.INI: 9 + 1 = 10 points for L1.
    EXPECT_EQ(w.font().pointSize(), 10);
    EXPECT_EQ(settingsValue("SET", "LANGUAGE"), QStringLiteral("1"));

    // No item is triggered after the restart, so L1 can only come from the stored setting.
    CloseWindow();
    OpenWindow();
    EXPECT_EQ(find<QPushButton>("UserOptWriteDeviceBtn")->text(), QStringLiteral("L1 220"));
    EXPECT_TRUE(find<QAction>("MainMenuLangMenu1")->isChecked());
}

TEST_F(WindowStartTest, EveryInstalledLanguageGetsAnItem)
{
    // The count is larger than in the other tests, so that a menu with a small fixed number of
    // items would fail.
    InstallLanguages(7);
    OpenWindow();
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        auto* item = m_window->findChild<QAction*>(QStringLiteral("MainMenuLangMenu%1").arg(i));
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->isVisible());
        EXPECT_EQ(item->text(), QStringLiteral("MenuL%1").arg(i));
    }
    // The last item must also switch the language, not merely be shown.
    find<QAction>("MainMenuLangMenu6")->trigger();
    EXPECT_EQ(find<QPushButton>("UserOptCalBtn")->text(), QStringLiteral("L6 222"));
}

TEST_F(WindowStartTest, WithoutAnInstalledLanguageTheBuiltInEnglishIsShownWithANotice)
{
    // Removed before the window opens, as the notice is expected at the start.
    QFile::remove(path(QStringLiteral("Language/Language.INI")));
    OpenWindow();
    // The size is asserted first because the next line indexes the list.
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].text, NoLanguageNotice());
    EXPECT_EQ(find<QPushButton>("UserOptReadDeviceBtn")->text(), BuiltInEnglishText(218));
    // Keeps the comparison above from passing on two empty strings.
    EXPECT_FALSE(BuiltInEnglishText(218).isEmpty());
    // The item exists even with no language installed; it is hidden rather than missing.
    EXPECT_FALSE(find<QAction>("MainMenuLangMenu0")->isVisible());
}

TEST_F(WindowStartTest, UnreadableSettingsAndLanguageFilesAreNamedAndEnglishStandsIn)
{
    InstallLanguages(2);
    // A pipe as the settings file neither blocks the start nor is replaced at the close.
    const QString settings = path(QStringLiteral("LUMARO.INI"));
    // Opening a pipe for reading normally waits for a writer. There is none here, so a plain open
    // would hang the test instead of failing it.
    ASSERT_EQ(mkfifo(QFile::encodeName(settings).constData(), 0600), 0);
    OpenWindow();
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_TRUE(prompts.asked[0].text.contains(QDir::toNativeSeparators(settings))) << prompts.asked[0].text.toStdString();
    // Unreadable settings do not touch the languages: with no stored choice the first one is
    // shown.
    EXPECT_EQ(find<QPushButton>("UserOptReadDeviceBtn")->text(), QStringLiteral("L0 218"));

    // The other language's file turned into an endless device meanwhile.
    const QString second = path(QStringLiteral("Language/L1.INI"));
    // The old file has to go first, since QFile::link does not replace an existing one.
    ASSERT_TRUE(QFile::remove(second));
    // Reading /dev/zero to its end would never finish, so the switch returns only if the reader
    // refuses or limits such a file.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), second));
    find<QAction>("MainMenuLangMenu1")->trigger();
    EXPECT_EQ(find<QPushButton>("UserOptReadDeviceBtn")->text(), BuiltInEnglishText(218));
    EXPECT_EQ(find<QPushButton>("UserOptCalBtn")->text(), BuiltInEnglishText(222));
    // Its box, then the one saying the choice could not be stored in the pipe.
    ASSERT_EQ(prompts.asked.size(), 3u);
    EXPECT_TRUE(prompts.asked[1].text.contains(QDir::toNativeSeparators(second))) << prompts.asked[1].text.toStdString();
    EXPECT_TRUE(prompts.asked[2].text.contains(QDir::toNativeSeparators(settings)));
    CloseWindow();
    // isFile() is false for a pipe. It would be true if the close had put a regular settings file
    // in its place.
    EXPECT_FALSE(QFileInfo(settings).isFile());
}

TEST_F(WindowStartTest, EveryControlIsNamedForScreenReadersAndReachableByTab)
{
    OpenWindow();
    QSet<QWidget*> inChain;
    QWidget* start = find<QWidget>("UserOptReadDeviceBtn");
    // The focus chain is a ring, so the walk ends on coming back to start. The start itself is not
    // inserted, which is why it is allowed for separately below.
    for (QWidget* w = start->nextInFocusChain(); w != start; w = w->nextInFocusChain())
        inChain.insert(w);
    for (QWidget* w : m_window->findChildren<QWidget*>()) {
        // This test tells a value label from a caption by its Panel frame, so a value label
        // without that frame would go unchecked.
        const bool valueLabel = qobject_cast<QLabel*>(w) && static_cast<QLabel*>(w)->frameShape() == QFrame::Panel;
        const bool input = qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
                           qobject_cast<QComboBox*>(w);
        // Qt names such parts itself, for example "qt_spinbox_lineedit" for the edit inside a spin
        // box. The outer control is the one that carries the name.
        if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")) ||
            qobject_cast<QLineEdit*>(w->parentWidget()) || qobject_cast<QAbstractSpinBox*>(w->parentWidget()))
            continue;  // inner parts of composite widgets
        if (valueLabel || input) {
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
            ASSERT_NE(iface, nullptr) << w->objectName().toStdString();
            EXPECT_FALSE(iface->text(QAccessible::Name).isEmpty()) << w->objectName().toStdString();
        }
        // Tab focus is one bit of the policy, so it is masked out: StrongFocus and WheelFocus
        // contain it too.
        if (w->focusPolicy() & Qt::TabFocus) {
            EXPECT_TRUE(inChain.contains(w) || w == start) << w->objectName().toStdString();
        }
    }
    EXPECT_EQ(find<QWidget>("UserOptLowAlarmSpin")->accessibleName(), text("UserOptLabel7").trimmed());
}

TEST_F(WindowStartTest, FontMenuAppliesAndStoresTheChosenFont)
{
    InstallLanguages(1);
    auto& w = OpenWindow();
    QFont chosen(QStringLiteral("DejaVu Serif"));
    chosen.setPointSize(12);
    // The queue holds the answers to the font dialog and has to be filled before the menu item is
    // triggered.
    prompts.fonts.push_back(chosen);
    find<QAction>("MainMenuLangFontMenu")->trigger();
    EXPECT_EQ(w.font().pointSize(), 12);
    // Only the last two fields of the language's entry change: "L0,1,DejaVu Sans,9" becomes
    // "L0,1,DejaVu Serif,12".
    EXPECT_EQ(ReadProfileString(path(QStringLiteral("Language/Language.INI")), QStringLiteral("LANGUAGE"),
                                QStringLiteral("1")),
              QStringLiteral("L0,1,DejaVu Serif,12"));
    // The identity label keeps its own font.
    EXPECT_NE(find<QLabel>("UserOptIDLabel")->font().family(), QStringLiteral("DejaVu Serif"));

    prompts.fonts.push_back(std::nullopt);  // cancelled
    find<QAction>("MainMenuLangFontMenu")->trigger();
    EXPECT_EQ(w.font().pointSize(), 12);

    // A much larger font: at its smallest the window still shows every text whole.
    QFont large(QStringLiteral("DejaVu Sans"));
    large.setPointSize(18);
    prompts.fonts.push_back(large);
    find<QAction>("MainMenuLangFontMenu")->trigger();
    // The minimum size is the tightest case: whatever fits here also has room in a larger window.
    // The events are processed so that the layouts have settled before anything is measured.
    w.resize(w.minimumSize());
    QApplication::processEvents();
    for (const char* name : {"CustomerLabel", "StatusTimeLabel"}) {
        auto* l = find<QLabel>(name);
        EXPECT_GE(l->height(), l->sizeHint().height()) << name;
        EXPECT_GE(l->width(), l->sizeHint().width()) << name;
    }
    for (QPushButton* b : w.findChildren<QPushButton*>()) {
        // Hidden buttons are passed over, as a layout gives them no room.
        if (b->isVisible()) {
            EXPECT_GE(b->width(), b->sizeHint().width()) << b->objectName().toStdString();
        }
    }
}

TEST_F(WindowStartTest, UserIdEditTakesOnlyItsKeysInUpperCase)
{
    OpenWindow();
    auto* edit = find<QLineEdit>("UserOptIDEdit");
    edit->setFocus();
    // The underscore, the dot and the exclamation mark are dropped and letters turn to capitals.
    // The expected text stops at six characters, without the final 9, although a 9 is taken into a
    // shorter text below.
    QTest::keyClicks(edit, QStringLiteral("a_b.1-x!z9"));
    EXPECT_EQ(edit->text(), QStringLiteral("AB1-XZ"));
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), QStringLiteral("AB1-X"));
    // Pasted text obeys the same rule: what no key could type is dropped.
    edit->clear();
    edit->insert(QStringLiteral("ab;c"));
    EXPECT_EQ(edit->text(), QStringLiteral("ABC"));
    edit->clear();
    // A blank is one of the allowed characters and stays, unlike the semicolon above.
    edit->insert(QStringLiteral("ab c"));
    EXPECT_EQ(edit->text(), QStringLiteral("AB C"));
    edit->setCursorPosition(1);
    // Inserted after the A: the underscore is dropped and the 9 kept. The cursor therefore moves
    // by one, from 1 to 2, and not by the two characters handed in.
    edit->insert(QStringLiteral("_9"));
    EXPECT_EQ(edit->text(), QStringLiteral("A9B C"));
    EXPECT_EQ(edit->cursorPosition(), 2);
}

TEST_F(WindowStartTest, SpinEditsAreLimeWhileTheyHaveTheFocus)
{
    OpenWindow();
    auto* spin = find<QDoubleSpinBox>("UserOptHighAlarmSpin");
    auto* other = find<QSpinBox>("UserOptCalIntervalSpin");
    // The normal colour is read from a third spin box that is never given the focus here.
    const QColor normal = find<QSpinBox>("UserOptBumpIntervalSpin")->palette().color(QPalette::Base);
    // If the normal colour were lime itself, the checks below could not tell the two states apart.
    ASSERT_NE(normal, QColor(0, 255, 0));
    // Widgets get the focus only in the active window; without this the setFocus calls would
    // change no colour.
    QApplication::setActiveWindow(m_window.get());
    spin->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(spin->palette().color(QPalette::Base), QColor(0, 255, 0));
    other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(spin->palette().color(QPalette::Base), normal);
    EXPECT_EQ(other->palette().color(QPalette::Base), QColor(0, 255, 0));
}

TEST_F(WindowStartTest, UnknownSensorCodeKeepsTheAlarmLimits)
{
    auto& w = OpenWindow();
    // A copy is changed and handed back with setPageImage; ShowDeviceSettings then brings it into
    // the controls.
    PageImage image = w.pageImage();
    image.Sensor.SensorCode = 2;  // CO: 0 to 1000
    image.Sensor.HighAlarm = 5000;
    w.setPageImage(image);
    w.ShowDeviceSettings();
    auto* high = find<QDoubleSpinBox>("UserOptHighAlarmSpin");
    EXPECT_DOUBLE_EQ(high->maximum(), 1000.0);
    // The stored alarm is in tenths for this sensor: 5000 is shown as 500.0.
    EXPECT_DOUBLE_EQ(high->value(), 500.0);

    image.Sensor.SensorCode = 99;
    image.Sensor.HighAlarm = 9000;
    w.setPageImage(image);
    w.ShowDeviceSettings();
    // An unknown code has no gas name to show, so the label is emptied rather than left with the
    // previous gas.
    EXPECT_EQ(text("UserOptGasTypeLabbel"), QString());
    EXPECT_DOUBLE_EQ(high->maximum(), 1000.0);
    // The value still follows the image, 9000 giving 900.0. A spin box cuts values to its range,
    // so a lower maximum would have shown here as well.
    EXPECT_DOUBLE_EQ(high->value(), 900.0);
}

TEST_F(WindowStartTest, MakersLogoOpensTheWebSiteByMouseAndFromTheKeyboard)
{
    // The system's URL opener is replaced by a browser widget that keeps the
    // last address it was handed.
    QTextBrowser opened;
    // Qt calls the named slot with the address, so no real browser starts. The handler is global
    // and points to a local widget, so it is taken off again at the end, before that widget is
    // destroyed.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &opened, "setSource");
    OpenWindow();
    auto* logo = find<QLabel>("CustomerImage");
    QTest::mouseClick(logo, Qt::LeftButton);
    EXPECT_EQ(opened.source().scheme(), QStringLiteral("https"));

    // Cleared so that the keyboard check cannot pass on the address left by the mouse click.
    opened.setSource(QUrl());
    EXPECT_TRUE(logo->focusPolicy() & Qt::TabFocus);
    logo->setFocus();
    QTest::keyClick(logo, Qt::Key_Return);
    EXPECT_EQ(opened.source().scheme(), QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

TEST_F(WindowStartTest, ClockAndPortReset)
{
    // ClockText needs no window. Year, month, day and time are each padded to two digits: 5 March
    // becomes 03-05 and 9 seconds 09.
    EXPECT_EQ(TQORIRMainForm::ClockText(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))),
              QStringLiteral("24-03-05 14:07:09"));
    OpenWindow();
    // Any port but 0 will do, so that the reset to 0 can be seen.
    RememberedPort = 7;
    find<QAction>("MainMenuEtcPortResetMenu")->trigger();
    EXPECT_EQ(RememberedPort, 0);
}

TEST_F(WindowStartTest, SecondInstanceIsRefusedAndACrashedOnesGuardIsTakenOver)
{
    // A folder of its own keeps this test apart from a program that is running under the same
    // name.
    QTemporaryDir dir;
    {
        // The inner scope ends both guards before their name and folder are used again for the
        // stale guard below.
        SingleInstanceGuard first(QStringLiteral("QORLUMARO"), dir.path());
        ASSERT_TRUE(first.tryAcquire());
        SingleInstanceGuard second(QStringLiteral("QORLUMARO"), dir.path());
        EXPECT_FALSE(second.tryAcquire());
    }
    EXPECT_EQ(SecondInstanceMessage(), QStringLiteral("Orvik Lumaro program now running..."));

    // In the shared temporary folder each user has a guard of their own.
    {
        // qgetenv gives a null array for a variable that is not set, which differs from an empty
        // one, so either state can be put back.
        const QByteArray oldUser = qgetenv("USER");
        // These guards lie in the shared folder, so the process id in the name keeps parallel test
        // runs from refusing each other.
        const QString name = QStringLiteral("QORLUMARO-test%1").arg(QCoreApplication::applicationPid());
        qputenv("USER", "alice");
        SingleInstanceGuard alice(name);
        SingleInstanceGuard aliceAgain(name);
        // The user is changed between the constructors, and USER is restored before any
        // tryAcquire. The checks therefore hold only while a guard takes the user's name when it
        // is constructed.
        qputenv("USER", "bob");
        SingleInstanceGuard bob(name);
        if (oldUser.isNull())
            qunsetenv("USER");
        else
            qputenv("USER", oldUser);
        EXPECT_TRUE(alice.tryAcquire());
        EXPECT_FALSE(aliceAgain.tryAcquire());
        EXPECT_TRUE(bob.tryAcquire());
        EXPECT_NE(alice.lockPath(), bob.lockPath());
    }

    // A guard left by a process that has ended.
    QProcess ended;
    ended.start(QStringLiteral("true"), {});
    ASSERT_TRUE(ended.waitForStarted(5000));
    // Read while the process counts as running, because QProcess reports 0 once it has finished.
    const qint64 deadPid = ended.processId();
    // Waiting also collects the ended child, so its id no longer belongs to a process when the
    // guard is tried.
    ASSERT_TRUE(ended.waitForFinished(5000));
    SingleInstanceGuard probe(QStringLiteral("QORLUMARO"), dir.path());
    QFile stale(probe.lockPath());
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    // Three lines: process id, program name and host name. The host has to be this machine, since
    // only here can the id be checked against running processes.
    stale.write(QByteArray::number(deadPid) + "\nlumaro\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    // Closing writes the buffered text out, so the guard finds the full content.
    stale.close();
    EXPECT_TRUE(probe.tryAcquire());
}

}  // namespace
