// What the program holds between bursts of work. A long session would otherwise keep more and
// more: glibc raises its mmap threshold each time a large buffer is freed, so later window-sized
// buffers come from the heap and stay there; the workers' arenas keep what they freed; and every
// page of the CJK fonts that a text once touched stays mapped (megabytes per face, most of it
// tables read once while a face is opened). The font pages stay in the page cache, shared with
// every other program: once dropped from our mappings, a later text maps back what it needs.
#include <malloc.h>
#include <sys/mman.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "kit/kit_detail.h"

namespace rt::kit {
namespace {

// Set by whichever thread lays out text.
std::atomic<bool> fonts_used{false};

bool font_file(std::string_view path) {
  for (const std::string_view ext : {".ttc", ".otf", ".ttf", ".otc"}) {
    if (path.ends_with(ext)) return true;
  }
  return false;
}

}  // namespace

void tune_allocator() {
  // Fixed thresholds keep glibc from adjusting them upwards: a buffer of 128 kB or more (a
  // scaled picture, a text canvas, a window image) goes back to the system when freed.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  mallopt(M_TRIM_THRESHOLD, 512 * 1024);
  // One heap for every thread: the fonts' thread and the picture workers would otherwise each
  // keep an arena of their own with what they freed, some hundreds of kB in all, for a handful
  // of allocations that seldom meet (per-thread caches take most small ones without a lock).
  mallopt(M_ARENA_MAX, 1);
}

namespace {

void release_font_pages() {
  // Reading the list of mappings costs more than the trim: only when text touched the fonts.
  if (!fonts_used.exchange(false)) return;
  FILE* maps = std::fopen("/proc/self/maps", "re");
  if (!maps) return;
  char line[512];
  while (std::fgets(line, sizeof line, maps)) {
    unsigned long start = 0, end = 0;
    char perms[5] = {};
    int path_at = 0;
    if (std::sscanf(line, "%lx-%lx %4s %*s %*s %*s %n", &start, &end, perms, &path_at) < 3) {
      continue;
    }
    std::string_view path(line + path_at);
    if (!path.empty() && path.back() == '\n') path.remove_suffix(1);
    // Read-only file mappings only: nothing in them can be lost.
    if (perms[0] != 'r' || perms[1] != '-' || !font_file(path)) continue;
    madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
  }
  std::fclose(maps);
}

}  // namespace

void release_idle_memory() {
  malloc_trim(0);
  release_font_pages();
  // Last: a worker unmaps the copies, which would hold up the calls above meanwhile.
  detail::drop_picture_box_copies();
}

namespace detail {

void note_fonts_used() {
  fonts_used.store(true, std::memory_order_relaxed);
}

}  // namespace detail
}  // namespace rt::kit
