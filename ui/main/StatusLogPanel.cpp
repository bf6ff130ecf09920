/*
 * Connects the status reading button to the shared log saving routine, which is told to save the
 * status log.
 */
#include "StatusLogPanel.h"

#include <QPushButton>

#include "LogSave.h"

StatusLogPanel::StatusLogPanel(PanelHost& host, const StatusLogWidgets& widgets, QObject* parent)
    : Panel(host, parent), m_ui(widgets)
{
    connect(m_ui.DevStatusReadingBtn, &QAbstractButton::clicked, this, &StatusLogPanel::DevStatusReadingBtnClick);
}

void StatusLogPanel::DevStatusReadingBtnClick() { RunLogSave(m_host, LogKind::Status); }
