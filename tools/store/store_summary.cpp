// The listing: one line per record with its label, the part that loads it, the palette
// range and mode it is loaded with, and what colours its pixels use.
#include "store_summary.h"

#include <algorithm>
#include <cstdio>

namespace store {

// One pass over the pixels fills the histogram; the later figures on colours come from it without
// reading the pixels again. Because the second loop climbs through the indices, the first non-zero
// count gives the lowest colour and the last one gives the highest.
PixelSummary Summarize(const driver::PictureRecord& record) {
  PixelSummary summary;
  for (uint8_t pixel : record.pixels) ++summary.histogram[pixel];
  std::array<int, 256> order{};
  for (int c = 0; c < 256; ++c) order[c] = c;
  // Stability matters here: order starts ascending, so colours with equal counts keep the lower
  // index first. If 5 and 9 both occur 100 times, 5 precedes 9.
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return summary.histogram[a] > summary.histogram[b]; });
  bool seen = false;
  for (int c = 0; c < 256; ++c) {
    if (summary.histogram[c] == 0) continue;
    ++summary.distinct_colors;
    if (!seen) summary.lowest_color = c;
    summary.highest_color = c;
    seen = true;
  }
  // Unused colours sort last with a count of zero, so the cap keeps them out: a picture of two
  // colours reports 2, not 3.
  summary.most_used_count = std::min(summary.distinct_colors, 3);
  for (int i = 0; i < summary.most_used_count; ++i) summary.most_used[i] = order[i];
  for (uint8_t component : record.palette) summary.wide_palette_bytes += component > 63;
  return summary;
}

namespace {

// "a-b, c, d-e" for the indices where `in` holds.
std::string Ranges(const std::array<bool, 256>& in) {
  std::string text;
  for (int i = 0; i < 256;) {
    if (!in[i]) {
      ++i;
      continue;
    }
    // j ends on the last index of the run, and its bound is tested before in[j + 1] is read. With
    // 0, 15, 16 and 17 set, the result is "0, 15-17".
    int j = i;
    while (j + 1 < 256 && in[j + 1]) ++j;
    if (!text.empty()) text += ", ";
    text += std::to_string(i);
    if (j > i) text += "-" + std::to_string(j);
    i = j + 1;
  }
  return text.empty() ? "none" : text;
}

}  // namespace

std::string UsedValueRanges(const driver::PictureRecord& record) {
  std::array<bool, 256> used{};
  for (uint8_t v : record.pixels) used[v] = true;
  return Ranges(used);
}

std::string NonBlackRanges(const driver::PictureRecord& record) {
  std::array<bool, 256> lit{};
  for (int e = 0; e < 256; ++e) {
    // The OR is non-zero as soon as one component is, so 0, 0, 1 already counts as non-black.
    lit[e] = record.palette[3 * e] | record.palette[3 * e + 1] | record.palette[3 * e + 2];
  }
  return Ranges(lit);
}

std::string ListHeading() {
  char line[256];
  // These column widths must stay in step with the formats in ListLine, or headings and values
  // drift apart.
  std::snprintf(line, sizeof line, "%2s  %-12s  %-18s  %-8s  %-4s  %-6s  %-7s  %-7s  %s", "#",
                "label", "loaded by", "palette", "mode", "transp", "colours", "range", "most used");
  return std::string(line) + "\n    values used / non-black palette entries";
}

std::string ListLine(int index, const driver::PictureRecord& record) {
  const driver::PictureUse& use = driver::kPictureUses[index];
  const PixelSummary summary = Summarize(record);
  char line[256];
  std::string text;
  if (use.label.empty()) {
    std::snprintf(line, sizeof line, "%2d  %-12s  %-18s  %-8s  %-4s  %-6s", index, "-",
                  "(not loaded)", "-", "-", "-");
  } else {
    char range[16];
    std::snprintf(range, sizeof range, "%d-%d", use.first, use.last);
    // The precision passes each text's length, so no terminating zero is needed. Widths are
    // minimums: a longer label shifts the later columns instead of being cut.
    std::snprintf(line, sizeof line, "%2d  %-12.*s  %-18.*s  %-8s  %-4d  %-6d", index,
                  static_cast<int>(use.label.size()), use.label.data(),
                  static_cast<int>(use.loaded_by.size()), use.loaded_by.data(), range,
                  use.palette_mode, use.transparent);
  }
  text = line;
  char colours[16];
  std::snprintf(colours, sizeof colours, "%d-%d", summary.lowest_color, summary.highest_color);
  std::snprintf(line, sizeof line, "  %-7d  %-7s ", summary.distinct_colors, colours);
  text += line;
  for (int i = 0; i < summary.most_used_count; ++i) {
    const int color = summary.most_used[i];
    const double percent = 100.0 * summary.histogram[color] / driver::kPicturePixelBytes;
    // The first separator's space joins the one ending the previous format, giving the usual
    // two-space gap.
    std::snprintf(line, sizeof line, "%s%d (%.1f%%)", i ? ", " : " ", color, percent);
    text += line;
  }
  if (summary.wide_palette_bytes > 0) {
    std::snprintf(line, sizeof line, "  [%d palette bytes above 63]", summary.wide_palette_bytes);
    text += line;
  }
  text += "\n    values " + UsedValueRanges(record) + " / palette " + NonBlackRanges(record);
  return text;
}

}  // namespace store
