// Takes the pictures of the History window for the documentation: a
// detector with a few years of records (reads, a failed write, calibrations
// whose span count falls), its records with one chosen, and its sensor's
// ageing with the forecast, in the language chosen in the working folder's
// LUMARO.INI ([SET] LANGUAGE, 0 English, 1 German). The history is a file of
// its own in a temporary folder.
//
// Usage: history-screenshot RECORDS.png AGEING.png
// Run it in a folder with Language/ (as `make run` prepares), under a window
// system such as xvfb-run. Exit status 1 when a picture cannot be saved.
#include <cstdio>
#include <cstring>

#include <QApplication>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include "HistorySamples.h"
#include "HistoryStore.h"
#include "HistoryWindow.h"
#include "Mains.h"
#include "Prompts.h"

namespace {

using namespace history_samples;

constexpr qint64 kDayMs = 86'400'000;

std::vector<HistoryRecord> Samples(const QString& serial)
{
    const qint64 start = QDateTime(QDate(2024, 3, 4), QTime(9, 30), Qt::UTC).toMSecsSinceEpoch();
    std::vector<HistoryRecord> out;
    const int spans[] = {5480, 5210, 4890, 4655, 4390};
    for (int i = 0; i < 5; ++i) {
        const qint64 at = start + qint64(i) * 150 * kDayMs;
        out.push_back(Read(serial, at - 3'600'000));
        out.push_back(Calibration(serial, at, spans[i] + 150, spans[i]));
    }
    HistoryRecord failed = Read(serial, start + 610 * kDayMs);
    failed.operation = QStringLiteral("WriteDevice");
    failed.result = 146;
    failed.resultText = QStringLiteral("Write Device ... Failed");
    out.push_back(failed);
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: history-screenshot RECORDS.png AGEING.png\n");
        return 2;
    }
    const QString recordsFile = QString::fromLocal8Bit(argv[1]);
    const QString ageingFile = QString::fromLocal8Bit(argv[2]);
    const QString serial = QStringLiteral("QA7731K025");

    QTemporaryDir dir;
    HistoryStore store(dir.filePath(QStringLiteral("history.db")));
    for (const HistoryRecord& r : Samples(serial)) store.record(r);

    ScriptedPrompts prompts;
    TQORIRMainForm window(&prompts);
    int status = 1;
    QObject::connect(&window, &TQORIRMainForm::firstActivationDone, &window, [&] {
        QTimer::singleShot(0, &window, [&] {
            THistoryDlg dlg(window, store, &window);
            dlg.setFont(window.font());
            dlg.Prepare(serial);
            QTimer::singleShot(200, &dlg, [&] {
                auto* list = dlg.findChild<QTreeWidget*>(QStringLiteral("HistoryList"));
                list->setCurrentItem(list->topLevelItem(1));
                const bool records = dlg.grab().save(recordsFile);
                auto* tabs = dlg.findChild<QTabWidget*>(QStringLiteral("HistoryTabs"));
                tabs->setCurrentIndex(1);
                QTimer::singleShot(200, &dlg, [&, records] {
                    const bool ageing = dlg.grab().save(ageingFile);
                    if (!records || !ageing)
                        std::fprintf(stderr, "history-screenshot: a picture could not be saved\n");
                    else
                        status = 0;
                    dlg.reject();
                });
            });
            dlg.exec();
            window.close();
        });
    });
    window.show();
    app.exec();
    return status;
}
