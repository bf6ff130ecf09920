// QtPrompts against real dialogs under the offscreen platform: each test
// answers the dialog from a timer, as a user would.
#include <functional>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>

#include "Prompts.h"

namespace {

// Opens real message boxes and file dialogs through QtPrompts and answers them from inside their
// modal loops. App has to run first in each test, since widgets need an application object.
// WhenModal must be armed before the prompt is opened, because the prompt does not return until
// its dialog is closed. Answer joins these steps for message boxes: it records what the box
// showed, presses a button or key and returns what the prompt reported.
int argc = 1;
char arg0[] = "window_prompts_test";
char* argv[] = {arg0, nullptr};

// Built on the first call and shared by the tests after that; it is never deleted. QApplication
// keeps referring to argc and argv, so these are globals and not locals.
QApplication& App()
{
    static QApplication* app = [] {
        // Qt's own dialogs, not a platform's native ones, so they can be driven.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        return new QApplication(argc, argv);
    }();
    return *app;
}

// Calls act on the first modal widget that appears.
void WhenModal(const std::function<void(QWidget*)>& act)
{
    // The timer has no parent and frees itself once it has found a dialog; until then it looks
    // every 10 ms.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            // Stopped before act runs, so events handled during act cannot call it a second time.
            // Deletion is deferred because this code is still running inside the timer's own
            // signal.
            timer->stop();
            timer->deleteLater();
            act(w);
        }
    });
    timer->start();
}

// Holds copies of what the box showed, for checking after it has closed. The defaults match none
// of the expected values, so a box that was never seen fails the checks.
struct BoxSeen {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// Two values of press stand for keys: NoButton sends Escape and Default sends Return. Other values
// click that button, which the box must have.
Prompts::Answer Answer(Prompts::Buttons buttons, QMessageBox::StandardButton press, BoxSeen* seen,
                       Prompts::Icon icon = Prompts::Icon::Error)
{
    QtPrompts prompts(nullptr);
    WhenModal([=](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        seen->title = box->windowTitle();
        seen->text = box->text();
        seen->icon = box->icon();
        seen->buttons = box->standardButtons();
        // A box may have no default button; seen then keeps NoButton.
        if (box->defaultButton())
            seen->defaultButton = box->standardButton(box->defaultButton());
        if (press == QMessageBox::NoButton)
            QTest::keyClick(box, Qt::Key_Escape);
        else if (press == QMessageBox::Default)
            QTest::keyClick(box, Qt::Key_Return);
        else
            box->button(press)->click();
    });
    return prompts.message(QStringLiteral("Caption"), QStringLiteral("line 1\rline 2"), icon, buttons);
}

TEST(QtPrompts, MessageBoxesShowTheirButtonsAndReportTheAnswer)
{
    App();
    struct Case {
        Prompts::Buttons buttons;
        QMessageBox::StandardButton press;
        Prompts::Answer want;
        QMessageBox::StandardButtons shown;
        QMessageBox::StandardButton defaultButton;
    };
    // In the third row, for example, NoButton sends Escape to an Ok and Cancel box, and the answer
    // must be Cancel although Ok is the default.
    const Case cases[] = {
        {Prompts::Buttons::Ok, QMessageBox::Ok, Prompts::Answer::Ok, QMessageBox::Ok, QMessageBox::Ok},
        {Prompts::Buttons::OkCancel, QMessageBox::Cancel, Prompts::Answer::Cancel, QMessageBox::Ok | QMessageBox::Cancel,
         QMessageBox::Ok},
        {Prompts::Buttons::OkCancel, QMessageBox::NoButton, Prompts::Answer::Cancel,
         QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok},
        {Prompts::Buttons::YesNo, QMessageBox::Yes, Prompts::Answer::Yes, QMessageBox::Yes | QMessageBox::No,
         QMessageBox::Yes},
        {Prompts::Buttons::YesNo, QMessageBox::No, Prompts::Answer::No, QMessageBox::Yes | QMessageBox::No,
         QMessageBox::Yes},
        // Return on a question that defaults to No, and Escape, answer No.
        {Prompts::Buttons::YesNoDefaultNo, QMessageBox::Default, Prompts::Answer::No,
         QMessageBox::Yes | QMessageBox::No, QMessageBox::No},
        {Prompts::Buttons::YesNoDefaultNo, QMessageBox::NoButton, Prompts::Answer::No,
         QMessageBox::Yes | QMessageBox::No, QMessageBox::No},
        {Prompts::Buttons::YesNoDefaultNo, QMessageBox::Yes, Prompts::Answer::Yes,
         QMessageBox::Yes | QMessageBox::No, QMessageBox::No},
    };
    for (const Case& c : cases) {
        BoxSeen seen;
        EXPECT_EQ(Answer(c.buttons, c.press, &seen), c.want);
        EXPECT_EQ(seen.buttons, c.shown);
        EXPECT_EQ(seen.defaultButton, c.defaultButton);
        EXPECT_EQ(seen.title, QStringLiteral("Caption"));
        EXPECT_EQ(seen.text, QStringLiteral("line 1\nline 2"));  // CR-joined lines shown as lines
        // Critical is expected because Answer passes the Error icon unless told otherwise.
        EXPECT_EQ(seen.icon, QMessageBox::Critical);
    }
}

TEST(QtPrompts, SaveDialogStartsInTheFolderWithTheProposedNameAndAddsTheSuffix)
{
    App();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QtPrompts prompts(nullptr);
    QString folderShown;
    QStringList filtersShown;
    // Capturing locals by reference works here because the handler runs before saveFile returns.
    WhenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        folderShown = dialog->directory().absolutePath();
        filtersShown = dialog->nameFilters();
        // This is the object name inside Qt's own file dialog; a native dialog would have no such
        // child, hence the attribute set in App.
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        edit->setText(QStringLiteral("DUMP"));
        // Called by name because QFileDialog declares accept as protected.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    const QString chosen = prompts.saveFile(QStringLiteral("Save"), dir.path(), QStringLiteral("X.CSV"),
                                            QStringLiteral("CSV File|*.csv"), QStringLiteral("csv"));
    EXPECT_EQ(folderShown, QDir(dir.path()).absolutePath());
    // The part before the bar becomes the label and the part after it the pattern in brackets.
    EXPECT_EQ(filtersShown, QStringList{QStringLiteral("CSV File (*.csv)")});
    // The typed DUMP replaces the proposed X.CSV and, having no suffix, gets the given "csv",
    // which makes DUMP.csv.
    EXPECT_EQ(chosen, QDir(dir.path()).absoluteFilePath(QStringLiteral("DUMP.csv")));
}

TEST(QtPrompts, CancelledOpenDialogGivesNoFile)
{
    App();
    QtPrompts prompts(nullptr);
    // Called by name, since a plain QWidget pointer has no reject method.
    WhenModal([](QWidget* w) { QMetaObject::invokeMethod(w, "reject"); });
    EXPECT_TRUE(prompts.openFile(QStringLiteral("Open"), QDir::tempPath(), QStringLiteral("Image File|*.img"),
                                 QStringLiteral("img"))
                    .isEmpty());
}

}  // namespace
