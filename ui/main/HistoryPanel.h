#pragma once
// The opener of the History window (Etc menu): the bench's own history, the
// records of the detector last read.
#include "PanelHost.h"

class QAction;
class THistoryDlg;

class HistoryPanel : public Panel {
    Q_OBJECT
public:
    HistoryPanel(PanelHost& host, QAction* historyMenu, QObject* parent = nullptr);

    void MainMenuEtcHistoryMenuClick();

    // The serial number of the detector whose pages the window holds; empty
    // before the first read.
    static QString LastReadSerial(const PanelHost& host);

signals:
    // The window is about to be shown modally (tests drive it from here).
    void historyOpened(THistoryDlg* dialog);
};
