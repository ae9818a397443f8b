/*
 * Checks how the kit plans its Chinese fonts and which families it then opens. The parameterised
 * cases hand plan_fonts a predicate that says which families are installed, then compare the song,
 * hei, kai and default faces it picks and look for each chosen family in the generated config XML.
 * The fixture tests run against the fonts on the machine itself. They check which family each
 * definition face opens, that the plan comes back after shutdown and init, and that the font map
 * offers only candidate and generic families. They also check that every text the game draws has
 * no unknown glyphs in its face.
 */
#include <set>
#include <string>
#include <vector>

#include "assets/texts.h"
#include "support.h"

namespace {

using rt::kit::detail::font_plan;
using rt::kit::detail::opened_family;
using rt::kit::detail::plan_fonts;
using rt::kit::detail::text_context;

// One set of installed families and the family expected for each face; an empty string means no
// family is expected, and name becomes the test's suffix.
struct PlanCase {
  const char* name;
  std::set<std::string> installed;
  const char* song;
  const char* hei;
  const char* kai;
  const char* default_face;
};

class FontPlanTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(FontPlanTest, MapsEachFaceToAnInstalledFamilyOfItsKindOrTheNearestPresent) {
  const PlanCase& c = GetParam();
  // The predicate answers true only for exact names in the case's set, so plan_fonts sees nothing
  // else as installed.
  const auto plan =
      plan_fonts([&](std::string_view f) { return c.installed.contains(std::string(f)); });
  EXPECT_EQ(plan.song, c.song);
  EXPECT_EQ(plan.hei, c.hei);
  EXPECT_EQ(plan.kai, c.kai);
  EXPECT_EQ(plan.default_face, c.default_face);
  // Each non-empty family must be named somewhere in the config XML; the empty ones, as in
  // no_cjk_font, are skipped since nothing is aliased to them.
  for (const char* family : {c.song, c.hei, c.kai}) {
    if (*family) {
      EXPECT_NE(plan.config_xml.find(family), std::string::npos) << family;
    }
  }
}

// The cases trace the fallbacks: without a kai family, kai takes the serif family; with only the
// sans family, or only the kai family, all three faces take that one; with no CJK family the faces
// stay empty and the default face becomes sans-serif instead of 宋体.
INSTANTIATE_TEST_SUITE_P(
    Installed, FontPlanTest,
    ::testing::Values(PlanCase{"noto_and_kai",
                               {"Noto Serif CJK SC", "Noto Sans CJK SC", "AR PL UKai CN"},
                               "Noto Serif CJK SC",
                               "Noto Sans CJK SC",
                               "AR PL UKai CN",
                               "宋体"},
                      PlanCase{"no_kai_face",
                               {"Noto Serif CJK SC", "Noto Sans CJK SC"},
                               "Noto Serif CJK SC",
                               "Noto Sans CJK SC",
                               "Noto Serif CJK SC",
                               "宋体"},
                      PlanCase{"sans_only",
                               {"Noto Sans CJK SC"},
                               "Noto Sans CJK SC",
                               "Noto Sans CJK SC",
                               "Noto Sans CJK SC",
                               "宋体"},
                      PlanCase{"kai_only",
                               {"AR PL UKai CN"},
                               "AR PL UKai CN",
                               "AR PL UKai CN",
                               "AR PL UKai CN",
                               "宋体"},
                      PlanCase{"no_cjk_font", {"DejaVu Sans"}, "", "", "", "sans-serif"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// With nothing installed, plan_fonts must produce no config XML at all.
TEST(FontPlan, WithoutAnyCjkFontAddsNoAliases) {
  const auto plan = plan_fonts([](std::string_view) { return false; });
  EXPECT_TRUE(plan.config_xml.empty());
}

class FontsTest : public kit_test::KitTest {};

// fonts-noto-cjk is a run-time dependency: the faces must land on it, not on a Latin fallback.
TEST_F(FontsTest, DefinitionFacesOpenTheAliasedCjkFamilies) {
  // ASSERT, not EXPECT, since the checks below compare against these two families and mean nothing
  // without them.
  ASSERT_EQ(font_plan().song, "Noto Serif CJK SC");
  ASSERT_EQ(font_plan().hei, "Noto Sans CJK SC");
  // The same face asked for by two names and at different pixel sizes must open the same serif
  // family.
  EXPECT_EQ(opened_family("宋体", 12), "Noto Serif CJK SC");
  EXPECT_EQ(opened_family("SimSun", 16), "Noto Serif CJK SC");
  EXPECT_EQ(opened_family("微软雅黑", 14), "Noto Sans CJK SC");
  EXPECT_EQ(opened_family("楷体", 12), font_plan().kai);
  EXPECT_EQ(font_plan().default_face, "宋体");
}

TEST_F(FontsTest, FontsComeBackAfterShutdown) {
  // A full shutdown and init must set the fonts up again, so the song face opens its planned
  // family once more.
  rt::kit::shutdown();
  rt::kit::init();
  EXPECT_EQ(opened_family("宋体", 12), font_plan().song);
}

// The kit's font map offers the candidate families and nothing else, so only their faces are
// sorted when a font is opened. (Pango adds its generic names itself.)
TEST_F(FontsTest, OffersOnlyTheCandidateFamilies) {
  // The only non-generic families the font map may offer.
  const std::set<std::string> candidates{
      "Noto Serif CJK SC",   "Source Han Serif SC", "AR PL UMing CN",    "AR PL SungtiL GB",
      "Noto Sans CJK SC",    "Source Han Sans SC",  "WenQuanYi Zen Hei", "WenQuanYi Micro Hei",
      "Droid Sans Fallback", "AR PL UKai CN",       "AR PL KaitiM GB"};
  PangoFontFamily** families = nullptr;
  int count = 0;
  // Pango allocates the families array; the names are copied into strings before g_free releases
  // it.
  pango_font_map_list_families(pango_context_get_font_map(text_context()), &families, &count);
  std::set<std::string> offered;
  for (int i = 0; i < count; ++i) offered.insert(pango_font_family_get_name(families[i]));
  g_free(families);
  EXPECT_TRUE(offered.contains(font_plan().song));
  EXPECT_TRUE(offered.contains(font_plan().hei));
  const std::set<std::string> generic{"Sans", "Serif", "Monospace", "System-ui"};
  // Any offered family outside both sets fails, with its name in the message.
  for (const std::string& family : offered) {
    EXPECT_TRUE(candidates.contains(family) || generic.contains(family)) << family;
  }
}

struct DrawnText {
  std::string text;
  std::string face;  // empty: the kit's default font
};

// Every text the game and the kit draw themselves, in the face each is drawn in. (A message
// box's title is the window manager's.)
std::vector<DrawnText> drawn_texts() {
  using namespace assets::text;
  const std::string song = "宋体";
  const std::string box = "微软雅黑";
  std::vector<DrawnText> texts{{std::string(title), song},
                               {std::string(again), song},
                               {std::string(miss_message), box},
                               {std::string(out_message), box},
                               {std::string(ok_button), box}};
  // Level labels from 1 to 999 are all checked, so every digit is checked in each position.
  for (int level = 1; level <= 999; ++level) {
    texts.push_back(
        {std::string(level_prefix) + std::to_string(level) + std::string(level_suffix), song});
  }
  // Each taunt is checked behind a score line with a fixed score of 50.
  for (const std::string_view taunt : taunts) {
    texts.push_back(
        {std::string(score_prefix) + "50" + std::string(score_suffix) + std::string(taunt), song});
  }
  // Quips carry an empty face, so they are laid out in the kit's default font.
  for (const std::string_view quip : quips) texts.push_back({std::string(quip), ""});
  return texts;
}

// Each text is laid out at 16 pixels in a 400 x 200 box; a glyph the face lacks counts as unknown,
// and a failure names the text and the face the job actually chose.
TEST_F(FontsTest, EveryDrawnTextHasAllItsGlyphsInItsFace) {
  for (const DrawnText& drawn : drawn_texts()) {
    rt::TextStyle style;
    style.face = drawn.face;
    style.pixel_size = 16;
    const auto job = rt::kit::detail::label_job(drawn.text, style, {400, 200});
    const auto layout = rt::kit::detail::make_layout(job);
    EXPECT_EQ(pango_layout_get_unknown_glyphs_count(layout.get()), 0)
        << drawn.text << " in " << job.face;
  }
}

}  // namespace
