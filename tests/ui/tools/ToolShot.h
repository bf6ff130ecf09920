#pragma once
// Shared steps of the programs that take the sensor tools' pictures from the
// main window.
#include <cstdio>
#include <functional>

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "Mains.h"

// Saves the picture of dialog in file unless the run went wrong (failure not
// null): 0, else 1 with one line on standard error.
inline int SaveToolShot(QWidget& dialog, const QString& file, const char* program, const char* failure)
{
    if (failure) {
        std::fprintf(stderr, "%s: %s\n", program, failure);
        return 1;
    }
    if (!dialog.grab().save(file)) {
        std::fprintf(stderr, "%s: the picture could not be saved in %s\n", program, qPrintable(file));
        return 1;
    }
    return 0;
}

// Shows the window and, once it is up, runs before and triggers its menu item
// action; returns when the window has closed.
inline void RunFromMenu(QApplication& app, TQORIRMainForm& window, const char* action,
                        const std::function<void()>& before = {})
{
    QObject::connect(&window, &TQORIRMainForm::firstActivationDone, &window, [&window, action, before] {
        QTimer::singleShot(0, &window, [&window, action, before] {
            if (before)
                before();
            window.findChild<QAction*>(QLatin1String(action))->trigger();
        });
    });
    window.show();
    app.exec();
}
