// The command line of the demo: "/demo", alone or before a file to import instead.
#include <gtest/gtest.h>

#include <string>

#include "app/demo.h"

TEST(DemoCommandLine, OnlyTheWordDemoStartsIt)
{
    struct Case {
        const wchar_t *line;
        bool demo;
    } cases[] = {
        {L"/demo", true},         {L"  /DEMO  ", true},          {L"-demo", true},
        {L"/demo \"C:\\a b.gpx\"", true}, {L"", false},          {L"/demos", false},
        {L"C:\\demo.gpx", false}, {L"\"/demo\"", false},         {L"/dem", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsDemoCommandLine(c.line), c.demo) << std::string(c.line, c.line + wcslen(c.line));
}
