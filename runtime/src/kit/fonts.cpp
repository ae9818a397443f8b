// The definition names Windows faces (宋体, 微软雅黑, 楷体) that Linux lacks. Fontconfig aliases,
// loaded from memory into the configuration the kit's font map uses, set them in installed CJK
// families of the same kind.
#include <array>
#include <span>

#include "kit/kit_detail.h"

namespace rt::kit::detail {
namespace {

constexpr std::array song_families{"Noto Serif CJK SC", "Source Han Serif SC", "AR PL UMing CN",
                                   "AR PL SungtiL GB"};
constexpr std::array hei_families{"Noto Sans CJK SC", "Source Han Sans SC", "WenQuanYi Zen Hei",
                                  "WenQuanYi Micro Hei", "Droid Sans Fallback"};
constexpr std::array kai_families{"AR PL UKai CN", "AR PL KaitiM GB"};

constexpr std::array song_names{"宋体", "SimSun", "新宋体", "NSimSun"};
constexpr std::array hei_names{"微软雅黑", "Microsoft YaHei"};
constexpr std::array kai_names{"楷体", "KaiTi", "楷体_GB2312"};

std::string first_installed(std::span<const char* const> families,
                            const std::function<bool(std::string_view)>& installed) {
  for (const char* family : families) {
    if (installed(family)) return family;
  }
  return {};
}

std::string alias_rules(std::span<const char* const> names, const std::string& family) {
  std::string xml;
  if (family.empty()) return xml;
  for (const char* name : names) {
    xml += "<alias binding=\"same\"><family>";
    xml += name;
    xml += "</family><prefer><family>" + family + "</family></prefer></alias>\n";
  }
  return xml;
}

using fc_pattern_ptr = std::unique_ptr<FcPattern, releaser<FcPatternDestroy>>;
using fc_object_set_ptr = std::unique_ptr<FcObjectSet, releaser<FcObjectSetDestroy>>;
using fc_font_set_ptr = std::unique_ptr<FcFontSet, releaser<FcFontSetDestroy>>;

bool family_installed(FcConfig* config, std::string_view family) {
  const std::string name(family);
  fc_pattern_ptr pattern(FcPatternCreate());
  fc_object_set_ptr objects(FcObjectSetBuild(FC_FAMILY, nullptr));
  if (!pattern || !objects) return false;
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  fc_font_set_ptr fonts(FcFontList(config, pattern.get(), objects.get()));
  return fonts && fonts->nfont > 0;
}

// The system's configuration is some fifty files of rules, and reading them is most of
// fontconfig's set-up. The kit names its families itself and sets anti-aliasing and hinting
// through Cairo, so it needs only where the fonts are: the places Debian's fonts.conf lists.
constexpr std::string_view font_places = R"(<dir>/usr/share/fonts</dir>
<dir>/usr/local/share/fonts</dir>
<dir prefix="xdg">fonts</dir>
<dir>~/.fonts</dir>
<cachedir>/var/cache/fontconfig</cachedir>
<cachedir prefix="xdg">fontconfig</cachedir>
<cachedir>~/.fontconfig</cachedir>
)";

// Only the families the plan can choose from are admitted: Pango sorts every admitted face for
// each font it opens, and the kit's texts are all its own, every glyph in these faces (a test
// lays each one out). Some 150 other faces would make that sort most of the first text's cost.
std::string candidate_families() {
  std::string xml = "<selectfont><rejectfont><pattern/></rejectfont><acceptfont>\n";
  for (const auto& families :
       {std::span<const char* const>(song_families), std::span<const char* const>(hei_families),
        std::span<const char* const>(kai_families)}) {
    for (const char* family : families) {
      xml += "<pattern><patelt name=\"family\"><string>";
      xml += family;
      xml += "</string></patelt></pattern>\n";
    }
  }
  return xml + "</acceptfont></selectfont>\n";
}

fc_config_ptr candidates_only_config() {
  fc_config_ptr config(FcConfigCreate());
  const std::string xml = "<?xml version=\"1.0\"?>\n<fontconfig>\n" + std::string(font_places) +
                          candidate_families() + "</fontconfig>\n";
  if (!config ||
      !FcConfigParseAndLoadFromMemory(config.get(), reinterpret_cast<const FcChar8*>(xml.c_str()),
                                      FcTrue) ||
      !FcConfigBuildFonts(config.get())) {
    return nullptr;
  }
  return config;
}

struct Fonts {
  fc_config_ptr config;
  FontPlan plan;
  font_map_ptr map;
  context_ptr context;

  Fonts() {
    // A configuration of our own, so the aliases live in memory only: where the fonts are and
    // which families to admit, unless that finds no CJK family, then the system's whole
    // configuration.
    // Without either (no fontconfig set-up at all) Pango falls back on the current one.
    config = candidates_only_config();
    make_plan();
    if (!config || (plan.song.empty() && plan.hei.empty() && plan.kai.empty())) {
      config.reset(FcInitLoadConfigAndFonts());
      make_plan();
    }
    if (config) {
      const std::string xml =
          "<?xml version=\"1.0\"?>\n<fontconfig>\n" + plan.config_xml + "</fontconfig>\n";
      FcConfigParseAndLoadFromMemory(config.get(), reinterpret_cast<const FcChar8*>(xml.c_str()),
                                     FcFalse);
      // The font map reads the current configuration when it is made.
      FcConfigSetCurrent(config.get());
    }
    map.reset(pango_cairo_font_map_new());
    context.reset(pango_font_map_create_context(map.get()));
    // Under a C locale Pango would pick Japanese glyph forms for the shared ideographs.
    pango_context_set_language(context.get(), pango_language_from_string("zh-cn"));
    font_options_ptr options(cairo_font_options_create());
    cairo_font_options_set_antialias(options.get(), CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_ON);
    pango_cairo_context_set_font_options(context.get(), options.get());
  }

  void make_plan() {
    plan = plan_fonts([this](std::string_view family) {
      return config && family_installed(config.get(), family);
    });
  }
};

std::unique_ptr<Fonts>& fonts_slot() {
  static std::unique_ptr<Fonts> fonts;
  return fonts;
}

// Set on the fonts' own thread while it runs.
thread_local bool on_fonts_thread = false;

// Fontconfig's set-up and the first text laid out in a face cost tens of milliseconds: they are
// done on a thread of their own while the window opens, followed by whatever text the first
// paint is known to need. The program thread waits for the thread, and takes the fonts over,
// the first time it needs them.
WorkThreads& fonts_thread() {
  static WorkThreads thread(1);
  return thread;
}

Fonts& fonts() {
  settle_fonts();
  auto& slot = fonts_slot();
  if (!slot) slot = std::make_unique<Fonts>();
  return *slot;
}

}  // namespace

FontPlan plan_fonts(const std::function<bool(std::string_view family)>& installed) {
  const std::string song = first_installed(song_families, installed);
  const std::string hei = first_installed(hei_families, installed);
  const std::string kai = first_installed(kai_families, installed);
  // A face whose own kind is missing borrows another installed CJK face, so its text still
  // shows Chinese rather than boxes.
  FontPlan plan;
  plan.song = !song.empty() ? song : !hei.empty() ? hei : kai;
  plan.hei = !hei.empty() ? hei : !song.empty() ? song : kai;
  plan.kai = !kai.empty() ? kai : !song.empty() ? song : hei;
  plan.config_xml = alias_rules(song_names, plan.song) + alias_rules(hei_names, plan.hei) +
                    alias_rules(kai_names, plan.kai);
  plan.default_face = !plan.song.empty()  ? song_names[0]
                      : !plan.hei.empty() ? hei_names[0]
                      : !plan.kai.empty() ? kai_names[0]
                                          : "sans-serif";
  return plan;
}

void start_fonts() {
  // The slot first, so that it is destroyed after the thread that fills it is joined.
  const auto& slot = fonts_slot();
  if (fonts_thread().running() || slot) return;
  fonts_thread().run([] {
    on_fonts_thread = true;
    fonts_slot() = std::make_unique<Fonts>();
  });
}

void warm_fonts(std::function<void()> work) {
  if (fonts_thread().running()) fonts_thread().run(std::move(work));
}

void settle_fonts() {
  if (!on_fonts_thread && fonts_thread().running()) fonts_thread().finish();
}

PangoContext* text_context() {
  return fonts().context.get();
}
const FontPlan& font_plan() {
  return fonts().plan;
}

std::string opened_family(std::string_view face, int pixel_size) {
  font_description_ptr description(pango_font_description_new());
  const std::string family(face);
  pango_font_description_set_family(description.get(), family.c_str());
  pango_font_description_set_absolute_size(description.get(), pixel_size * PANGO_SCALE);
  font_ptr font(pango_font_map_load_font(fonts().map.get(), text_context(), description.get()));
  if (!font) return {};
  font_description_ptr opened(pango_font_describe(font.get()));
  const char* name = pango_font_description_get_family(opened.get());
  return name ? name : "";
}

}  // namespace rt::kit::detail

// What libraries under the run time keep for good, which LeakSanitizer would otherwise report
// at the end of every sanitizer run: fontconfig, a little of what it parsed from the system's
// configuration files; libdbus, a buffer from the session bus that SDL's input-method set-up
// asks for when a window opens. Here because every program of the run time lays out text.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}
// Quietly: a program's standard error is part of what its tests check.
extern "C" const char* __lsan_default_options() {
  return "print_suppressions=0";
}

namespace rt::kit {

void init() {
  detail::start_fonts();
}

void shutdown() {
  detail::reset_text();
  detail::reset_pictures();
  detail::fonts_slot().reset();
}

}  // namespace rt::kit
