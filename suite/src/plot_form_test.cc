/*
 * Draws real plots by running rows over fixture WAV pairs and reading their lines back, and checks
 * that each plot passes the form check. It then bends one plot by splicing hostile markup into it,
 * and expects every bent copy to be refused.
 */
#include "suite/src/plot_form.h"

#include <gtest/gtest.h>

#include <string>

#include "suite/src/manifest.h"
#include "suite/src/row_record.h"

namespace sonivex::suite {
namespace {

// Returns "" when the row yields no plot, which the form check refuses at its prefix, so the later
// EXPECT_EQ fails visibly as well.
std::string plot_of(const std::string& ref, const std::string& cut) {
  SuiteRow row;
  row.id = "x";
  row.options.ref_wav = std::string(SONIVEX_FIXTURES_DIR "/e2e/") + ref;
  row.options.cut_wav = std::string(SONIVEX_FIXTURES_DIR "/e2e/") + cut;
  const Result<RowLine> line = read_row_line(run_row(row, 1, 1));
  EXPECT_TRUE(line.ok() && line->record.has_plot) << ref;
  return line.ok() ? line->plot_svg : "";
}

// Every plot the suite draws is of its own form; anything that could run or
// reach outside, put into one, is not.
TEST(PlotFormTest, TheSuitesPlotsPassAndMarkupFromAnotherHandDoesNot) {
  for (const auto& [ref, cut] : {std::pair{"speech_ref.wav", "speech_cut.wav"},
                                 std::pair{"stereo_ref.wav", "stereo_cut.wav"},
                                 std::pair{"tone_ref.wav", "tone_clipped.wav"}}) {
    SCOPED_TRACE(ref);
    EXPECT_EQ(plot_form_fault(plot_of(ref, cut)), std::nullopt);
  }
  const std::string plot = plot_of("tone_ref.wav", "tone_clipped.wav");
  // Replaces the first occurrence only; if `from` is absent, the plot comes back unchanged and the
  // EXPECT_NE below also fails.
  const auto with = [&](const std::string& from, const std::string& to) {
    std::string bent = plot;
    const size_t at = bent.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? bent : bent.replace(at, from.size(), to);
  };
  // Each case trips a different rule: unlisted elements or attributes, a value with ':' or '/',
  // "<!" markup, an unknown entity, text after the svg element, an unfinished tag, or a missing
  // declaration.
  const std::string hostile[] = {
      with("<g class=\"legend\">", "<script>alert(1)</script><g class=\"legend\">"),
      with("<g class=\"legend\">", "<g class=\"legend\" onmouseover=\"alert(1)\">"),
      with("<rect width", "<rect onload=\"alert(1)\" width"),
      with("<g class=\"legend\">", "<foreignObject><p>x</p></foreignObject><g class=\"legend\">"),
      with("<g class=\"legend\">", "<image href=\"http://x/y.png\"/><g class=\"legend\">"),
      with("<g class=\"legend\">", "<a href=\"javascript:alert(1)\"><g class=\"legend\">"),
      with("fill=\"white\"", "fill=\"url(http://x/y#z)\""),
      with("<g class=\"legend\">", "<!-- <script> --><g class=\"legend\">"),
      with("<g class=\"legend\">", "<![CDATA[<script>]]><g class=\"legend\">"),
      with("<g class=\"legend\">", "<style>*{background:url(http://x)}</style><g class=\"legend\">"),
      with("<g class=\"legend\">", "&xxe;<g class=\"legend\">"),
      with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n",
           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE svg [<!ENTITY x \"y\">]>\n"),
      plot + "<script>alert(1)</script>",
      plot.substr(0, plot.size() / 2),
      "<svg xmlns=\"http://www.w3.org/2000/svg\"><script>alert(1)</script></svg>",
      "",
  };
  for (const std::string& svg : hostile) {
    // Only the first 200 bytes are traced, to keep failure output short.
    SCOPED_TRACE(svg.substr(0, 200));
    EXPECT_NE(plot_form_fault(svg), std::nullopt);
  }
}

}  // namespace
}  // namespace sonivex::suite
