#include "plot_data.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "sonivex_support/markup_escape.h"
#include "sonivex_support/number_format.h"

namespace sonivex::suite {

namespace {

constexpr size_t kMaxChannels = 65535;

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
  const std::string text = format_shortest(value);
  return std::isfinite(value) ? text : json_string(text);
}

std::string optional_float_json(const std::optional<float>& value) {
  return value ? float_json(*value) : "null";
}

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
  errno = 0;
  out = std::strtof(node->text.c_str(), nullptr);
  return errno == 0 || std::isfinite(out);
}

bool read_double(const JsonNode* node, double& out) {
  if (node == nullptr || node->type != JsonNode::Type::kNumber) return false;
  out = std::strtod(node->text.c_str(), nullptr);
  return std::isfinite(out);
}

bool read_count(const JsonNode* node, uint64_t& out) {
  if (node == nullptr || node->type != JsonNode::Type::kNumber) return false;
  const std::string& text = node->text;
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
    if (!read_count(&widths->items[i], width) || width == 0) return malformed("widths");
    MldPlotSeries::Column column{at, at + width, std::nullopt};
    if (max->items[i].type != JsonNode::Type::kNull) {
      float value = 0;
      if (!read_float(&max->items[i], value) || !std::isfinite(value)) return malformed("max");
      column.max = value;
    }
    channel.columns.push_back(column);
    at += width;
  }
  const JsonNode* max_segment = node.find("max_segment");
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

}  // namespace

std::string plot_data_json(const MldPlotInput& input, const MldPlotSeries& series) {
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
      widths += std::to_string(column.end - column.first);
      max += optional_float_json(column.max);
    }
    json += "{\"first\": " +
            std::to_string(channel.columns.empty() ? 0 : channel.columns.front().first) +
            ", \"widths\": [" + widths + "], \"max\": [" + max + "], \"max_segment\": " +
            (channel.max_segment ? std::to_string(*channel.max_segment) : "null") +
            ", \"max_value\": " + float_json(channel.max_value) + "}";
  }
  json += "]}";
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
  if (!read_bool(plot.find("mapped"), shading.mapped) ||
      !read_bool(plot.find("ignored"), shading.any_region)) {
    return malformed("mapped or ignored");
  }
  const JsonNode* shade = plot.find("shade");
  if (shade == nullptr || shade->type != JsonNode::Type::kArray || shade->items.size() % 2 != 0) {
    return malformed("shade");
  }
  for (size_t i = 0; i < shade->items.size(); i += 2) {
    double x0 = 0, x1 = 0;
    if (!read_double(&shade->items[i], x0) || !read_double(&shade->items[i + 1], x1)) {
      return malformed("shade");
    }
    shading.spans.emplace_back(x0, x1);
  }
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
  const std::optional<MldPlotSeries> series =
      MldPlotSeries::restore(x_max, std::move(series_channels));
  if (!series) return malformed("channels");
  input.series = &*series;
  return render_mld_plot(input);
}

}  // namespace sonivex::suite
