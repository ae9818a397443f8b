#include <set>
#include <string>

#include "support.h"

namespace {

using rt::kit::detail::font_plan;
using rt::kit::detail::opened_family;
using rt::kit::detail::plan_fonts;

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
  const auto plan =
      plan_fonts([&](std::string_view f) { return c.installed.contains(std::string(f)); });
  EXPECT_EQ(plan.song, c.song);
  EXPECT_EQ(plan.hei, c.hei);
  EXPECT_EQ(plan.kai, c.kai);
  EXPECT_EQ(plan.default_face, c.default_face);
  for (const char* family : {c.song, c.hei, c.kai}) {
    if (*family) {
      EXPECT_NE(plan.config_xml.find(family), std::string::npos) << family;
    }
  }
}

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

TEST(FontPlan, WithoutAnyCjkFontAddsNoAliases) {
  const auto plan = plan_fonts([](std::string_view) { return false; });
  EXPECT_TRUE(plan.config_xml.empty());
}

class FontsTest : public kit_test::KitTest {};

// fonts-noto-cjk is a run-time dependency: the faces must land on it, not on a Latin fallback.
TEST_F(FontsTest, DefinitionFacesOpenTheAliasedCjkFamilies) {
  ASSERT_EQ(font_plan().song, "Noto Serif CJK SC");
  ASSERT_EQ(font_plan().hei, "Noto Sans CJK SC");
  EXPECT_EQ(opened_family("宋体", 12), "Noto Serif CJK SC");
  EXPECT_EQ(opened_family("SimSun", 16), "Noto Serif CJK SC");
  EXPECT_EQ(opened_family("微软雅黑", 14), "Noto Sans CJK SC");
  EXPECT_EQ(opened_family("楷体", 12), font_plan().kai);
  EXPECT_EQ(font_plan().default_face, "宋体");
}

TEST_F(FontsTest, FontsComeBackAfterShutdown) {
  rt::kit::shutdown();
  rt::kit::init();
  EXPECT_EQ(opened_family("宋体", 12), font_plan().song);
}

}  // namespace
