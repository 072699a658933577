// Destination descriptions as the compass draws them: HTML read as text, and a long text
// fitted above the distance with an ellipsis. Screenshots at both draw scales.
#include <gtest/gtest.h>

#include <string>

#include "base/app_state.h"
#include "manager/guidance_state.h"
#include "tests/views_geo/screenshot.h"
#include "views/description_text.h"
#include "views/geocaching_view.h"

namespace {

// The name becomes the last part of the test's name, for which gtest accepts ASCII letters, digits
// and underscores and no duplicates. The text is the exact result expected, blanks and line ends
// included.
struct TextCase {
    const char *name;
    const wchar_t *description;
    const wchar_t *text;
};

class DescriptionText : public ::testing::TestWithParam<TextCase> {};

std::string CaseName(const ::testing::TestParamInfo<TextCase> &i)
{
    return i.param.name;
}

}  // namespace

TEST_P(DescriptionText, AsAReaderSeesIt)
{
    EXPECT_EQ(DescriptionAsText(GetParam().description), GetParam().text);
}

// Rows without a tag keep their line ends and double blanks but still get entities decoded. Rows
// with tags collapse the blanks of the source and take their lines from the markup: \n\n between
// paragraphs, \n for a break. Where wchar_t has 16 bits, U+1F600 is two units, so the entity has
// to become a surrogate pair.
INSTANTIATE_TEST_SUITE_P(
    Views, DescriptionText,
    ::testing::Values(
        TextCase{"PlainTextKeepsItsLines", L"First line\r\nSecond  line", L"First line\r\nSecond  line"},
        TextCase{"PlainTextEntities", L"Tom &amp; Jerry &lt;3", L"Tom & Jerry <3"},
        TextCase{"LocLink", L"<a href=\"https://example.org/c?id=GC1\">Cache Details</a>", L"Cache Details"},
        TextCase{"BreaksAndParagraphs", L"<p>The old mill</p><p>Behind the weir<br>at the second bridge</p>",
                 L"The old mill\n\nBehind the weir\nat the second bridge"},
        TextCase{"SelfClosingBreakAndUpperCase", L"One<BR/>Two<br />Three", L"One\nTwo\nThree"},
        TextCase{"BlanksAndSourceLinesCollapse", L"<b>Park</b>   at\n  the\tgate", L"Park at the gate"},
        TextCase{"NumericAndNamedEntities", L"<i>Stra&szlig;e</i> &#252;ber &#x2192; 3&nbsp;km &quot;Z&quot;",
                 L"Stra\u00dfe \u00fcber \u2192 3 km \"Z\""},
        TextCase{"SurrogateFromAnEntity", L"<b>Ok</b> &#x1F600;", L"Ok \U0001F600"},
        TextCase{"BadEntitiesStay", L"<b>a</b> &bogus; &#xZZ; & b", L"a &bogus; &#xZZ; & b"},
        TextCase{"ScriptsStylesAndCommentsVanish",
                 L"<style>p{color:red}</style><!-- note -->Visible<script>alert(1)</script> end",
                 L"Visible end"},
        TextCase{"ACutOffTagShowsNothing", L"Text <a href=\"x", L"Text"},
        TextCase{"ListItems", L"<ul><li>Pen</li><li>Log</li></ul>", L"Pen\nLog"},
        TextCase{"OnlyTags", L"<p><br></p>", L""}),
    CaseName);

TEST(DescriptionFit, TheLongestStartThatFitsCutAfterAWord)
{
    const std::wstring text = L"An old linden tree stands by the church wall";
    // "Fits" while at most 20 characters, ellipsis included.
    auto fits = [](const std::wstring &t) { return t.size() <= 20; };
    // The first four words have 18 characters, 19 with the ellipsis. One character more would
    // still fit at 20 but leave a blank before the ellipsis; adding "stands" would need 26.
    EXPECT_EQ(FitWithEllipsis(text, fits), L"An old linden tree\u2026");
    // A text that fits whole comes back unchanged, without an ellipsis.
    EXPECT_EQ(FitWithEllipsis(L"Short", fits), L"Short");
    // One word longer than the room is cut inside it.
    EXPECT_EQ(FitWithEllipsis(std::wstring(40, L'x'), fits), std::wstring(19, L'x') + L'\u2026');
    // Nothing fits: the ellipsis alone.
    EXPECT_EQ(FitWithEllipsis(text, [](const std::wstring &t) { return t.size() <= 1; }), L"\u2026");
}

namespace {

class CompassDescriptions : public ::testing::TestWithParam<int> {
protected:
    // The inputs of the picture live in global state: scale, guide option and guidance values are
    // fixed here, and Shot() adds the description. Two shots of the same size in one test
    // therefore differ in their text alone.
    void SetUp() override
    {
        scale = GetParam();
        GetAppState().drawScale = static_cast<uint32_t>(scale);
        GetAppState().viewFlags = opt::kViewDestinationGuide;
        GuidanceState &g = GetGuidanceState();
        g.hasDestination = true;
        g.distance = 1234;
        g.heightDifference = -2350;
        g.arrowAngle = 60;
    }
    void TearDown() override
    {
        // Both states outlive the fixture; a scale of 2 or a guide left on would change the
        // pictures of later tests.
        GetAppState().drawScale = 1;
        GetAppState().viewFlags = 0;
        GetGuidanceState().destinationText.clear();
    }
    // The text must be in the guidance state before the view paints, since the picture is captured
    // once. "Dest: " is there even for an empty description. With an empty name no PNG is saved,
    // which suits pictures used just for comparison.
    Pixels Shot(int w, int h, const std::wstring &description, const std::string &name)
    {
        GetGuidanceState().destinationText = L"Dest: " + description;
        TestHost host(w, h);
        GeoCachingView view(host.hwnd());
        host.SetView(&view);
        // The view fills the host from 0,0, so rectangles computed for the same w, h and scale
        // serve directly as picture coordinates.
        view.SetPlacement({0, 0, w, h});
        const Pixels p = host.PaintAndCapture();
        if (!name.empty())
            SavePng(p, name + "_x" + std::to_string(scale));
        return p;
    }
    int scale = 1;
};

// The sentence has 89 characters, so 23 repeats give 2047 and the cut to 2000 ends inside the word
// "third".
std::wstring LongDescription()
{
    const std::wstring sentence =
        L"The cache lies below the roots of the third oak after the bridge, wrapped in a grey bag. ";
    std::wstring text;
    while (text.size() < 2000)
        text += sentence;
    return text.substr(0, 2000);
}

}  // namespace

TEST_P(CompassDescriptions, HtmlIsDrawnAsItsText)
{
    const int w = 400 * scale, h = 240 * scale;
    const Pixels html = Shot(w, h,
                             L"<p><b>Bridge View</b></p><p>Park at the gate &amp; walk 200&nbsp;m.<br>"
                             L"<a href=\"https://example.org/GC1\">Cache Details</a></p>",
                             "compass_html_description");
    const Pixels plain = Shot(w, h, L"Bridge View\n\nPark at the gate & walk 200 m.\nCache Details", "");
    EXPECT_EQ(html.data, plain.data) << "tags dropped, entities decoded, paragraphs and breaks as lines";
}

TEST_P(CompassDescriptions, ALongTextNeverRunsOverTheDistance)
{
    for (bool landscape : {true, false}) {
        SCOPED_TRACE(landscape ? "landscape" : "portrait");
        const int w = (landscape ? 400 : 240) * scale, h = (landscape ? 240 : 320) * scale;
        const Pixels p =
            Shot(w, h, LongDescription(), landscape ? "compass_long_description" : "compass_long_description_portrait");
        // In landscape the text rectangle reaches down to the window's bottom and shares columns
        // with the band: at 640x400 the text spans 0 to 330 and the band starts at 240. Clipping
        // to the rectangle would not keep them apart; the text has to be shortened.
        const CompassLayout l = ComputeCompassLayout(w, h, scale);
        // Text drawn in the text area...
        EXPECT_GT(p.CountDark({l.text.left, l.text.top, l.text.right, l.text.top + 40 * scale}), 50);
        // ...but nothing in the rows of the distance band beside it, and the band itself
        // shows only the two values (its top line the height, its bottom line the distance).
        EXPECT_EQ(p.CountDark({0, l.distance.top, l.distance.left, h}), 0);
        // Reference picture with the same guidance values and no description, so a pixel that
        // differs in the band must come from the long text.
        const Pixels band = Shot(w, h, L"", "");
        const RECT r = {l.distance.left, l.distance.top, l.distance.right, l.distance.bottom};
        int differing = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (x >= l.text.right || y >= l.distance.top)
                    differing += p.At(x, y) != band.At(x, y);
        EXPECT_EQ(differing, 0) << "the band looks as without a description";
    }
}

// The value is both the draw scale and the factor on the window size, so the proportions are the
// same in both runs.
INSTANTIATE_TEST_SUITE_P(Views, CompassDescriptions, ::testing::Values(1, 2));
