#include "HistoryPanel.h"

#include <QAction>

#include "HistoryStore.h"
#include "HistoryWindow.h"
#include "KeyboardSafety.h"
#include "Settings.h"

HistoryPanel::HistoryPanel(PanelHost& host, QAction* historyMenu, QObject* parent) : Panel(host, parent)
{
    connect(historyMenu, &QAction::triggered, this, &HistoryPanel::MainMenuEtcHistoryMenuClick);
}

QString HistoryPanel::LastReadSerial(const PanelHost& host)
{
    if (!host.pagesFromDetector()) return {};
    const SettingsPage& s = host.pageImage().Settings;
    return DetectorFieldText(s.SerialNumber, sizeof s.SerialNumber).trimmed();
}

void HistoryPanel::MainMenuEtcHistoryMenuClick()
{
    // Read on the window's thread through a connection of its own; the
    // recorder writes through another, and the file's log keeps both apart.
    HistoryStore store(HistoryDatabasePath());
    const FocusReturn back(m_host.windowWidget());
    THistoryDlg dialog(m_host, store, m_host.windowWidget());
    // The window's font: the chosen language's, or the one picked with the Font menu.
    dialog.setFont(m_host.windowWidget()->font());
    dialog.Prepare(LastReadSerial(m_host));
    emit historyOpened(&dialog);
    dialog.exec();
}
