#pragma once
// The operating-system services the history needs, one call each.
#include <QString>

namespace HistoryPlatform {

// The login name of the user running the tool; empty when the system does
// not say.
QString UserLogin();

}  // namespace HistoryPlatform
