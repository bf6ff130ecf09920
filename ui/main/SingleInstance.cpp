#include "SingleInstance.h"

#include <QDir>
#include <QLockFile>

namespace {

// The user's login name, reduced to characters safe in a file name.
QString UserTag()
{
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("USERNAME");
    QString tag;
    for (QChar c : user) {
        if (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char('.'))
            tag += c;
    }
    return tag;
}

}  // namespace

SingleInstanceGuard::SingleInstanceGuard(const QString& name, const QString& folder)
{
    // The guard is each user's own: the temporary folder may be shared by all
    // users (as /tmp is), and another user's program, or the lock its crash
    // left behind (which this user may not remove), must not block a start.
    QString file = name;
    if (folder.isEmpty()) {
        const QString user = UserTag();
        if (!user.isEmpty())
            file += QLatin1Char('-') + user;
    }
    const QString dir = folder.isEmpty() ? QDir::tempPath() : folder;
    m_path = QDir(dir).filePath(file + QStringLiteral(".lock"));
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
