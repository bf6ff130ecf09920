#pragma once
// A sensor tool's dialog opened from the main window and driven inside its
// modal loop.
#include <functional>

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTimer>

#include "SensorToolsPanel.h"

// Opens the dialog by open() and runs drive inside its modal loop; the dialog
// is then closed (by Close when it has one) and the call returns once it has
// gone.
template <typename Dlg>
void WithToolDialog(SensorToolsPanel& panel, void (SensorToolsPanel::*opened)(Dlg*), const std::function<void()>& open,
                    const std::function<void(Dlg&)>& drive)
{
    bool shown = false;
    const auto c = QObject::connect(&panel, opened, [&](Dlg* dlg) {
        shown = true;
        QTimer::singleShot(0, dlg, [&drive, dlg] {
            drive(*dlg);
            if (auto* close = dlg->template findChild<QPushButton*>(QStringLiteral("CloseBtn")))
                close->click();
            else
                dlg->close();
        });
    });
    open();
    QObject::disconnect(c);
    ASSERT_TRUE(shown);
}
