/*
 * Builds the JUnit XML as one string: a single suite carrying the totals' counts and the run's
 * properties, then one testcase per row in the order given. A row whose files differ gets a
 * failure element, and an error or fatal row gets an error element; other verdicts get neither.
 * Every attribute value and the system-out text pass through xml_text before they are appended.
 */
#include "junit_report.h"

#include "sonivex_support/markup_escape.h"

namespace sonivex::suite {

namespace {

// Returns the attribute with a leading space, so calls can be concatenated straight after an
// element name.
std::string attribute(std::string_view name, std::string_view value) {
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on a literal
  // plus a string.
  std::string text = " ";
  text += name;
  text += "=\"";
  text += xml_text(value);
  text += '"';
  return text;
}

std::string property(std::string_view name, std::string_view value,
                     std::string_view indent = "        ") {
  return std::string(indent) + "<property" + attribute("name", name) + attribute("value", value) +
         "/>\n";
}

// The same counts go on both the testsuites and the testsuite element, and skipped is always 0.
std::string counts(const Totals& totals) {
  return attribute("tests", std::to_string(totals.pairs)) +
         attribute("failures", std::to_string(totals.failed)) +
         attribute("errors", std::to_string(totals.errors)) + attribute("skipped", "0") +
         attribute("time", seconds_text(totals.seconds));
}

// For example, MLD 0.42 with threshold 0.3 gives "files differ: overall MLD 0.42 above --mld-max
// 0.3". Without a threshold the second part is left off.
std::string failure_message(const RowRecord& r) {
  std::string text = "files differ: overall MLD " + r.overall_mld;
  if (!r.threshold.empty()) text += " above --mld-max " + r.threshold;
  return text;
}

}  // namespace

// A slash is added only when the folder does not already end with one, so "out" and "out/" both
// give "out/" followed by the plot's file name.
std::string plot_path(const std::string& html_dir, const RowRecord& record) {
  if (!html_dir.empty() && html_dir.back() == '/') return html_dir + plot_file_name(record);
  return html_dir + "/" + plot_file_name(record);
}

std::string render_junit(const std::vector<RowRecord>& records, const Totals& totals,
                         const std::optional<std::string>& html_dir, const RunEnd& run) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  xml += "<testsuites" + attribute("name", run.suite_name) + counts(totals) + ">\n";
  xml += "  <testsuite" + attribute("name", run.suite_name) + counts(totals) +
         attribute("timestamp", run.started) + ">\n";
  xml += "    <properties>\n";
  xml += property("run_id", run.run_id, "      ");
  xml += property("started", run.started, "      ");
  xml += property("tool", "sonivex-suite " + run.version, "      ");
  xml += property("manifest_sha256", run.manifest_sha256, "      ");
  xml += property("wall_seconds", seconds_text(run.wall_seconds), "      ");
  xml += "    </properties>\n";
  for (const RowRecord& r : records) {
    xml += "    <testcase" + attribute("name", r.id) + attribute("classname", run.suite_name) +
           attribute("time", seconds_text(r.seconds)) + ">\n";
    xml += "      <properties>\n";
    // A row without an overall MLD shows "-", so the mld property is always present.
    xml += property("mld", r.overall_mld.empty() ? "-" : r.overall_mld);
    if (!r.threshold.empty()) xml += property("mld_max", r.threshold);
    xml += property("verdict", verdict_name(r.verdict));
    xml += "      </properties>\n";
    if (r.verdict == Verdict::kDiffer) {
      xml += "      <failure" + attribute("message", failure_message(r)) +
             attribute("type", "differ") + "/>\n";
    } else if (r.verdict == Verdict::kError || r.verdict == Verdict::kFatal) {
      // The message once, with the files at fault; nothing more to print.
      const std::string files = fault_text(r);
      xml += "      <error" + attribute("message", files.empty() ? r.message : files + ": " + r.message) +
             attribute("type", verdict_name(r.verdict)) + "/>\n";
    }
    // Error and fatal rows leave out the text report; any row may still name its plot.
    const bool failed = r.verdict == Verdict::kError || r.verdict == Verdict::kFatal;
    std::string out = failed ? "" : r.text_report;
    if (r.has_plot && html_dir) out += "[[ATTACHMENT|" + plot_path(*html_dir, r) + "]]\n";
    // An empty output writes no system-out element at all.
    if (!out.empty()) xml += "      <system-out>" + xml_text(out) + "</system-out>\n";
    xml += "    </testcase>\n";
  }
  xml += "  </testsuite>\n</testsuites>\n";
  return xml;
}

}  // namespace sonivex::suite
