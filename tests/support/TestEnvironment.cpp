// Linked into every test executable: gives each test process the environment
// it expects, whether it runs under CTest or by hand.
#include <cstdlib>

#ifndef LUMARO_SOURCE_DIR
#error "LUMARO_SOURCE_DIR must name the source tree"
#endif

namespace {

void SetDefault(const char* name, const char* value)
{
    const char* current = std::getenv(name);
    if (current && *current)
        return;
#ifdef _WIN32
    _putenv_s(name, value);
#else
    setenv(name, value, 1);
#endif
}

const bool kEnvironmentReady = [] {
    SetDefault("QT_QPA_PLATFORM", "offscreen");
    SetDefault("LUMARO_SOURCE_DIR", LUMARO_SOURCE_DIR);
    return true;
}();

} // namespace
