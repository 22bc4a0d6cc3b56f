/*
 * Turns an MLD plot's data into one JSON object and back. plot_data_json writes the verdict, the
 * scores, the shading spans, each channel's columns as a first segment plus widths, and, when the
 * plot draws one, the band view. render_plot_data checks every member of such an object, rebuilds
 * the MldPlotInput, restores the series and renders the plot. Floats that are not finite travel as
 * the strings NaN, inf and -inf, which read_float accepts back. The pointers the input holds point
 * at locals of render_plot_data, so they live only until it returns.
 */
#include "plot_data.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include "sonivex_support/base64.h"
#include "sonivex_support/markup_escape.h"
#include "sonivex_support/number_format.h"

namespace sonivex::suite {

namespace {

// Upper bound on a read plot's channel array; an empty array or a longer one is refused.
constexpr size_t kMaxChannels = 65535;

// A map cell's level as one character: 0 to 63 as the base64 digit of that
// value.
static_assert(kBase64Digits.size() == BandViewData::kTopLevel + 1);

// Gives each verdict its key; render_plot_data finds a verdict by comparing the text with every
// key, so the keys must differ for each verdict to read back as itself.
std::string_view verdict_key(PlotVerdict verdict) {
  switch (verdict) {
    case PlotVerdict::kBitExact: return "bit_exact";
    case PlotVerdict::kAcceptedByMldMax: return "accepted_by_mld_max";
    case PlotVerdict::kAcceptedByNoFail: return "accepted_by_no_fail";
    case PlotVerdict::kDiffer: break;
  }
  return "differ";
}

// A float as JSON: a number, or "NaN", "inf", "-inf" as strings.
std::string float_json(float value) {
  // JSON has no number for NaN or infinity, so those values are written as quoted text, the form
  // read_float takes back.
  const std::string text = format_shortest(value);
  return std::isfinite(value) ? text : json_string(text);
}

std::string optional_float_json(const std::optional<float>& value) {
  return value ? float_json(*value) : "null";
}

std::string float_list_json(const std::vector<float>& values) {
  std::string json = "[";
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) json += ',';
    json += float_json(values[i]);
  }
  return json + "]";
}

// The band view's member: the colour scale's top, and per channel the
// profile and the map, one level digit per cell.
std::string bands_json(const BandViewData& data) {
  std::string json = "{\"scale_top\": " + format_shortest(data.scale_top) + ", \"channels\": [";
  for (size_t c = 0; c < data.channels.size(); ++c) {
    const BandViewData::Channel& channel = data.channels[c];
    if (c > 0) json += ", ";
    std::string map;
    map.reserve(channel.levels.size());
    // Each level indexes kBase64Digits, so a channel of n levels writes a map string of n
    // characters.
    for (const uint8_t level : channel.levels) map += kBase64Digits[level];
    // A null max_segment means the channel has no profile, and the reader then expects ref_at_max
    // and cut_at_max to be empty.
    json += "{\"max_segment\": " +
            (channel.max_segment ? std::to_string(*channel.max_segment) : "null") +
            ", \"ref_at_max\": " + float_list_json(channel.ref_at_max) +
            ", \"cut_at_max\": " + float_list_json(channel.cut_at_max) + ", \"map\": \"" + map +
            "\"}";
  }
  return json + "]}";
}

// Every reader fault becomes a reported error that names only the member, for example suite.plot:
// shade is not of a plot the suite writes.
Status malformed(std::string_view what) {
  return Status::reported_error("suite.plot: " + std::string(what) +
                                " is not of a plot the suite writes");
}

// Reads a number or one of "NaN", "inf", "-inf" as written by float_json.
bool read_float(const JsonNode* node, float& out) {
  if (node == nullptr) return false;
  if (node->type == JsonNode::Type::kString) {
    if (node->text == "NaN") out = std::nanf("");
    else if (node->text == "inf") out = INFINITY;
    else if (node->text == "-inf") out = -INFINITY;
    else return false;
    return true;
  }
  if (node->type != JsonNode::Type::kNumber) return false;
  // errno is cleared so that a range error can come only from this strtof. An out-of-range result
  // is kept only when finite: 1e-50 underflows yet is accepted, while 1e40 overflows to infinity
  // and is refused.
  errno = 0;
  out = std::strtof(node->text.c_str(), nullptr);
  return errno == 0 || std::isfinite(out);
}

// Only finite numbers pass, so 1e400 overflows to infinity and is refused, and the strings NaN,
// inf and -inf are not accepted here.
bool read_double(const JsonNode* node, double& out) {
  if (node == nullptr || node->type != JsonNode::Type::kNumber) return false;
  out = std::strtod(node->text.c_str(), nullptr);
  return std::isfinite(out);
}

bool read_count(const JsonNode* node, uint64_t& out) {
  if (node == nullptr || node->type != JsonNode::Type::kNumber) return false;
  const std::string& text = node->text;
  // At most 18 digits keeps the value below 10^18, which fits in uint64_t, so strtoull cannot
  // overflow; a sign, a point or an exponent, as in -1, 1.0 or 1e3, is refused.
  if (text.empty() || text.size() > 18) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  out = std::strtoull(text.c_str(), nullptr, 10);
  return true;
}

bool read_bool(const JsonNode* node, bool& out) {
  if (node == nullptr || node->type != JsonNode::Type::kBool) return false;
  out = node->boolean;
  return true;
}

// Rebuilds a channel's columns from first and widths: first 5 and widths [3, 2] give columns [5,
// 8) and [8, 10), each with its max, or none for null. widths and max must be arrays of the same
// length.
Result<MldPlotSeries::Channel> read_channel(const JsonNode& node) {
  MldPlotSeries::Channel channel;
  uint64_t at = 0;
  const JsonNode* widths = node.find("widths");
  const JsonNode* max = node.find("max");
  if (!read_count(node.find("first"), at)) return malformed("first");
  if (widths == nullptr || max == nullptr || widths->type != JsonNode::Type::kArray ||
      max->type != JsonNode::Type::kArray || widths->items.size() != max->items.size()) {
    return malformed("widths and max");
  }
  channel.columns.reserve(widths->items.size());
  for (size_t i = 0; i < widths->items.size(); ++i) {
    uint64_t width = 0;
    // A zero width would make an empty column, so it is refused.
    if (!read_count(&widths->items[i], width) || width == 0) return malformed("widths");
    MldPlotSeries::Column column{at, at + width, std::nullopt};
    if (max->items[i].type != JsonNode::Type::kNull) {
      float value = 0;
      // A column's max must be finite, even though read_float also accepts NaN and infinities.
      if (!read_float(&max->items[i], value) || !std::isfinite(value)) return malformed("max");
      column.max = value;
    }
    channel.columns.push_back(column);
    at += width;
  }
  const JsonNode* max_segment = node.find("max_segment");
  // max_value is required, and must be finite, only when a max_segment is given; otherwise it
  // keeps its default.
  if (max_segment != nullptr && max_segment->type != JsonNode::Type::kNull) {
    uint64_t k = 0;
    if (!read_count(max_segment, k)) return malformed("max_segment");
    channel.max_segment = k;
    if (!read_float(node.find("max_value"), channel.max_value) ||
        !std::isfinite(channel.max_value)) {
      return malformed("max_value");
    }
  }
  return channel;
}

// The list must hold exactly size items; its values may be NaN or infinite, as read_float allows.
bool read_float_list(const JsonNode* node, size_t size, std::vector<float>& out) {
  if (node == nullptr || node->type != JsonNode::Type::kArray || node->items.size() != size) {
    return false;
  }
  out.resize(size);
  for (size_t i = 0; i < size; ++i) {
    if (!read_float(&node->items[i], out[i])) return false;
  }
  return true;
}

// One channel's band view, on the `columns` pixel columns of its curve,
// which end at segment `end`.
Result<BandViewData::Channel> read_band_channel(const JsonNode& node, size_t columns,
                                                uint64_t end) {
  const size_t bands = band_centre_frequencies().size();
  BandViewData::Channel channel;
  if (node.type != JsonNode::Type::kObject) return malformed("bands.channels");
  const JsonNode* max_segment = node.find("max_segment");
  // max_segment must be present, though it may be null; a number must lie below end, the curve's
  // last segment.
  if (max_segment == nullptr) return malformed("bands.max_segment");
  if (max_segment->type != JsonNode::Type::kNull) {
    uint64_t k = 0;
    if (!read_count(max_segment, k) || k >= end) return malformed("bands.max_segment");
    channel.max_segment = k;
  }
  // The profiles hold one value per band when there is a maximum segment, and are empty otherwise.
  const size_t profile = channel.max_segment ? bands : 0;
  if (!read_float_list(node.find("ref_at_max"), profile, channel.ref_at_max) ||
      !read_float_list(node.find("cut_at_max"), profile, channel.cut_at_max)) {
    return malformed("bands.ref_at_max or bands.cut_at_max");
  }
  // Sized by the columns the line holds, never by a number it claims.
  const JsonNode* map = node.find("map");
  // The map needs exactly columns times bands digits: with 3 bands and 4 columns, 12 characters
  // pass, while 13 passes the division (13 / 3 = 4) but fails the remainder.
  if (map == nullptr || map->type != JsonNode::Type::kString ||
      map->text.size() / bands != columns || map->text.size() % bands != 0) {
    return malformed("bands.map");
  }
  channel.levels.reserve(map->text.size());
  for (const char c : map->text) {
    // A character outside the base64 digits gives a negative value and ends the read.
    const int level = base64_digit_value(c);
    if (level < 0) return malformed("bands.map");
    channel.levels.push_back(static_cast<uint8_t>(level));
  }
  return channel;
}

Result<BandViewData> read_bands(const JsonNode& node,
                                const std::vector<MldPlotSeries::Channel>& channels) {
  if (node.type != JsonNode::Type::kObject) return malformed("bands");
  BandViewData data;
  // scale_top must be a finite number greater than zero.
  if (!read_double(node.find("scale_top"), data.scale_top) || !(data.scale_top > 0)) {
    return malformed("bands.scale_top");
  }
  const JsonNode* list = node.find("channels");
  // There must be one band channel per curve channel, paired by position.
  if (list == nullptr || list->type != JsonNode::Type::kArray ||
      list->items.size() != channels.size()) {
    return malformed("bands.channels");
  }
  for (size_t c = 0; c < channels.size(); ++c) {
    const std::vector<MldPlotSeries::Column>& columns = channels[c].columns;
    Result<BandViewData::Channel> read = read_band_channel(
        list->items[c], columns.size(), columns.empty() ? 0 : columns.back().end);
    if (!read.ok()) return read.status();
    data.channels.push_back(std::move(read).value());
  }
  return data;
}

}  // namespace

std::string plot_data_json(const MldPlotInput& input, const MldPlotSeries& series) {
  // The shading is computed once and written flat, each span adding its start and its end, so
  // shade holds an even count of items, which the reader demands.
  const PlotShading shading = plot_shading(input, series);
  std::string json = "{\"x_max\": " + format_shortest(series.x_max()) + ", \"verdict\": \"" +
                     std::string(verdict_key(input.verdict)) +
                     "\", \"overall_mld\": " + float_json(input.overall_mld) +
                     ", \"mld_max\": " + optional_float_json(input.mld_max) +
                     ", \"mapped\": " + (shading.mapped ? "true" : "false") +
                     ", \"ignored\": " + (shading.any_region ? "true" : "false") + ", \"shade\": [";
  for (size_t i = 0; i < shading.spans.size(); ++i) {
    if (i > 0) json += ", ";
    json += format_shortest(shading.spans[i].first) + ", " +
            format_shortest(shading.spans[i].second);
  }
  json += "], \"channels\": [";
  bool first_channel = true;
  for (const MldPlotSeries::Channel& channel : series.channels()) {
    if (!first_channel) json += ", ";
    first_channel = false;
    std::string widths;
    std::string max;
    for (const MldPlotSeries::Column& column : channel.columns) {
      if (!widths.empty()) {
        widths += ',';
        max += ',';
      }
      // Widths are written rather than ends; the reader rebuilds each column from first and the
      // running sum of the widths.
      widths += std::to_string(column.end - column.first);
      max += optional_float_json(column.max);
    }
    json += "{\"first\": " +
            std::to_string(channel.columns.empty() ? 0 : channel.columns.front().first) +
            ", \"widths\": [" + widths + "], \"max\": [" + max + "], \"max_segment\": " +
            (channel.max_segment ? std::to_string(*channel.max_segment) : "null") +
            ", \"max_value\": " + float_json(channel.max_value) + "}";
  }
  json += "]";
  // The band view as the plot draws it, when it draws one.
  if (series.with_bands()) {
    std::optional<BandViewData> made;
    const BandViewData* data = input.band_view;
    // Without a ready band view, one is computed from input.bands into made, which keeps it alive
    // for the pointer until the function returns.
    if (data == nullptr && input.bands != nullptr) data = &made.emplace(band_view_data(*input.bands, series));
    // A band view that does not fit the series is left out, and the plot is written without bands.
    if (data != nullptr && band_view_fits(*data, series)) json += ", \"bands\": " + bands_json(*data);
  }
  json += "}";
  return json;
}

Result<std::string> render_plot_data(const JsonNode& plot, std::string_view ref_name,
                                     std::string_view cut_name) {
  if (plot.type != JsonNode::Type::kObject) return malformed("the member");
  MldPlotInput input;
  input.ref_name = ref_name;
  input.cut_name = cut_name;
  double x_max = 0;
  if (!read_double(plot.find("x_max"), x_max)) return malformed("x_max");
  const JsonNode* verdict = plot.find("verdict");
  if (verdict == nullptr || verdict->type != JsonNode::Type::kString) return malformed("verdict");
  bool known = false;
  // The verdict text is compared with each key in turn; no match is a fault.
  for (PlotVerdict v : {PlotVerdict::kBitExact, PlotVerdict::kDiffer,
                        PlotVerdict::kAcceptedByMldMax, PlotVerdict::kAcceptedByNoFail}) {
    if (verdict->text == verdict_key(v)) {
      input.verdict = v;
      known = true;
    }
  }
  if (!known) return malformed("verdict");
  if (!read_float(plot.find("overall_mld"), input.overall_mld)) return malformed("overall_mld");
  const JsonNode* mld_max = plot.find("mld_max");
  if (mld_max != nullptr && mld_max->type != JsonNode::Type::kNull) {
    float value = 0;
    if (!read_float(mld_max, value)) return malformed("mld_max");
    input.mld_max = value;
  }
  PlotShading shading;
  // mapped and ignored must both be JSON booleans, so 0 or 1 is refused.
  if (!read_bool(plot.find("mapped"), shading.mapped) ||
      !read_bool(plot.find("ignored"), shading.any_region)) {
    return malformed("mapped or ignored");
  }
  const JsonNode* shade = plot.find("shade");
  if (shade == nullptr || shade->type != JsonNode::Type::kArray || shade->items.size() % 2 != 0) {
    return malformed("shade");
  }
  // Items are read in pairs, as the start and end of one span.
  for (size_t i = 0; i < shade->items.size(); i += 2) {
    double x0 = 0, x1 = 0;
    if (!read_double(&shade->items[i], x0) || !read_double(&shade->items[i + 1], x1)) {
      return malformed("shade");
    }
    shading.spans.emplace_back(x0, x1);
  }
  // input.shading points at the local shading, which is valid only during this call.
  input.shading = &shading;
  const JsonNode* channels = plot.find("channels");
  if (channels == nullptr || channels->type != JsonNode::Type::kArray ||
      channels->items.empty() || channels->items.size() > kMaxChannels) {
    return malformed("channels");
  }
  std::vector<MldPlotSeries::Channel> series_channels;
  for (const JsonNode& channel : channels->items) {
    Result<MldPlotSeries::Channel> read = read_channel(channel);
    if (!read.ok()) return read.status();
    series_channels.push_back(std::move(read).value());
  }
  // A plot with the band view has it on a narrower time axis.
  std::optional<BandViewData> bands;
  // The bands are read before the series is restored, because restore needs to know whether a band
  // view is present.
  if (const JsonNode* node = plot.find("bands"); node != nullptr) {
    Result<BandViewData> read = read_bands(*node, series_channels);
    if (!read.ok()) return read.status();
    bands = std::move(read).value();
  }
  const std::optional<MldPlotSeries> series =
      MldPlotSeries::restore(x_max, std::move(series_channels), bands.has_value());
  // restore gives no series when the channels do not make one with x_max, and that is reported as
  // malformed channels.
  if (!series) return malformed("channels");
  // The band view can be checked against the series only once the series exists.
  if (bands && !band_view_fits(*bands, *series)) return malformed("bands");
  input.series = &*series;
  input.band_view = bands ? &*bands : nullptr;
  return render_mld_plot(input);
}

}  // namespace sonivex::suite
