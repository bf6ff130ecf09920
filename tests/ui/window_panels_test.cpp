// The window as the host of its panels: the panels it builds, and operations
// that outlive the wish to end them (the close request, the window destroyed
// from inside the operation's loop).
#include <chrono>

#include <QTimer>

#include "ConfigFilePanel.h"
#include "EventLogPanel.h"
#include "FactoryPanel.h"
#include "FirmwarePanel.h"
#include "SensorToolsPanel.h"
#include "SettingsPanel.h"
#include "StatusLogPanel.h"
#include "WindowFixture.h"

namespace {

using namespace std::chrono_literals;

// Checks that the window is the parent of its panels, and that an operation in a long wait ends
// when the window is closed or destroyed. RunOperation holds the caller until the operation has
// ended, so the closing or destroying is queued on a timer beforehand and fires inside its loop.
// The operation body reaches widgets through onWindowThread. The returned value is filled if the
// window survived and empty if it did not.
class WindowPanelsTest : public WindowFixture {};

TEST_F(WindowPanelsTest, EachFeatureHasItsPanelAsAChildOfTheWindow)
{
    auto& w = OpenWindow();
    const QObject* panels[] = {&w.settingsPanel(), &w.firmwarePanel(),   &w.eventLogPanel(),   &w.statusLogPanel(),
                               &w.factoryPanel(),  &w.configFilePanel(), &w.sensorToolsPanel()};
    for (const QObject* p : panels)
        EXPECT_EQ(p->parent(), &w);
    PanelHost& host = w;
    EXPECT_EQ(host.windowWidget(), &w);
    EXPECT_EQ(host.Text(403), MessageText(403));
}

TEST_F(WindowPanelsTest, CloseRequestCancelsTheRunningOperationAndTheWindowClosesWhenItHasEnded)
{
    auto& w = OpenWindow();
    QTimer::singleShot(0, &w, [&] { w.close(); });
    // Each flag starts at the value that fails the test, so a body that never ran cannot pass.
    bool waitRanOut = true, cancelled = false, visibleAtTheEnd = false;
    const auto r = w.RunOperation(417, [&](TComSGD&, OperationContext& ctx) {
        // False means the wait was cut short; true would mean the full sixty seconds went by.
        waitRanOut = ctx.WaitFor(60s);
        cancelled = ctx.Cancelled();
        OperationRunner::onWindowThread([&] { visibleAtTheEnd = w.isVisible(); });
        return LinkResult(0);
    });
    ASSERT_TRUE(r.has_value());
    EXPECT_FALSE(waitRanOut);
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(visibleAtTheEnd);
    // The window may close a little after RunOperation returns, so its visibility is polled for up
    // to five seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, 5000));
}

TEST_F(WindowPanelsTest, WindowDestroyedFromInsideAnOperationsLoopEndsItAndRunOperationReturnsNothing)
{
    auto& w = OpenWindow();
    QTimer::singleShot(0, [&] { m_window.reset(); });
    bool cancelled = false, statusShown = false;
    const auto r = w.RunOperation(403, [&](TComSGD&, OperationContext& ctx) {
        ctx.WaitFor(60s);
        cancelled = ctx.Cancelled();
        // The window is still whole while its operation ends.
        OperationRunner::onWindowThread([&] {
            w.ShowStatus(Qt::white, Qt::black, QStringLiteral("ending"));
            statusShown = true;
        });
        return LinkResult(0);
    });
    // From here on w refers to a destroyed window; only m_window and the locals may be used.
    EXPECT_EQ(m_window, nullptr);
    EXPECT_FALSE(r.has_value());
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(statusShown);
}

}  // namespace
