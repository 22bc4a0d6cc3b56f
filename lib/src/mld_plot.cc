/*
 * Renders an SVG plot of MLD per 2 ms segment, one panel per channel. An MldPlotSeries reduces
 * each channel's segments to pixel columns, each holding the largest drawable value. The series is
 * built all at once from per-channel lists in render_mld_plot, or segment by segment through
 * MldPlotSeriesBuilder, or restored from saved columns after checks. PlotWriter then appends the
 * header, the panels and the footer to one string. Ignored regions of the cut file are mapped to
 * unscaled time and merged into shading rectangles. Each panel sets its own y scale before drawing
 * its grid, threshold line, curve and maximum.
 */
#include "sonivex/mld_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <variant>

#include "lib/src/band_view.h"
#include "lib/src/fixed_notation.h"
#include "lib/src/plot_columns.h"
#include "lib/src/svg_numbers.h"
#include "lib/src/tsm/mapping.h"
#include "sonivex_support/markup_escape.h"
#include "sonivex_support/number_format.h"

namespace sonivex {

namespace {

// Page geometry, in SVG user units (pixels at 100 % zoom).
constexpr double kWidth = 1200;
constexpr double kLeft = 72;  // room for the y tick labels
constexpr double kRight = 28;
constexpr double kHeaderHeight = 104;  // title, file names, legend
constexpr double kPanelGap = 30;       // above each panel: its label and maximum
constexpr double kFooterHeight = 56;   // x tick labels and the axis title
// Kept free of data at the top of each panel: the maximum's label sits there,
// above the curve and the threshold line, and neither touches the frame.
constexpr double kHeadroom = 24;
constexpr uint64_t kSegmentMs = 2;     // one loudness segment of unscaled time

constexpr const char* kLineColour = "#1f5fa8";
constexpr const char* kThresholdColour = "#d62728";
constexpr const char* kShadeColour = "#c8c8c8";
constexpr const char* kGridColour = "#e4e4e4";
constexpr const char* kPassColour = "#2a7d2e";
constexpr const char* kFont = "font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\"";


// Smaller panels for more channels, so that sixteen still fit a screen or two.
double panel_height(size_t channels) {
  // Examples: one or two channels get 200 px panels, and sixteen get 84 px each, which with the 30
  // px gaps makes 1824 px of panels.
  if (channels <= 2) return 200;
  if (channels <= 4) return 150;
  if (channels <= 8) return 110;
  return 84;
}

std::string num(double value) { return svg_number(value); }


// Tick label with as many decimals as the step needs ("0.5", "120").
std::string tick_label(double value, double step) {
  // The decimals follow the step's first significant digit. A step of 0.5 has log10 of about -0.3,
  // which floors to -1, giving 1 decimal. A step of 20 floors to 1, giving 0 decimals. The 1e-9
  // keeps a step such as 0.1, whose log10 may come out just under -1, at one decimal.
  const int decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
  char text[48];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// "0.512 s" for the start of segment k, exact in whole milliseconds.
std::string segment_start_seconds(uint64_t k) {
  // Exact integer arithmetic: k = 1234 gives 2468 ms, printed as "2.468 s".
  const uint64_t ms = k * kSegmentMs;
  char text[48];
  std::snprintf(text, sizeof text, "%llu.%03llu s", static_cast<unsigned long long>(ms / 1000),
                static_cast<unsigned long long>(ms % 1000));
  return text;
}

// The unscaled position (in samples, fractional) that cut file position `p`
// was played from: within a frame positions scale evenly; a frame that
// played no unscaled samples (inserted concealment) has no extent there.
double unscaled_position(const TsmMapping& mapping, uint64_t p) {
  const std::vector<TsmFrame>& frames = mapping.frames();
  // Positions at or past the end of the cut file map to the full unscaled length.
  if (p >= mapping.len_post_tsm()) return static_cast<double>(mapping.len_pre_tsm());
  // The last frame that starts at or before p.
  const auto starts_after = [](uint64_t x, const TsmFrame& f) { return x < f.out_begin; };
  // upper_bound finds the first frame that starts after p, so the frame before it is the one
  // containing p. This relies on frames ordered by out_begin, with the first starting at or before
  // p.
  const auto after = std::upper_bound(frames.begin(), frames.end(), p, starts_after);
  const TsmFrame& frame = *(after - 1);
  const double played = static_cast<double>(frame.out_end - frame.out_begin);
  const double unscaled = static_cast<double>(frame.in_end - frame.in_begin);
  // Linear within the frame. For a frame played over out 100..200 from in 1000..1050, p = 150
  // gives 1000 + 50 × 50 / 100 = 1025.
  return static_cast<double>(frame.in_begin) +
         static_cast<double>(p - frame.out_begin) * unscaled / played;
}

std::string verdict_text(const MldPlotInput& input) {
  switch (input.verdict) {
    case PlotVerdict::kBitExact: return "bit-exact";
    case PlotVerdict::kAcceptedByMldMax:
      // Without a threshold the label ends after "--mld-max " with nothing following.
      return "accepted by --mld-max " + (input.mld_max ? format_shortest(*input.mld_max) : "");
    case PlotVerdict::kAcceptedByNoFail: return "accepted by --no-fail";
    case PlotVerdict::kDiffer: break;
  }
  // kDiffer and any value the switch does not name both give "files differ".
  return "files differ";
}

// NaN and infinite values count as missing: they are neither drawn nor considered for a maximum.
bool drawable(const std::optional<float>& value) { return value && std::isfinite(*value); }

class PlotWriter {
 public:
  // A supplied band_view is preferred. Otherwise band data is built from the comparison's band
  // figures, but only if they cover every plotted channel. The band view is kept only when
  // band_view_fits accepts it, and only then does the header grow by the band legend.
  PlotWriter(const MldPlotInput& input, const MldPlotSeries& series)
      : input_(input), series_(series) {
    x_max_ = series.x_max();
    plot_width_ = series.plot_width();
    panel_height_ = panel_height(series.channels().size());
    if (series.with_bands()) {
      const BandViewData* data = input.band_view;
      if (data == nullptr && input.bands != nullptr &&
          input.bands->channels.size() >= series.channels().size()) {
        // data points into the member own_band_data_, so it stays valid after this branch.
        data = &own_band_data_.emplace(band_view_data(*input.bands, series));
      }
      if (data != nullptr && band_view_fits(*data, series)) {
        band_view_.emplace(*data, series.channels().size());
        header_height_ += kBandLegendHeight;
      }
    }
    // Precomputed shading, if given, is used as it is. Otherwise it is derived from the ignored
    // regions.
    shading_ = input.shading ? *input.shading : plot_shading(input, series);
  }

  std::string render() {
    const size_t channels = series_.channels().size();
    // Example with two channels and no band view: 104 + 2 × (30 + 200) + 56 = 620.
    const double height =
        header_height_ + static_cast<double>(channels) * panel_stride() + kFooterHeight;
    out_ += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out_ += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(kWidth) + "\" height=\"" +
            num(height) + "\" viewBox=\"0 0 " + num(kWidth) + " " + num(height) + "\" " + kFont +
            " font-size=\"12\">\n";
    out_ += "<title>MLD per segment: " + xml_text(input_.ref_name) + " vs " +
            xml_text(input_.cut_name) + "</title>\n";
    // The white background comes first, because later elements are painted over earlier ones.
    out_ += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    header();
    for (size_t i = 0; i < channels; ++i) panel(i);
    footer(height);
    out_ += "</svg>\n";
    return out_;
  }

 private:
  bool has_threshold() const {
    // A negative or non-finite --mld-max is neither drawn nor named in the legend.
    return input_.mld_max && std::isfinite(*input_.mld_max) && *input_.mld_max >= 0.0f;
  }
  bool has_threshold_line() const { return has_threshold() && scale_.threshold_on_scale; }

  // Each panel has its own scale, so that one channel with a dropout does
  // not flatten the others; the tick labels tell the sizes apart. A
  // threshold far above every value of the channel (a generous --mld-max)
  // would squash its curve into the bottom; it is then only named. The
  // larger of the maximum and the threshold stays at least kHeadroom below
  // the panel's top edge, so that the threshold line is never hidden on the
  // frame and the maximum's label has room above everything drawn.
  void set_scale(const MldPlotSeries::Channel& channel) {
    // A channel with no evaluated segment, or with a negative maximum, is scaled as if its largest
    // value were 0.
    const double largest = channel.max_segment ? std::max(0.0f, channel.max_value) : 0.0;
    double top = largest;
    scale_.threshold_on_scale = false;
    if (has_threshold()) {
      const double threshold = *input_.mld_max;
      // Example: with a largest value of 3, a threshold of 5 is drawn and sets the top, while a
      // threshold of 10 is only named. With all values 0, any threshold is drawn.
      scale_.threshold_on_scale = largest == 0.0 || threshold <= 2.0 * largest;
      if (scale_.threshold_on_scale) top = std::max(top, threshold);
    }
    // Stretching the top leaves kHeadroom free. With a 200 px panel the factor is 200 / 176 ≈
    // 1.136, so a top of 5 becomes about 5.68.
    top *= panel_height_ / (panel_height_ - kHeadroom);
    scale_.step = nice_step(top / 4);
    // The top is rounded up to a whole number of steps, and is never below one step, so an
    // all-zero channel still has a nonzero scale for y_of to divide by.
    scale_.top = std::max(scale_.step, std::ceil(top / scale_.step) * scale_.step);
  }

  double panel_top(size_t channel) const {
    return header_height_ + static_cast<double>(channel) * panel_stride() + kPanelGap;
  }

  // From one panel's top to the next: the curve, and the band map under it.
  double panel_stride() const {
    return kPanelGap + panel_height_ + (band_view_ ? band_view_->extra_height() : 0.0);
  }

  // Seconds 0 map to kLeft and x_max_ maps to the right edge of the plot area.
  double x_of_seconds(double seconds) const { return kLeft + seconds / x_max_ * plot_width_; }
  double x_of_segment(uint64_t k) const {
    // Segment k starts at k × 2 ms: k = 500 gives 1.0 s.
    return x_of_seconds(static_cast<double>(k * kSegmentMs) / 1000.0);
  }
  double y_of(double mld, double top) const {
    // MLD 0 lies on the panel's bottom edge and scale_.top on its top edge. Values above
    // scale_.top would fall above the panel.
    return top + panel_height_ * (1 - mld / scale_.top);
  }

  // The text is inserted as given, so callers pass already-escaped markup. The attributes must
  // start with a space.
  void text(double x, double y, const std::string& escaped, const std::string& attributes = "") {
    out_ += "<text x=\"" + num(x) + "\" y=\"" + num(y) + "\"" + attributes + ">" + escaped +
            "</text>\n";
  }

  void header() {
    // The verdict and the overall MLD first: what the run says at a glance.
    const bool passed = input_.verdict != PlotVerdict::kDiffer;
    // verdict_text is not escaped: it holds only fixed words and a formatted number.
    out_ += "<text x=\"" + num(kLeft) +
            "\" y=\"24\" font-size=\"16\" font-weight=\"bold\" class=\"title\"><tspan fill=\"" +
            (passed ? kPassColour : kThresholdColour) + "\" class=\"verdict\">" +
            verdict_text(input_) + "</tspan>, overall MLD " + format_fixed(input_.overall_mld, 1) +
            " \u2013 Maximum Loudness Difference per 2 ms segment</text>\n";
    text(kLeft, 44, "ref: " + xml_text(input_.ref_name), " class=\"file-ref\"");
    text(kLeft, 62, "cut: " + xml_text(input_.cut_name), " class=\"file-cut\"");
    legend(86);
    if (band_view_) band_view_->legend(out_, kLeft + 8, 86 + kBandLegendHeight - 2);
  }

  // Legend entries one after the other; widths estimated from the text at
  // 12 px (about 6.2 px per character).
  void legend(double y) {
    double x = kLeft;
    const auto advance = [&x](const std::string& label) {
      // Each entry takes a 30 px swatch and gap, 6.2 px per character, and 24 px of spacing. The
      // 36-character curve label advances 30 + 223.2 + 24 = 277.2 px.
      x += 30 + 6.2 * static_cast<double>(label.size()) + 24;
    };
    out_ += "<g class=\"legend\">\n";
    const std::string curve = "MLD (largest value per pixel column)";
    out_ += "<line x1=\"" + num(x) + "\" y1=\"" + num(y - 4) + "\" x2=\"" + num(x + 24) +
            "\" y2=\"" + num(y - 4) + "\" stroke=\"" + kLineColour + "\" stroke-width=\"1.5\"/>\n";
    text(x + 30, y, curve);
    advance(curve);
    if (has_threshold()) {
      const std::string threshold = "--mld-max " + format_shortest(*input_.mld_max);
      out_ += "<line x1=\"" + num(x) + "\" y1=\"" + num(y - 4) + "\" x2=\"" + num(x + 24) +
              "\" y2=\"" + num(y - 4) + "\" stroke=\"" + kThresholdColour +
              "\" stroke-width=\"1.5\" stroke-dasharray=\"6 4\"/>\n";
      text(x + 30, y, threshold, " class=\"threshold-label\"");
      advance(threshold);
    }
    std::string shaded = "ignored regions of the cut file";
    if (shading_.mapped) shaded += " (mapped to unscaled time)";
    if (!shading_.any_region) shaded += ": none";
    out_ += "<rect x=\"" + num(x) + "\" y=\"" + num(y - 10) +
            "\" width=\"24\" height=\"12\" fill=\"" + kShadeColour + "\"/>\n";
    text(x + 30, y, shaded);
    advance(shaded);
    // The last entry has no swatch, and its angle brackets are written pre-escaped.
    text(x, y, "gaps: skipped segments (&lt;ignored&gt;)");
    out_ += "</g>\n";
  }

  void panel(size_t channel) {
    const double top = panel_top(channel);
    const double bottom = top + panel_height_;
    const MldPlotSeries::Channel& series = series_.channels()[channel];
    // The scale must be set first: the shading height, grid, threshold line, curve and marker
    // below all use y_of with this panel's scale_.
    set_scale(series);
    out_ += "<g class=\"channel\" id=\"channel-" + std::to_string(channel) + "\">\n";
    // Shading goes before the grid and curve so that it lies underneath them.
    shading(top);
    // With a band map, the x tick labels go under the map rather than directly under the curve.
    const double labels_y = band_view_ ? bottom + band_view_->extra_height() : bottom;
    // Only the last panel carries x tick labels, since all panels share the time axis.
    grid(top, bottom, channel + 1 == series_.channels().size(), labels_y);
    if (has_threshold_line()) {
      const std::string y = num(y_of(*input_.mld_max, top));
      out_ += "<line class=\"threshold\" x1=\"" + num(kLeft) + "\" y1=\"" + y + "\" x2=\"" +
              num(kLeft + plot_width_) + "\" y2=\"" + y + "\" stroke=\"" + kThresholdColour +
              "\" stroke-width=\"1.2\" stroke-dasharray=\"6 4\"/>\n";
    }
    curve(series, top);
    out_ += "<rect class=\"frame\" x=\"" + num(kLeft) + "\" y=\"" + num(top) + "\" width=\"" +
            num(plot_width_) + "\" height=\"" + num(panel_height_) +
            "\" fill=\"none\" stroke=\"#555\"/>\n";
    text(kLeft, top - 8, "channel " + std::to_string(channel),
         " font-weight=\"bold\" class=\"channel-label\"");
    if (has_threshold() && !has_threshold_line()) {
      text(kLeft + 90, top - 8,
           "every segment far below --mld-max " + format_shortest(*input_.mld_max),
           " fill=\"" + std::string(kThresholdColour) + "\" class=\"threshold-note\"");
    }
    maximum(series, top);
    if (band_view_) {
      // The band map uses the same segment-to-x mapping as the curve, so its columns line up with
      // the panel above.
      band_view_->map(out_, channel, series.columns, bottom + kBandMapGap, kLeft, plot_width_,
                      [this](uint64_t k) { return x_of_segment(k); });
      band_view_->profile(out_, channel, bottom + kBandMapGap, kLeft + plot_width_ + kProfileGap,
                          kWidth - kRight);
    }
    out_ += "</g>\n";
  }

  void shading(double top) {
    for (const auto& [x0, x1] : shading_.spans) {
      out_ += "<rect class=\"ignored\" x=\"" + num(x0) + "\" y=\"" + num(top) + "\" width=\"" +
              num(std::min(x1, kLeft + plot_width_) - x0) + "\" height=\"" + num(panel_height_) +
              "\" fill=\"" + kShadeColour + "\"/>\n";
    }
  }

  void grid(double top, double bottom, bool last_panel, double labels_y) {
    // A step from nice_step of a sixteenth of the time span, so there are roughly sixteen vertical
    // grid lines.
    const double x_step = nice_step(x_max_ / 16);
    for (uint64_t i = 0;; ++i) {
      const double seconds = static_cast<double>(i) * x_step;
      // The relative tolerance keeps a last tick that lands on x_max_ apart from rounding.
      if (seconds > x_max_ * (1 + 1e-9)) break;
      const std::string x = num(x_of_seconds(seconds));
      out_ += "<line x1=\"" + x + "\" y1=\"" + num(top) + "\" x2=\"" + x + "\" y2=\"" +
              num(bottom + 4) + "\" stroke=\"" + kGridColour + "\"/>\n";
      if (last_panel) {
        text(x_of_seconds(seconds), labels_y + 18, tick_label(seconds, x_step),
             " text-anchor=\"middle\" class=\"x-tick\"");
      }
    }
    for (uint64_t i = 0;; ++i) {
      const double value = static_cast<double>(i) * scale_.step;
      // The same tolerance keeps the tick at scale_.top, which is a whole number of steps.
      if (value > scale_.top * (1 + 1e-9)) break;
      const double y = y_of(value, top);
      out_ += "<line x1=\"" + num(kLeft - 4) + "\" y1=\"" + num(y) + "\" x2=\"" +
              num(kLeft + plot_width_) + "\" y2=\"" + num(y) + "\" stroke=\"" + kGridColour +
              "\"/>\n";
      text(kLeft - 8, y + 4, tick_label(value, scale_.step), " text-anchor=\"end\" class=\"y-tick\"");
    }
  }

  // One polyline per run of columns with a value, drawn as steps: each
  // column is a level line over the time its segments cover.
  void curve(const MldPlotSeries::Channel& series, double top) {
    std::string points;
    // Writes the points gathered so far as one polyline and starts afresh. It is called at each
    // column with no value and once at the end.
    const auto flush = [&]() {
      if (points.empty()) return;
      out_ += "<polyline class=\"mld\" fill=\"none\" stroke=\"" + std::string(kLineColour) +
              "\" stroke-width=\"1.2\" stroke-linejoin=\"round\" points=\"" + points + "\"/>\n";
      points.clear();
    };
    for (const MldPlotSeries::Column& column : series.columns) {
      if (!column.max) {
        flush();
        continue;
      }
      const std::string y = num(y_of(*column.max, top));
      if (!points.empty()) points += ' ';
      points +=
          num(x_of_segment(column.first)) + "," + y + " " + num(x_of_segment(column.end)) + "," + y;
    }
    flush();
  }

  void maximum(const MldPlotSeries::Channel& series, double top) {
    const std::optional<uint64_t> k = series.max_segment;
    if (!k) {
      text(kLeft + plot_width_, top - 8, "no evaluated segment",
           " text-anchor=\"end\" class=\"max-label\"");
      return;
    }
    const std::string value = format_fixed(series.max_value, 1);
    text(kLeft + plot_width_, top - 8, "max " + value + " at " + segment_start_seconds(*k),
         " text-anchor=\"end\" class=\"max-label\"");
    // The marker sits in the middle of segment k, between its start and the next segment's start.
    const double x = (x_of_segment(*k) + x_of_segment(*k + 1)) / 2;
    const double y = y_of(series.max_value, top);
    out_ += "<circle class=\"max-marker\" cx=\"" + num(x) + "\" cy=\"" + num(y) +
            "\" r=\"4\" fill=\"none\" stroke=\"" + kThresholdColour + "\" stroke-width=\"1.5\"/>\n";
    // In the headroom above everything drawn, beside the marker's column
    // towards the middle of the panel and clear of the frame, with a white
    // halo over the grid lines.
    const bool right_half = x > kLeft + plot_width_ / 2;
    // In the right half the label is anchored at its end and kept 6 px inside the right edge; in
    // the left half the same is done at the left edge.
    const double label_x =
        right_half ? std::min(x + 4, kLeft + plot_width_ - 6) : std::max(x - 4, kLeft + 6);
    // Baseline at top + 24 - 9 = top + 15, inside the headroom that set_scale left free of data.
    text(label_x, top + kHeadroom - 9, "max " + value,
         std::string(" text-anchor=\"") + (right_half ? "end" : "start") +
             "\" font-weight=\"bold\" stroke=\"white\" stroke-width=\"3\" "
             "paint-order=\"stroke\" class=\"max-value\"");
  }

  void footer(double height) {
    text(kLeft + plot_width_ / 2, height - 12, "time in seconds (unscaled; 2 ms per segment)",
         " text-anchor=\"middle\" class=\"x-title\"");
    // The vertical middle of the panels area, between the header and the footer.
    const double middle = (header_height_ + height - kFooterHeight) / 2;
    out_ += "<text x=\"18\" y=\"" + num(middle) +
            "\" text-anchor=\"middle\" transform=\"rotate(-90 18 " + num(middle) +
            ")\" class=\"y-title\">MLD</text>\n";
  }

  const MldPlotInput& input_;
  const MldPlotSeries& series_;
  PlotShading shading_;
  std::string out_;
  std::optional<BandViewData> own_band_data_;  // made from the comparison's band figures
  double header_height_ = kHeaderHeight;
  std::optional<BandView> band_view_;
  double plot_width_ = 0;
  double x_max_ = 0;  // seconds at the right edge
  double panel_height_ = 0;
  struct Scale {
    // Recomputed by set_scale for each panel, so it always holds the scale of the panel being
    // drawn.
    double top = 1;  // MLD at the top edge of the panel
    double step = 1;
    bool threshold_on_scale = false;
  } scale_;  // of the panel being drawn
};

}  // namespace

// pixel_ holds -1 per channel until that channel's first segment arrives. The time axis is
// narrower when band views are drawn.
MldPlotSeries::MldPlotSeries(uint64_t segments, size_t channels, double cut_unscaled_seconds,
                             bool with_bands)
    : with_bands_(with_bands),
      plot_width_(with_bands ? kBandViewTimeAxisWidth : kPlotTimeAxisWidth),
      channels_(channels),
      pixel_(channels, -1) {
  const PixelColumns columns(segments, cut_unscaled_seconds, plot_width_);
  x_max_ = columns.x_max();
  px_per_segment_ = columns.px_per_segment();
}

void MldPlotSeries::add(size_t channel, uint64_t k, std::optional<float> mld) {
  Channel& c = channels_[channel];
  const int64_t pixel = PixelColumns::pixel(k, px_per_segment_);
  // A new column starts with a channel's first segment, and whenever a segment falls on a
  // different pixel from the previous one.
  if (c.columns.empty() || pixel != pixel_[channel]) {
    c.columns.push_back({k, k + 1, std::nullopt});
    pixel_[channel] = pixel;
  }
  Column& column = c.columns.back();
  // The column's end grows even for a missing or non-finite value, so columns cover every segment.
  // A column with no drawable value keeps an empty max and breaks the curve.
  column.end = k + 1;
  if (!drawable(mld)) return;
  if (!column.max || *mld > *column.max) column.max = mld;
  // The strict comparison keeps the earliest segment among equal maxima.
  if (!c.max_segment || *mld > c.max_value) {
    c.max_segment = k;
    c.max_value = *mld;
  }
}

void MldPlotSeries::add(uint64_t k, std::span<const std::optional<float>> mld) {
  // Values for channels beyond the series' count, and channels with no value given, are skipped.
  for (size_t c = 0; c < mld.size() && c < channels_.size(); ++c) add(c, k, mld[c]);
}

double cut_unscaled_seconds(const TsmMapping* cut_mapping, uint64_t cut_len,
                            uint32_t sample_rate) {
  return unscaled_seconds(cut_mapping, cut_len, sample_rate);
}

std::optional<MldPlotSeries> MldPlotSeries::restore(double x_max, std::vector<Channel> channels,
                                                    bool with_bands) {
  // Any column that is empty, not contiguous with the one before, or has a non-finite max makes
  // the whole restore fail.
  if (!std::isfinite(x_max) || !(x_max > 0)) return std::nullopt;
  for (const Channel& channel : channels) {
    for (size_t i = 0; i < channel.columns.size(); ++i) {
      const Column& column = channel.columns[i];
      if (column.end <= column.first) return std::nullopt;
      if (i > 0 && column.first != channel.columns[i - 1].end) return std::nullopt;
      if (column.max && !std::isfinite(*column.max)) return std::nullopt;
    }
  }
  MldPlotSeries series;
  series.x_max_ = x_max;
  series.with_bands_ = with_bands;
  series.plot_width_ = with_bands ? kBandViewTimeAxisWidth : kPlotTimeAxisWidth;
  // Pixels per 2 ms segment: a 1000 px axis over 10 s gives 1000 × 0.002 / 10 = 0.2 px, so five
  // segments share a pixel.
  series.px_per_segment_ = series.plot_width_ * (kSegmentMs / 1000.0) / x_max;
  series.channels_ = std::move(channels);
  // Reset to -1, so an add after restoring starts a fresh column rather than extending the last
  // one.
  series.pixel_.assign(series.channels_.size(), -1);
  return series;
}

// The cut file's ignored regions at unscaled time, merged where they meet
// within a pixel so that thousands of short regions stay a few rectangles.
PlotShading plot_shading(const MldPlotInput& input, const MldPlotSeries& series) {
  const double x_max = series.x_max();
  const double plot_width = series.plot_width();
  PlotShading shading;
  shading.mapped = input.cut_mapping != nullptr;
  shading.any_region = !input.ignored_cut.empty();
  std::vector<std::pair<double, double>>& spans = shading.spans;
  const double rate = input.sample_rate;
  // Without a mapping, cut positions are already in unscaled time.
  const auto unscaled = [&input](uint64_t p) {
    return input.cut_mapping ? unscaled_position(*input.cut_mapping, p) : static_cast<double>(p);
  };
  const auto x_of_seconds = [x_max, plot_width](double seconds) {
    return kLeft + seconds / x_max * plot_width;
  };
  for (const SampleRange& range : input.ignored_cut) {
    if (range.end <= range.start) continue;
    // Both ends are clamped to x_max, so a region past the end of the axis collapses to the right
    // edge.
    const double x0 = x_of_seconds(std::min(unscaled(range.start) / rate, x_max));
    double x1 = x_of_seconds(std::min(unscaled(range.end) / rate, x_max));
    x1 = std::max(x1, x0 + 1);  // a region shorter than a pixel stays visible
    // Regions taken in order merge when one starts within half a pixel of the previous end. A span
    // ending at 300.2 absorbs one starting at 300.6.
    if (!spans.empty() && x0 <= spans.back().second + 0.5) {
      spans.back().second = std::max(spans.back().second, x1);
    } else {
      spans.emplace_back(x0, x1);
    }
  }
  return shading;
}

std::string render_mld_plot(const MldPlotInput& input) {
  // A supplied series is drawn as it is, and segment_mld is not read.
  if (input.series) return PlotWriter(input, *input.series).render();
  uint64_t segments = 0;
  for (const SegmentMldList& list : input.segment_mld) {
    // The time axis covers the longest channel list.
    segments = std::max<uint64_t>(segments, list.size());
  }
  MldPlotSeries series(segments, input.segment_mld.size(),
                       cut_unscaled_seconds(input.cut_mapping, input.cut_len, input.sample_rate),
                       input.bands != nullptr);
  for (size_t c = 0; c < input.segment_mld.size(); ++c) {
    const SegmentMldList& list = input.segment_mld[c];
    for (uint64_t k = 0; k < list.size(); ++k) series.add(c, k, list[k]);
  }
  return PlotWriter(input, series).render();
}

void MldPlotSeriesBuilder::begin(uint64_t segments, uint16_t channels,
                                 const ComparisonDetail& detail) {
  // begin must come before segment(), since segment() dereferences series_.
  series_.emplace(segments, channels,
                  cut_unscaled_seconds(detail.cut_mapping.get(), detail.cut_len,
                                       detail.cut_sample_rate),
                  with_bands_);
}

void MldPlotSeriesBuilder::segment(uint64_t k, std::span<const std::optional<float>> mld) {
  series_->add(k, mld);
}

namespace {

PlotVerdict plot_verdict(const Comparison& comparison) {
  // A bit-exact result is reported as such, whatever the acceptance.
  if (comparison.report.bit_exact) return PlotVerdict::kBitExact;
  switch (comparison.accepted_by) {
    case Acceptance::kMldMax: return PlotVerdict::kAcceptedByMldMax;
    case Acceptance::kNoFail: return PlotVerdict::kAcceptedByNoFail;
    case Acceptance::kNone: break;
  }
  return PlotVerdict::kDiffer;
}

}  // namespace

std::string render_comparison_plot(const CompareOptions& options, const Comparison& comparison,
                                   const MldPlotSeries* series) {
  return render_mld_plot(comparison_plot_input(options, comparison, series));
}

MldPlotInput comparison_plot_input(const CompareOptions& options, const Comparison& comparison,
                                   const MldPlotSeries* series) {
  MldPlotInput plot;
  plot.series = series;
  plot.ref_name = options.ref_wav;
  plot.cut_name = options.cut_wav;
  for (const auto& list : comparison.segment_mld) plot.segment_mld.emplace_back(list);
  plot.ignored_cut = comparison.report.ignored_cut;
  // Every alternative of lengths has a cut member, and the visitor reads whichever one is held.
  plot.cut_len = std::visit([](const auto& l) { return l.cut; }, comparison.report.lengths);
  // detail is dereferenced without a check, so a comparison without detail cannot be plotted.
  plot.sample_rate = comparison.detail->cut_sample_rate;
  plot.cut_mapping = comparison.detail->cut_mapping.get();
  plot.mld_max = options.mld_max;
  // Pointers into comparison: the returned input must not outlive it.
  if (comparison.bands) plot.bands = &*comparison.bands;
  plot.verdict = plot_verdict(comparison);
  plot.overall_mld = comparison.report.overall_mld();
  return plot;
}

}  // namespace sonivex
