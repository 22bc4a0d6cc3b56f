/*
 * Draws the band part of an MLD plot as SVG. band_view_data reduces BandFigures to one level byte
 * per curve column and band, on a square-root colour scale topped by a rounded largest value, and
 * band_view_fits checks such data against the curve series before drawing. BandView then writes a
 * legend, a per-channel heat map embedded as a base64 PNG built here from stored deflate blocks,
 * and a step profile of both sides' bands at the channel's maximum segment. The map height, shared
 * by map and profile, shrinks as the channel count grows.
 */
#include "lib/src/band_view.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <span>
#include <string_view>
#include <vector>

#include "lib/src/svg_numbers.h"

namespace sonivex {

namespace {

constexpr const char* kRefColour = "#1f5fa8";
constexpr const char* kCutColour = "#e6550d";
constexpr const char* kMarkerColour = "#d62728";

std::string num(double value) { return svg_number(value); }


// A scale value as a short label: "0", "0.05", "2", "20".
std::string short_number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// "50 Hz", "1.2 kHz", "18 kHz".
std::string frequency_label(float hz) {
  char text[32];
  // Below 1 kHz whole hertz, below 10 kHz one decimal of kilohertz, otherwise whole kilohertz:
  // 1234 Hz gives 1.2 kHz.
  if (hz < 1000) {
    std::snprintf(text, sizeof text, "%.0f Hz", hz);
  } else if (hz < 10000) {
    std::snprintf(text, sizeof text, "%.1f kHz", hz / 1000);
  } else {
    std::snprintf(text, sizeof text, "%.0f kHz", hz / 1000);
  }
  return text;
}

// Smaller maps for more channels, as the curve panels are smaller.
double map_height(size_t channels) {
  if (channels <= 2) return 120;
  if (channels <= 4) return 90;
  if (channels <= 8) return 64;
  return 48;
}

struct Rgb {
  uint8_t r, g, b;
};

// White for no difference, through yellow, orange and red to dark purple
// for the top of the scale: readable on screen and in print, and a gap
// stays white.
Rgb colour_of(double t) {
  static constexpr std::array<std::pair<double, Rgb>, 6> kStops = {{
      {0.0, {255, 255, 255}},
      {0.1, {255, 240, 170}},
      {0.3, {254, 190, 90}},
      {0.55, {240, 90, 40}},
      {0.8, {170, 20, 70}},
      {1.0, {70, 0, 70}},
  }};
  // The negated test catches NaN as well as zero and negatives, all drawn white.
  if (!(t > 0)) return kStops.front().second;
  if (t >= 1) return kStops.back().second;
  // With 0 < t < 1 and the last stop at 1.0, the scan always stops at a stop at or above t before
  // leaving the table.
  size_t i = 1;
  while (kStops[i].first < t) ++i;
  const auto& [t0, c0] = kStops[i - 1];
  const auto& [t1, c1] = kStops[i];
  // A linear mix between the two stops, rounded half away from zero: t = 0.2 lies between 0.1 and
  // 0.3, so f = 0.5, giving red 254.5 to 255, green 215, blue 130.
  const double f = (t - t0) / (t1 - t0);
  const auto mix = [f](uint8_t a, uint8_t b) {
    return static_cast<uint8_t>(std::lround(a + (b - a) * f));
  };
  return {mix(c0.r, c1.r), mix(c0.g, c1.g), mix(c0.b, c1.b)};
}

std::string hex(Rgb c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
  return text;
}

// A PNG file of 8-bit RGB pixels, its image data in stored (uncompressed)
// deflate blocks: simple, exact, and small enough for a plot's few
// hundred thousand pixels.
class PngWriter {
 public:
  // rgb holds width times height times 3 bytes, top row first; a zero filter byte before each row
  // makes the raw stream height times (1 + 3 width) bytes.
  static std::string encode(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb) {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    put_u32(header, width);
    put_u32(header, height);
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no interlace
    chunk(png, "IHDR", header);
    std::string raw;
    raw.reserve(height * (1 + 3 * size_t{width}));
    for (uint32_t y = 0; y < height; ++y) {
      raw.push_back('\0');  // no filter
      raw.append(reinterpret_cast<const char*>(rgb.data()) + size_t{y} * width * 3,
                 size_t{width} * 3);
    }
    chunk(png, "IDAT", zlib_stored(raw));
    chunk(png, "IEND", "");
    return png;
  }

 private:
  static void put_u32(std::string& out, uint32_t v) {
    // Big-endian, the byte order PNG and zlib use for these fields.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
  }

  // Table-driven CRC-32 as PNG chunks use; it starts from all ones and leaves the final inversion
  // to the caller.
  static uint32_t crc32(std::string_view bytes, uint32_t crc = 0xFFFFFFFFu) {
    static const std::array<uint32_t, 256> table = [] {
      std::array<uint32_t, 256> t{};
      for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[n] = c;
      }
      return t;
    }();
    for (const char byte : bytes) {
      crc = table[(crc ^ static_cast<uint8_t>(byte)) & 0xFF] ^ (crc >> 8);
    }
    return crc;
  }

  // The length field counts the data only, while the CRC covers type and data together, hence the
  // joined copy.
  static void chunk(std::string& png, std::string_view type, std::string_view data) {
    put_u32(png, static_cast<uint32_t>(data.size()));
    std::string typed(type);
    typed.append(data);
    png += typed;
    put_u32(png, crc32(typed) ^ 0xFFFFFFFFu);
  }

  // Stored blocks carry a 16-bit length, so data is split into blocks of at most 65535 bytes:
  // 200000 bytes become three full blocks and one of 3395. Each block starts with a final-block
  // flag byte, then the length and its complement, low byte first. The do-while writes one empty
  // final block when raw is empty.
  static std::string zlib_stored(const std::string& raw) {
    std::string out("\x78\x01", 2);
    size_t at = 0;
    do {
      const size_t n = std::min<size_t>(65535, raw.size() - at);
      const bool last = at + n == raw.size();
      out.push_back(last ? '\x01' : '\x00');
      out.push_back(static_cast<char>(n & 0xFF));
      out.push_back(static_cast<char>(n >> 8));
      out.push_back(static_cast<char>(~n & 0xFF));
      out.push_back(static_cast<char>((~n >> 8) & 0xFF));
      out.append(raw, at, n);
      at += n;
    } while (at < raw.size());
    // Adler-32 over the uncompressed bytes, reduced at every byte so neither sum overflows,
    // appended big-endian as the zlib trailer.
    uint32_t a = 1, b = 0;
    for (const char byte : raw) {
      a = (a + static_cast<uint8_t>(byte)) % 65521;
      b = (b + a) % 65521;
    }
    put_u32(out, (b << 16) | a);
    return out;
  }
};

std::string base64(const std::string& bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const uint32_t n = (static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << 16) |
                       (i + 1 < bytes.size() ? static_cast<uint8_t>(bytes[i + 1]) << 8 : 0) |
                       (i + 2 < bytes.size() ? static_cast<uint8_t>(bytes[i + 2]) : 0);
    out.push_back(kDigits[(n >> 18) & 63]);
    out.push_back(kDigits[(n >> 12) & 63]);
    // Missing second or third bytes become '=' padding: 4 bytes make 8 characters, the last two
    // being '='.
    out.push_back(i + 1 < bytes.size() ? kDigits[(n >> 6) & 63] : '=');
    out.push_back(i + 2 < bytes.size() ? kDigits[n & 63] : '=');
  }
  return out;
}

// The text goes in as given, so callers pass it already escaped, and attributes must begin with a
// space.
void text(std::string& out, double x, double y, const std::string& escaped,
          const std::string& attributes = "") {
  out += "<text x=\"" + num(x) + "\" y=\"" + num(y) + "\"" + attributes + ">" + escaped +
         "</text>\n";
}

}  // namespace

// The map height is fixed here from the channel count and used by both map() and profile().
BandView::BandView(const BandViewData& data, size_t channels)
    : data_(data), map_height_(map_height(channels)) {}

// Checks the bounds that map() and profile() index by. scale_top must be finite and positive. Each
// channel's levels must be exactly columns times bands long, with no level above kTopLevel, since
// a level indexes the colour table. The two profiles must both be bands long with a maximum
// segment, or both empty without one.
bool band_view_fits(const BandViewData& data, const MldPlotSeries& series) {
  const size_t bands = band_centre_frequencies().size();
  if (data.channels.size() < series.channels().size() || !std::isfinite(data.scale_top) ||
      !(data.scale_top > 0)) {
    return false;
  }
  for (size_t c = 0; c < series.channels().size(); ++c) {
    const BandViewData::Channel& channel = data.channels[c];
    if (channel.levels.size() != series.channels()[c].columns.size() * bands) return false;
    for (const uint8_t level : channel.levels) {
      if (level > BandViewData::kTopLevel) return false;
    }
    const size_t profile = channel.max_segment ? bands : 0;
    if (channel.ref_at_max.size() != profile || channel.cut_at_max.size() != profile) return false;
  }
  return true;
}

uint8_t band_level(float d, double scale_top) {
  if (!(d > 0) || !std::isfinite(d)) return 0;
  // Square-root scale rounded to nearest: a difference of a quarter of scale_top lands at half of
  // kTopLevel. Any positive finite difference gets at least level 1 so it never turns white, and
  // values above scale_top stop at kTopLevel.
  const double level = std::floor(BandViewData::kTopLevel * std::sqrt(d / scale_top) + 0.5);
  if (!(level >= 1)) return 1;
  return level >= BandViewData::kTopLevel ? BandViewData::kTopLevel : static_cast<uint8_t>(level);
}

BandViewData band_view_data(const BandFigures& bands, const MldPlotSeries& series) {
  // The scale top comes only from the map columns' maxima across all channels, so every channel
  // shares one colour scale.
  float largest = 0;
  for (const ChannelBandFigures& channel : bands.channels) {
    for (const BandMapColumn& column : channel.map) {
      for (const float value : column.max) largest = std::max(largest, value);
    }
  }
  BandViewData data;
  data.scale_top = nice_step(largest);
  const size_t band_count = band_centre_frequencies().size();
  // Only channels present in both the series and the figures get data.
  for (size_t c = 0; c < series.channels().size() && c < bands.channels.size(); ++c) {
    const ChannelBandFigures& figures = bands.channels[c];
    const std::vector<MldPlotSeries::Column>& columns = series.channels()[c].columns;
    BandViewData::Channel& channel = data.channels.emplace_back();
    channel.levels.assign(columns.size() * band_count, 0);
    // The profile is copied only when complete, keeping the rule band_view_fits checks.
    if (figures.max_segment && figures.ref_at_max.size() == band_count &&
        figures.cut_at_max.size() == band_count) {
      channel.max_segment = figures.max_segment;
      channel.ref_at_max = figures.ref_at_max;
      channel.cut_at_max = figures.cut_at_max;
    }
    for (const BandMapColumn& column : figures.map) {
      // The curve's column holding the map column's first segment.
      const auto after = std::upper_bound(
          columns.begin(), columns.end(), column.first,
          [](uint64_t k, const MldPlotSeries::Column& c) { return k < c.first; });
      // upper_bound finds the first curve column starting after the map column's first segment;
      // the one before holds it unless the segment lies at or past that column's end. With curve
      // columns [0,4), [4,8) and [10,12), first 5 lands in column 1, while first 9 falls in the
      // gap and is skipped.
      if (after == columns.begin() || column.first >= (after - 1)->end) continue;
      const auto i = static_cast<size_t>(after - 1 - columns.begin());
      for (size_t b = 0; b < band_count && b < column.max.size(); ++b) {
        uint8_t& level = channel.levels[i * band_count + b];
        // Several map columns can fall into one curve column; the largest level wins.
        level = std::max(level, band_level(column.max[b], data.scale_top));
      }
    }
  }
  return data;
}

void BandView::legend(std::string& out, double x, double y) const {
  const std::string label =
      "band map: difference |ref \u2212 cut| per band, largest per pixel column "
      "(square-root scale)";
  out += "<g class=\"band-legend\">\n";
  out += "<defs><linearGradient id=\"band-scale\" x1=\"0\" x2=\"1\" y1=\"0\" y2=\"0\">";
  // Eleven gradient stops taken from colour_of, so the bar matches the map's colours.
  for (int i = 0; i <= 10; ++i) {
    out += "<stop offset=\"" + num(i / 10.0) + "\" stop-color=\"" + hex(colour_of(i / 10.0)) +
           "\"/>";
  }
  out += "</linearGradient></defs>\n";
  constexpr double kBarWidth = 160;
  text(out, x, y, "0", " text-anchor=\"end\" font-size=\"11\"");
  out += "<rect x=\"" + num(x + 4) + "\" y=\"" + num(y - 10) + "\" width=\"" + num(kBarWidth) +
         "\" height=\"12\" fill=\"url(#band-scale)\" stroke=\"#555\" stroke-width=\"0.5\"/>\n";
  // The quarter and half marks of the bar read scale_top/16 and scale_top/4, because colour
  // follows the square root: position p stands for p squared times scale_top.
  text(out, x + 4 + kBarWidth / 4, y + 12, short_number(data_.scale_top / 16),
       " text-anchor=\"middle\" font-size=\"9\"");
  text(out, x + 4 + kBarWidth / 2, y + 12, short_number(data_.scale_top / 4),
       " text-anchor=\"middle\" font-size=\"9\"");
  text(out, x + kBarWidth + 8, y, short_number(data_.scale_top),
       " font-size=\"11\" class=\"band-scale-top\"");
  text(out, x + kBarWidth + 48, y, label, " class=\"band-legend-label\"");
  out += "</g>\n";
}

void BandView::map(std::string& out, size_t channel,
                   const std::vector<MldPlotSeries::Column>& columns, double top, double left,
                   double width, const std::function<double(uint64_t)>& x_of_segment) const {
  const BandViewData::Channel& view = data_.channels[channel];
  const std::span<const float> centre_hz = band_centre_frequencies();
  const size_t bands = centre_hz.size();
  // One image pixel per width unit and one row per band; the SVG stretches the rows to map_height_
  // with pixelated rendering.
  const auto pixels = static_cast<uint32_t>(std::lround(width));
  // Starts all white, the same as level 0, so uncovered pixels look like empty bands.
  std::vector<uint8_t> rgb(size_t{pixels} * bands * 3, 255);
  // The colour of each level, worked out once.
  std::array<Rgb, BandViewData::kTopLevel + 1> colours;
  for (size_t level = 0; level < colours.size(); ++level) {
    colours[level] = colour_of(static_cast<double>(level) / BandViewData::kTopLevel);
  }
  // Pixel positions held within the image's reach before they become whole
  // numbers: columns drawn again from saved data may lie far beyond it.
  const auto pixel_at = [&](uint64_t k) {
    const double x = x_of_segment(k) - left;
    // Clamped to [-1, pixels + 1] before flooring so the int64 conversion stays in range; both
    // ends fall outside the drawn loop.
    return static_cast<int64_t>(std::floor(x >= -1 ? std::min<double>(x, pixels + 1.0) : -1.0));
  };
  for (size_t i = 0; i < columns.size(); ++i) {
    const int64_t from = pixel_at(columns[i].first);
    // At least one pixel wide, so a column narrower than a pixel still shows.
    const int64_t to = std::max(from + 1, pixel_at(columns[i].end));
    for (size_t b = 0; b < bands; ++b) {
      const Rgb c = colours[view.levels[i * bands + b]];
      const size_t row = bands - 1 - b;  // the highest band at the top
      for (int64_t x = std::max<int64_t>(from, 0); x < std::min<int64_t>(to, pixels); ++x) {
        uint8_t* p = &rgb[(row * pixels + static_cast<size_t>(x)) * 3];
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
      }
    }
  }
  out += "<g class=\"band-map\">\n";
  out += "<image x=\"" + num(left) + "\" y=\"" + num(top) + "\" width=\"" + num(width) +
         "\" height=\"" + num(map_height_) +
         "\" preserveAspectRatio=\"none\" style=\"image-rendering:pixelated\" "
         "href=\"data:image/png;base64," +
         base64(PngWriter::encode(pixels, static_cast<uint32_t>(bands), rgb)) + "\"/>\n";
  out += "<rect x=\"" + num(left) + "\" y=\"" + num(top) + "\" width=\"" + num(width) +
         "\" height=\"" + num(map_height_) + "\" fill=\"none\" stroke=\"#555\"/>\n";
  // The frequency axis: a few bands' centre frequencies, as room allows.
  const double row = map_height_ / static_cast<double>(bands);
  // Rows two units or taller get five labelled bands, smaller rows three.
  const std::vector<size_t> ticks =
      row >= 2 ? std::vector<size_t>{0, 13, 24, 31, 39} : std::vector<size_t>{0, 24, 39};
  for (const size_t b : ticks) {
    if (b >= bands) continue;
    const double y = top + map_height_ - (static_cast<double>(b) + 0.5) * row;
    out += "<line x1=\"" + num(left - 4) + "\" y1=\"" + num(y) + "\" x2=\"" + num(left) +
           "\" y2=\"" + num(y) + "\" stroke=\"#555\"/>\n";
    text(out, left - 6, y + 3.5, frequency_label(centre_hz[b]),
         " text-anchor=\"end\" font-size=\"10\" class=\"band-tick\"");
  }
  // The channel's maximum segment, where the profile beside is taken.
  if (view.max_segment) {
    // The marker sits midway between the maximum segment's start and the next segment's start, as
    // a small triangle above the map pointing down.
    const double x = (x_of_segment(*view.max_segment) + x_of_segment(*view.max_segment + 1)) / 2;
    out += "<path class=\"band-max\" d=\"M" + num(x - 4) + "," + num(top - 6) + " L" +
           num(x + 4) + "," + num(top - 6) + " L" + num(x) + "," + num(top) + " Z\" fill=\"" +
           kMarkerColour + "\"/>\n";
  }
  out += "</g>\n";
}

void BandView::profile(std::string& out, size_t channel, double top, double left,
                       double right) const {
  const BandViewData::Channel& figures = data_.channels[channel];
  const size_t bands = figures.ref_at_max.size();
  // Draws nothing unless a maximum segment exists and both profiles have the same nonzero length.
  if (!figures.max_segment || bands == 0 || figures.cut_at_max.size() != bands) return;
  float largest = 0;
  for (size_t b = 0; b < bands; ++b) {
    if (std::isfinite(figures.ref_at_max[b])) largest = std::max(largest, figures.ref_at_max[b]);
    if (std::isfinite(figures.cut_at_max[b])) largest = std::max(largest, figures.cut_at_max[b]);
  }
  // The horizontal scale runs from 0 to the rounded largest finite value of either side;
  // non-finite values are drawn at 0 and others clamped into range.
  const double x_top = nice_step(largest);
  const double width = right - left;
  const double row = map_height_ / static_cast<double>(bands);
  const auto x_of = [&](float value) {
    const double v = std::isfinite(value) ? std::clamp<double>(value, 0, x_top) : 0;
    return left + v / x_top * width;
  };
  // Each band a level step over its row, lowest band at the bottom.
  const auto steps = [&](const std::vector<float>& values) {
    std::string points;
    for (size_t b = 0; b < bands; ++b) {
      // Each band adds a vertical stroke across its row at its value, and successive bands join by
      // horizontal moves, giving a staircase with the lowest band at the bottom.
      const double y0 = top + map_height_ - static_cast<double>(b) * row;
      const std::string x = num(x_of(values[b]));
      if (!points.empty()) points += ' ';
      points += x + "," + num(y0) + " " + x + "," + num(y0 - row);
    }
    return points;
  };
  out += "<g class=\"band-profile\">\n";
  out += "<rect x=\"" + num(left) + "\" y=\"" + num(top) + "\" width=\"" + num(width) +
         "\" height=\"" + num(map_height_) + "\" fill=\"none\" stroke=\"#555\"/>\n";
  out += "<polyline class=\"profile-ref\" fill=\"none\" stroke=\"" + std::string(kRefColour) +
         "\" stroke-width=\"1.3\" points=\"" + steps(figures.ref_at_max) + "\"/>\n";
  out += "<polyline class=\"profile-cut\" fill=\"none\" stroke=\"" + std::string(kCutColour) +
         "\" stroke-width=\"1.3\" points=\"" + steps(figures.cut_at_max) + "\"/>\n";
  // Each segment counts as 2 ms here: segment 1234 gives 2468 ms, printed as 2.468 s.
  const uint64_t ms = *figures.max_segment * 2;
  char at[64];
  std::snprintf(at, sizeof at, "bands at the max, %llu.%03llu s",
                static_cast<unsigned long long>(ms / 1000),
                static_cast<unsigned long long>(ms % 1000));
  text(out, left, top - 22, at, " font-size=\"11\" class=\"profile-title\"");
  text(out, left, top - 9, "ref", " font-size=\"11\" font-weight=\"bold\" fill=\"" +
                                      std::string(kRefColour) + "\"");
  text(out, left + 26, top - 9, "cut", " font-size=\"11\" font-weight=\"bold\" fill=\"" +
                                           std::string(kCutColour) + "\"");
  text(out, left + 52, top - 9, "loudness per band", " font-size=\"11\"");
  text(out, left, top + map_height_ + 12, "0", " font-size=\"10\"");
  text(out, right, top + map_height_ + 12, short_number(x_top),
       " font-size=\"10\" text-anchor=\"end\"");
  out += "</g>\n";
}

}  // namespace sonivex
