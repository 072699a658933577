/*
 * Keeps the two program-wide records: the state is built on demand and can be dropped, the
 * configuration stays until exit.
 */
#include "base/app_state.h"

#include <memory>

namespace {
std::unique_ptr<AppState> &StatePtr()
{
    static std::unique_ptr<AppState> state;
    return state;
}
}  // namespace

AppState &GetAppState()
{
    auto &p = StatePtr();
    if (!p)
        p = std::make_unique<AppState>();
    return *p;
}

void DestroyAppState()
{
    // A later GetAppState builds a fresh record with default values.
    StatePtr().reset();
}

bool AppStateExists()
{
    return StatePtr() != nullptr;
}

AppConfig &RawAppConfig()
{
    static AppConfig config;
    return config;
}
