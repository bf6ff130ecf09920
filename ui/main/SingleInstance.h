#pragma once
// Single-instance guard: a lock file that one running process holds. A lock
// left behind by a process that has ended (a crash) is taken over.
#include <memory>

#include <QString>

class QLockFile;

class SingleInstanceGuard {
public:
    // The lock file name in folder; when folder is empty, name and the
    // user's login name in the system's temporary folder.
    explicit SingleInstanceGuard(const QString& name = QStringLiteral("QORLUMARO"), const QString& folder = {});
    ~SingleInstanceGuard();
    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

    // True when this process now holds the guard (also when it already did);
    // false while another running process holds it.
    bool tryAcquire();
    bool held() const { return m_held; }
    QString lockPath() const { return m_path; }

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
    bool m_held = false;
};

// The message a second start shows before it ends.
QString SecondInstanceMessage();
