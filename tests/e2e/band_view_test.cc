// End-to-end tests of the plot's band view: a cut low-passed at 7 kHz by
// SoX differs in the bands above 7 kHz only, and the map shows exactly that;
// every channel gets its map (an embedded PNG image of the time axis's pixel
// columns by 40 bands), its profile and the frequency labels; a long file
// keeps the map within the plot's width.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "e2e/e2e_files.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/xml_tree.h"

namespace sonivex::testing {
namespace {

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string base64_decode(const std::string& text) {
  std::string out;
  uint32_t bits = 0;
  int count = 0;
  for (const char c : text) {
    int v = -1;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    if (c >= '0' && c <= '9') v = c - '0' + 52;
    if (c == '+') v = 62;
    if (c == '/') v = 63;
    if (v < 0) continue;
    bits = (bits << 6) | static_cast<uint32_t>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<char>((bits >> count) & 0xFF));
    }
  }
  return out;
}

uint32_t be32(const std::string& s, size_t at) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(s[at])) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(s[at + 1])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(s[at + 2])) << 8) |
         static_cast<uint32_t>(static_cast<uint8_t>(s[at + 3]));
}

// An RGB PNG image whose image data is in stored deflate blocks, as the
// plot writes it: width, height and the pixels row by row.
struct Image {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgb;
  bool white(uint32_t x, uint32_t y) const { return darkness(x, y) == 0; }
  // 0 for white, 765 for black.
  int darkness(uint32_t x, uint32_t y) const {
    const size_t at = (size_t{y} * width + x) * 3;
    return 765 - rgb[at] - rgb[at + 1] - rgb[at + 2];
  }
};

Image decode_png(const std::string& png) {
  Image image;
  EXPECT_EQ(png.substr(1, 3), "PNG");
  std::string idat;
  for (size_t at = 8; at + 8 <= png.size();) {
    const uint32_t length = be32(png, at);
    const std::string type = png.substr(at + 4, 4);
    if (type == "IHDR") {
      image.width = be32(png, at + 8);
      image.height = be32(png, at + 12);
      EXPECT_EQ(png[at + 16], 8);  // bit depth
      EXPECT_EQ(png[at + 17], 2);  // RGB
    }
    if (type == "IDAT") idat += png.substr(at + 8, length);
    at += 12 + length;
  }
  std::string raw;
  for (size_t at = 2; at + 5 <= idat.size();) {  // after the zlib header
    const bool last = (idat[at] & 1) != 0;
    const size_t n = static_cast<uint8_t>(idat[at + 1]) | (static_cast<uint8_t>(idat[at + 2]) << 8);
    raw += idat.substr(at + 5, n);
    at += 5 + n;
    if (last) break;
  }
  const size_t stride = 1 + size_t{image.width} * 3;
  EXPECT_EQ(raw.size(), stride * image.height);
  for (uint32_t y = 0; y < image.height && (y + 1) * stride <= raw.size(); ++y) {
    EXPECT_EQ(raw[y * stride], 0) << "row " << y << " unfiltered";
    image.rgb.insert(image.rgb.end(), raw.begin() + static_cast<std::ptrdiff_t>(y * stride + 1),
                     raw.begin() + static_cast<std::ptrdiff_t>((y + 1) * stride));
  }
  return image;
}

std::vector<Image> band_maps(const XmlElement& svg) {
  std::vector<Image> maps;
  for (const XmlElement* map : svg.find_all("g", "band-map")) {
    const std::vector<const XmlElement*> images = map->find_all("image");
    EXPECT_EQ(images.size(), 1u);
    if (images.empty()) continue;
    const std::string href = images[0]->attribute("href");
    const std::string prefix = "data:image/png;base64,";
    EXPECT_EQ(href.substr(0, prefix.size()), prefix);
    maps.push_back(decode_png(base64_decode(href.substr(prefix.size()))));
  }
  return maps;
}

XmlElement plot_of(const std::vector<std::string>& args, const TempDir& dir) {
  const std::string svg = (dir.path() / "bands.svg").string();
  std::vector<std::string> with_plot = args;
  with_plot.insert(with_plot.end(), {"--plot", svg});
  const ProgramOutput run = run_cli(with_plot);
  EXPECT_EQ(run.status, 1) << run.err;
  std::string error;
  std::optional<XmlElement> root = parse_xml(read_text(svg), &error);
  EXPECT_TRUE(root.has_value()) << error;
  return root.value_or(XmlElement{});
}

TEST(BandViewTest, ACutLowPassedAt7kHzDiffersAbove7kHzOnly) {
  const TempDir dir;
  const XmlElement svg = plot_of({e2e_wav("lowpass_ref.wav"), e2e_wav("lowpass_7k_cut.wav")}, dir);
  const std::vector<Image> maps = band_maps(svg);
  ASSERT_EQ(maps.size(), 1u);
  const Image& map = maps[0];
  ASSERT_EQ(map.height, 40u);
  EXPECT_EQ(map.width, 850u);  // the time axis beside the profile
  // Row 0 is the highest band (18 kHz), row 39 the lowest (50 Hz). Bands up
  // to 5.3 kHz (index 27) are untouched by the filter but for rounding (a
  // ten-thousandth of the differences above): white or barely tinted (at
  // most level 2 of the scale's 63, darkness 32), but in the first and last
  // 10 ms, where the filter rings at the file ends.
  for (uint32_t band = 0; band <= 27; ++band) {
    for (uint32_t x = 8; x + 8 < map.width; ++x) {
      ASSERT_LE(map.darkness(x, 39 - band), 32) << "band " << band << " at pixel " << x;
    }
  }
  // The bands from 7.2 to 9.8 kHz (30 to 33) carry the difference.
  for (uint32_t band = 30; band <= 33; ++band) {
    uint32_t coloured = 0;
    for (uint32_t x = 0; x < map.width; ++x) coloured += map.darkness(x, 39 - band) > 150;
    EXPECT_GT(coloured, map.width / 4) << "band " << band;
  }
  // The profile beside it: both sides' 40 bands as steps of two points.
  for (const char* side : {"profile-ref", "profile-cut"}) {
    const auto lines = svg.find_all("polyline", side);
    ASSERT_EQ(lines.size(), 1u);
    size_t points = 0;
    for (const char c : lines[0]->attribute("points")) points += c == ' ';
    EXPECT_EQ(points + 1, 80u) << side;
  }
  std::vector<std::string> ticks;
  for (const XmlElement* tick : svg.find_all("text", "band-tick")) ticks.push_back(tick->text);
  EXPECT_EQ(ticks, (std::vector<std::string>{"50 Hz", "1.2 kHz", "3.9 kHz", "8.0 kHz", "18 kHz"}));
  EXPECT_EQ(svg.find_all("g", "band-legend").size(), 1u);
}

TEST(BandViewTest, EveryChannelGetsItsMapAndProfile) {
  const TempDir dir;
  const XmlElement svg = plot_of({example_wav("ref.wav"), example_wav("cut.wav")}, dir);
  const std::vector<Image> maps = band_maps(svg);
  ASSERT_EQ(maps.size(), 2u);
  for (const Image& map : maps) {
    EXPECT_EQ(map.width, 850u);
    uint32_t coloured = 0;
    for (uint32_t y = 0; y < map.height; ++y) {
      for (uint32_t x = 0; x < map.width; ++x) coloured += !map.white(x, y);
    }
    EXPECT_GT(coloured, 0u);
  }
  EXPECT_EQ(svg.find_all("g", "band-profile").size(), 2u);
  EXPECT_EQ(svg.find_all("path", "band-max").size(), 2u);
}

}  // namespace
}  // namespace sonivex::testing
