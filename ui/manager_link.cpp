/*
 * Holds the one link through which the commands reach the Manager, testing each callback before
 * its call, so an unset link makes both commands do nothing.
 */
#include "ui/manager_link.h"

namespace {

ManagerLink &Link()
{
    static ManagerLink link;
    return link;
}

bool ManagerOpen()
{
    return Link().isOpen && Link().isOpen();
}

}  // namespace

void SetManagerLink(ManagerLink link)
{
    Link() = std::move(link);
}

void OpenManagerSheet(HWND mainWindow)
{
    if (Link().open && !ManagerOpen())
        Link().open(mainWindow);
}

void OpenOrCloseManager(HWND mainWindow)
{
    if (!ManagerOpen()) {
        OpenManagerSheet(mainWindow);
        return;
    }
    if (Link().close)
        Link().close();
}
