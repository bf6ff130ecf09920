#include "HistoryWarningLine.h"

#include <QBoxLayout>
#include <QLabel>

#include "HistorySession.h"
#include "MessageTable.h"

namespace {
constexpr int kStoreFailedText = 505;
constexpr int kServerFailedText = 506;
}  // namespace

HistoryWarningLine::HistoryWarningLine(QBoxLayout* layout, int index, QWidget* parent)
    : QObject(parent), m_label(new QLabel(parent))
{
    m_label->setObjectName(QStringLiteral("HistoryWarningLabel"));
    m_label->setAccessibleName(QStringLiteral("History warning"));
    m_label->setFrameShape(QFrame::Panel);
    m_label->setFrameShadow(QFrame::Sunken);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setAutoFillBackground(true);
    QPalette p = m_label->palette();
    p.setColor(QPalette::Window, QColor(255, 255, 0));
    p.setColor(QPalette::WindowText, QColor(0, 0, 0));
    m_label->setPalette(p);
    m_label->hide();
    layout->insertWidget(index, m_label);
}

void HistoryWarningLine::Poll()
{
    HistoryRecorder* recorder = HistorySession::Recorder();
    if (!recorder)
        return;
    const QString store = recorder->storeWarning().takeUntold();
    const QString server = recorder->serverWarning().takeUntold();
    if (store.isEmpty() && server.isEmpty())
        return;
    // The bench's own record failing matters more than the server.
    m_label->setText(MessageText(store.isEmpty() ? kServerFailedText : kStoreFailedText));
    m_label->setToolTip(store.isEmpty() ? server : store);
    m_label->show();
}
