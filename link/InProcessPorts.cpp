/*
 * A process-wide table maps device names to port factories, and one mutex guards every access, so
 * threads may register, remove and create concurrently.
 */
#include "InProcessPorts.h"

#include <map>
#include <mutex>

namespace {

std::mutex g_mutex;
std::map<QString, InProcessPortFactory> g_factories;

}  // namespace

void RegisterInProcessPort(const QString& deviceName, InProcessPortFactory factory)
{
    std::lock_guard lock(g_mutex);
    g_factories[deviceName] = std::move(factory);
}

void UnregisterInProcessPort(const QString& deviceName)
{
    std::lock_guard lock(g_mutex);
    g_factories.erase(deviceName);
}

std::unique_ptr<SerialPort> CreateInProcessPort(const QString& deviceName)
{
    InProcessPortFactory factory;
    {
        std::lock_guard lock(g_mutex);
        const auto it = g_factories.find(deviceName);
        if (it == g_factories.end())
            return nullptr;
        // Copied so that the factory runs after the lock is released; one that calls back into
        // these functions would otherwise deadlock.
        factory = it->second;
    }
    return factory();
}
