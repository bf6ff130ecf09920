#include "SingleInstance.h"

#include <QDir>
#include <QLockFile>

SingleInstanceGuard::SingleInstanceGuard(const QString& name, const QString& folder)
{
    const QString dir = folder.isEmpty() ? QDir::tempPath() : folder;
    m_path = QDir(dir).filePath(name + QStringLiteral(".lock"));
    m_lock = std::make_unique<QLockFile>(m_path);
    // Only a holder that no longer runs makes the lock stale; a long-running
    // first instance must keep it however old the file is.
    m_lock->setStaleLockTime(0);
}

SingleInstanceGuard::~SingleInstanceGuard() = default;

bool SingleInstanceGuard::tryAcquire()
{
    if (m_held)
        return true;
    // tryLock removes a lock whose process has ended and then takes it.
    m_held = m_lock->tryLock(0);
    return m_held;
}

QString SecondInstanceMessage()
{
    return QStringLiteral("Orvik Lumaro program now running...");
}
