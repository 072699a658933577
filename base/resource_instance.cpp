#include "base/resource_instance.h"

namespace {
HINSTANCE g_program = nullptr;
HINSTANCE g_resources = nullptr;
}  // namespace

HINSTANCE ProgramInstance()
{
    return g_program ? g_program : GetModuleHandleW(nullptr);
}

void SetProgramInstance(HINSTANCE instance)
{
    g_program = instance;
}

HINSTANCE ResourceInstance()
{
    return g_resources ? g_resources : ProgramInstance();
}

void SetResourceInstance(HINSTANCE instance)
{
    g_resources = instance;
}

std::wstring LoadText(UINT id)
{
    // With a zero buffer size LoadStringW hands out a pointer into the resource itself,
    // so texts of any length come through whole.
    const wchar_t *text = nullptr;
    int n = LoadStringW(ResourceInstance(), id, reinterpret_cast<LPWSTR>(&text), 0);
    if (n <= 0 || !text)
        return {};
    return std::wstring(text, static_cast<size_t>(n));
}
