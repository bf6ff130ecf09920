#pragma once
// A main window under the offscreen platform, in a temporary folder that is the
// current directory and holds the shipped language files.
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "Mains.h"
#include "OffscreenScreen.h"
#include "MessageTable.h"
#include "Prompts.h"
#include "SGDComms.h"
#include "Settings.h"
#include "SimDetector.h"
#include "SimOptions.h"
#include "USBtoUART.h"

// Answers like ScriptedPrompts and lets a test look at the window at the
// moment a box is shown.
class WatchingPrompts : public ScriptedPrompts {
public:
    std::function<void()> onMessage;
    Answer message(const QString& caption, const QString& text, Icon icon, Buttons buttons) override
    {
        if (onMessage)
            onMessage();
        return ScriptedPrompts::message(caption, text, icon, buttons);
    }
};

class WindowFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char arg0[] = "window_test";
        static char* argv[] = {arg0, nullptr};
        static QApplication* app = [] {
            UseOffscreenScreen(1920, 1080);
            return new QApplication(argc, argv);
        }();
        (void)app;
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_oldCurrent = QDir::currentPath();
        CopyShippedLanguages();
        ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
        ClearExtraBridgePorts();
        SetOnlyExtraBridgePorts(true);
        RememberedPort = 0;
    }

    void TearDown() override
    {
        m_window.reset();
        ClearExtraBridgePorts();
        SetOnlyExtraBridgePorts(false);
        RememberedPort = 0;
        QDir::setCurrent(m_oldCurrent);
    }

    void CopyShippedLanguages()
    {
        // The source tree from the environment, else from where this file lies.
        QString top = qEnvironmentVariable("LUMARO_SOURCE_DIR");
        if (top.isEmpty())
            top = QFileInfo(QStringLiteral(__FILE__)).absoluteDir().filePath(QStringLiteral("../.."));
        const QString source = top + QStringLiteral("/lang/Language");
        ASSERT_TRUE(QFileInfo::exists(source + QStringLiteral("/Language.INI"))) << source.toStdString();
        QDir().mkpath(path(QStringLiteral("Language")));
        for (const QFileInfo& f : QDir(source).entryInfoList(QDir::Files))
            QFile::copy(f.filePath(), path(QStringLiteral("Language/") + f.fileName()));
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Creates and shows the window and waits for its first activation.
    TQORIRMainForm& OpenWindow(TQORIRMainForm::LinkFactory factory = {})
    {
        m_window.reset();
        m_window = std::make_unique<TQORIRMainForm>(&prompts, std::move(factory));
        QSignalSpy activated(m_window.get(), &TQORIRMainForm::firstActivationDone);
        m_window->show();
        EXPECT_TRUE(activated.count() > 0 || activated.wait(5000));
        return *m_window;
    }

    // Closes the window as the user would (placement written).
    void CloseWindow()
    {
        if (m_window)
            m_window->close();
        m_window.reset();
    }

    template <typename T = QWidget>
    T* find(const char* name) const
    {
        T* w = m_window->findChild<T*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QString text(const char* name) const
    {
        auto* l = find<QLabel>(name);
        return l ? l->text() : QString();
    }
    QColor StatusBackground() const { return find<QLabel>("StatusLabel")->palette().color(QPalette::Window); }

    // The prompts of one kind ("message", "open", "save", "font"), in order.
    std::vector<ScriptedPrompts::Asked> Asked(const char* kind) const
    {
        std::vector<ScriptedPrompts::Asked> out;
        for (const auto& a : prompts.asked)
            if (a.kind == QLatin1String(kind))
                out.push_back(a);
        return out;
    }

    // A file error reported in the operation's frame: one error box under the
    // operation's name that names the file, and the red status line.
    void ExpectFileErrorReported(const QString& operationName, const QString& file) const
    {
        const auto boxes = Asked("message");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, operationName);
        EXPECT_EQ(boxes[0].icon, Prompts::Icon::Error);
        EXPECT_TRUE(boxes[0].text.contains(file)) << boxes[0].text.toStdString();
        EXPECT_EQ(StatusBackground(), QColor(255, 0, 0));
    }

    // The simulator's (or any) device path is the one bridge port.
    static void UseOnlyPort(const QString& devicePath)
    {
        UseOnlyBridgePort(devicePath);
        RememberedPort = 0;
    }

    WatchingPrompts prompts;
    std::unique_ptr<TQORIRMainForm> m_window;

private:
    QTemporaryDir m_dir;
    QString m_oldCurrent;
};

// The window opened with a simulated detector, unpaced, as its one bridge port.
class WindowWithDetector : public WindowFixture {
protected:
    static SimDetector::Options Unpaced() { return UnpacedSim(); }

    void SetUp() override
    {
        WindowFixture::SetUp();
        UseOnlyPort(sim.slavePath());
        OpenWindow();
    }

    SimDetector sim{Unpaced()};
};

// The window opened with a simulated detector, unpaced, that a test may
// replace by a fresh one (a detector turned off or hibernated answers no
// more); buttons are clicked as a program would, also on hidden panels.
class WindowWithFreshDetectors : public WindowFixture {
protected:
    std::unique_ptr<SimDetector> sim;

    void SetUp() override
    {
        WindowFixture::SetUp();
        StartDetector(UnpacedSim());
        OpenWindow();
    }
    void StartDetector(const SimDetector::Options& options)
    {
        sim = std::make_unique<SimDetector>(options);
        UseOnlyPort(sim->slavePath());
    }
    void Click(const char* name) { find<QPushButton>(name)->click(); }
};
