#include "ui/manager_link.h"

#include "base/app_state.h"
#include "base/language.h"
#include "base/settings.h"
#include "ui/toolbar.h"
#include "views/view_registry.h"

namespace {

ManagerLink &Link()
{
    static ManagerLink link;
    return link;
}

}  // namespace

void SetManagerLink(ManagerLink link)
{
    Link() = std::move(link);
}

void OpenManagerSheet(HWND mainWindow)
{
    const ManagerLink &m = Link();
    if (m.open && !(m.isOpen && m.isOpen()))
        m.open(mainWindow);
}

void OpenOrCloseManager(HWND mainWindow)
{
    const ManagerLink &m = Link();
    if (m.isOpen && m.isOpen()) {
        CloseManagerBySpace(mainWindow);
        return;
    }
    if (m.open)
        m.open(mainWindow);
}

void CloseManagerBySpace(HWND mainWindow)
{
    const ManagerLink &m = Link();
    if (!m.release || !m.release())
        return;
    if (m.searchPathChanged && m.searchPathChanged() && m.rescanCatalogue)
        m.rescanCatalogue(mainWindow);
    SaveAll(GetAppConfig());
    ApplyLanguage(LanguageRecord());
    RebuildToolbar(mainWindow);
    LayoutViews();
    InvalidateActiveViews();
    if (m.requestRefresh)
        m.requestRefresh();
    Sleep(100);
}
