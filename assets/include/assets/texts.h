#pragma once
// The texts the player sees, UTF-8, character for character.
#include <array>
#include <string_view>

namespace assets::text {

inline constexpr std::string_view title = "Hueroq辩色游戏";

// Quip n is quips[n - 1].
extern const std::array<std::string_view, 30> quips;

inline constexpr std::string_view level_prefix = "第 ";
inline constexpr std::string_view level_suffix = " 关";
inline constexpr std::string_view level_one = "第 1 关";

inline constexpr std::string_view miss_title = "你答错了";
inline constexpr std::string_view miss_message = "炮弹同你擦肩而过！";
inline constexpr std::string_view out_title = "你妈喊你吃饭。";
inline constexpr std::string_view out_message = "你已出局";

inline constexpr std::string_view score_prefix = "你的成绩为：  ";
inline constexpr std::string_view score_suffix = "关\r\n";

// Taunt n is taunts[n - 1].
extern const std::array<std::string_view, 5> taunts;

inline constexpr std::string_view again = "再来一次";
inline constexpr std::string_view ok_button = "确定";

}  // namespace assets::text
