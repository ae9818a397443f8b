// The texts that a retyped copy tends to "tidy": ASCII next to full-width punctuation, blanks,
// missing or doubled full stops, and the score's line break. Checked byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "assets/texts.h"

namespace {

namespace text = assets::text;

// Every ASCII byte of a text, in order; all other characters dropped.
std::string ascii_of(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (static_cast<unsigned char>(c) < 0x80) out += c;
  }
  return out;
}

struct QuipDetail {
  int number;
  std::string_view ascii;     // all ASCII characters of the quip, in order
  std::string_view ending;    // its last character
  std::string_view contains;  // a stretch that shows where the ASCII sits ("" = none)
};

TEST(Texts, QuipsKeepTheirAsciiPunctuationBlanksAndEndings) {
  const QuipDetail details[] = {
      {1, "", "。", ""},
      {2, ".", ".", ""},
      {3, ".", ".", ""},
      {4, "....", ".", "我靠...谁"},
      {5, "-.", ".", "是-婊子"},
      {6, "..tm.", ".", "问题.女人"},
      {7, "", "；", ""},
      {8, ".", ".", ""},
      {9, ".", ".", ""},
      {10, "MavrelMavrel.", ".", "得了Mavrel的病"},
      {11, ".", ".", ""},
      {12, ".", ".", ""},
      {13, ".", ".", ""},
      {14, ".", ".", "一句：去"},
      {15, "-.", ".", "百-度"},
      {16, ".", ".", ""},
      {17, "Tovrekh.", ".", "Tovrekh解决"},
      {18, ".", ".", ""},
      {19, ".", ".", ""},
      {20, ".", ".", ""},
      {21, "ta", "开", "将ta心门"},
      {22, ".", ".", ""},
      {23, ".", ".", ""},
      {24, ".", ".", ""},
      {25, ".", ".", ""},
      {26, ".", ".", ""},
      {27, "54 ..", ".", "前4 个.."},
      {28, ",,2", "集", "人,在连续剧里,最多只能活2集"},
      {29, " ", "了", "是我 被子"},
      {30, " ", "。", "考试 我"},
  };
  static_assert(std::size(details) == text::quips.size());
  for (const QuipDetail& d : details) {
    SCOPED_TRACE(testing::Message() << "quip " << d.number);
    std::string_view quip = text::quips[d.number - 1];
    EXPECT_EQ(ascii_of(quip), d.ascii);
    EXPECT_TRUE(quip.ends_with(d.ending)) << quip;
    EXPECT_NE(quip.find(d.contains), std::string_view::npos) << quip;
    EXPECT_EQ(quip.find_first_of("\r\n"), std::string_view::npos);
  }
}

TEST(Texts, TauntsKeepTheirLeadingBlanks) {
  struct {
    int number;
    std::string_view ascii;
    std::string_view start;
    std::string_view ending;
  } const details[] = {
      {1, "  60", "  小样儿", "60关！"}, {2, "   ", "   唉", "失败了！"},
      {3, "", "人和猪", "不是人！"},     {4, "", "老鼠", "病猫。"},
      {5, "", "实力", "骚年！"},
  };
  static_assert(std::size(details) == text::taunts.size());
  for (const auto& d : details) {
    SCOPED_TRACE(testing::Message() << "taunt " << d.number);
    std::string_view taunt = text::taunts[d.number - 1];
    EXPECT_EQ(ascii_of(taunt), d.ascii);
    EXPECT_TRUE(taunt.starts_with(d.start)) << taunt;
    EXPECT_TRUE(taunt.ends_with(d.ending)) << taunt;
  }
}

TEST(Texts, ScoreAndLevelPartsKeepTheirBlanksAndLineBreak) {
  // A full-width colon (U+FF1A) and two ASCII blanks; 关, CR, LF.
  EXPECT_EQ(text::score_prefix,
            "\xe4\xbd\xa0\xe7\x9a\x84\xe6\x88\x90\xe7\xbb\xa9\xe4\xb8\xba"
            "\xef\xbc\x9a\x20\x20");
  EXPECT_EQ(text::score_suffix, "\xe5\x85\xb3\x0d\x0a");
  EXPECT_EQ(text::level_prefix, "\xe7\xac\xac\x20");
  EXPECT_EQ(text::level_suffix, "\x20\xe5\x85\xb3");
  EXPECT_EQ(std::string(text::level_prefix) + "1" + std::string(text::level_suffix),
            text::level_one);
}

}  // namespace
