/*
 * Keeps the one program-wide state record behind a static pointer, so that shutdown can end its
 * life at a chosen moment. A later GetAppState would make a fresh record with default values.
 */
#include "base/app_state.h"

#include <algorithm>
#include <iterator>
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

int DeviceButtonAction(const AppState &app, unsigned virtualKey)
{
    int action = 0;
    // A count above 16 would read past deviceButtons, so it is capped.
    const uint32_t count = std::min<uint32_t>(app.deviceButtonCount, std::size(app.deviceButtons));
    for (uint32_t i = 0; i < count; ++i)
        if (app.deviceButtons[i].keyCode == static_cast<uint8_t>(virtualKey))
            action = app.deviceButtons[i].action;
    return action;
}
