/*
 * Builds the whole report page as one string: the head template with its title filled in, the run
 * and totals lines, the filter controls, a table with one row per record, and the inline script
 * last. The C++ side and the script share a contract of ids and data attributes. That contract
 * covers the table "rows", the "filter" box and "shown" counter, and checkboxes whose data-verdict
 * equals a row's class. It also covers data-row and data-id on rows, data-type, data-first and
 * data-empty on heads, data-sort on cells, and each player's .listen, .side, audio and button.
 * Renaming one without the other breaks sorting, filtering or playback.
 */
#include "html_report.h"

#include "sonivex_support/markup_escape.h"
#include "sonivex_support/number_format.h"

namespace sonivex::suite {

namespace {

// "@TITLE@" is the placeholder render_html replaces; the cells and heads given the class "wide"
// are the ones the narrow-screen rule hides.
constexpr std::string_view kHead = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>@TITLE@</title>
<style>
body { font: 14px/1.4 system-ui, sans-serif; margin: 1.5em; color: #222; }
h1 { font-size: 1.4em; margin: 0 0 .4em; }
.totals span, .run span { display: inline-block; margin-right: 1.2em; }
.run { color: #555; }
.controls { margin: .8em 0; }
.controls label { margin-right: 1em; }
table { border-collapse: collapse; width: 100%; }
th, td { padding: 3px 8px; border-bottom: 1px solid #ddd; text-align: left; vertical-align: top; }
th { background: #f0f0f0; white-space: nowrap; padding: 0; }
th button { font: inherit; font-weight: bold; background: none; border: 0; padding: 3px 8px;
  width: 100%; text-align: left; cursor: pointer; color: inherit; }
th button:focus-visible { outline: 2px solid #1f5fa8; outline-offset: -2px; }
th[aria-sort=ascending] button::after { content: " \25b2"; }
th[aria-sort=descending] button::after { content: " \25bc"; }
td { overflow-wrap: anywhere; }
td.num { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
tr.bit_exact td.verdict { color: #1a7f37; } tr.accepted td.verdict { color: #2f6f9f; }
tr.differ td.verdict { color: #c62828; font-weight: bold; }
tr.error td.verdict, tr.fatal td.verdict { color: #8e24aa; font-weight: bold; }
/* An unfolded report takes the cell's width and scrolls its long lines, so
   that it never squeezes the other columns. */
details pre { margin: .3em 0; font-size: 12px; background: #fafafa; padding: .4em;
  width: 0; min-width: 100%; box-sizing: border-box; overflow-x: auto; }
summary { cursor: pointer; color: #555; }
.listen { display: flex; flex-wrap: wrap; align-items: center; gap: .3em .6em; margin: .3em 0; }
.listen audio { height: 32px; max-width: 100%; }
.listen .side { min-width: 2em; }
.listen button { font: inherit; padding: 2px 8px; cursor: pointer; }
.listen button:focus-visible { outline: 2px solid #1f5fa8; outline-offset: 1px; }
/* A narrow screen keeps what finds the worst pair: id, verdict, MLD. */
@media (max-width: 600px) {
  body { margin: .6em; }
  .wide { display: none; }
  .controls label { display: inline-block; margin: .2em .6em .2em 0; }
}
</style>
</head>
<body>
)";

// The script runs once, after the table it looks up. apply shows a row only when its verdict's
// checkbox is checked and its data-id contains the filter text, ignoring case. A click on a head
// sorts descending if the column was ascending and ascending if it was descending, otherwise as
// data-first says; ties fall back to data-row order. Non-numeric columns compare data-sort or the
// text as strings. The player scales the position by data-seconds: at 0.4 s of a 1.0 s side,
// switching to a 1.25 s side starts at 0.5 s, capped at that side's length.
constexpr std::string_view kScript = R"(<script>
(function () {
  var table = document.getElementById('rows');
  var body = table.tBodies[0];
  var filter = document.getElementById('filter');
  var boxes = document.querySelectorAll('input[data-verdict]');
  function apply() {
    var text = filter.value.toLowerCase();
    var shown = {};
    boxes.forEach(function (b) { shown[b.dataset.verdict] = b.checked; });
    var count = 0;
    Array.prototype.forEach.call(body.rows, function (row) {
      var visible = shown[row.className] && row.dataset.id.toLowerCase().indexOf(text) >= 0;
      row.hidden = !visible;
      if (visible) count++;
    });
    document.getElementById('shown').textContent = count + ' of ' + body.rows.length + ' shown';
  }
  // A numeric cell's key; a cell without a number (an error row's MLD, a
  // NaN) counts as the worst where the column says so (data-empty="worst"),
  // else as the least.
  function key(row, column, th) {
    var cell = row.cells[column];
    if (th.dataset.type !== 'num') return cell.dataset.sort || cell.textContent;
    var v = parseFloat(cell.dataset.sort);
    if (isNaN(v)) return th.dataset.empty === 'worst' ? Infinity : -Infinity;
    return v;
  }
  var heads = table.tHead.rows[0].cells;
  Array.prototype.forEach.call(heads, function (th, column) {
    th.querySelector('button').addEventListener('click', function () {
      // The first click sorts the way th's data-first says (worst first for
      // MLD and seconds); each further click turns the order round.
      var current = th.getAttribute('aria-sort');
      var descending = current ? current === 'ascending' : th.dataset.first === 'desc';
      Array.prototype.forEach.call(heads, function (h) { h.removeAttribute('aria-sort'); });
      th.setAttribute('aria-sort', descending ? 'descending' : 'ascending');
      var rows = Array.prototype.slice.call(body.rows);
      rows.sort(function (a, b) {
        var x = key(a, column, th), y = key(b, column, th);
        var order = x < y ? -1 : x > y ? 1 : 0;
        if (descending) order = -order;
        return order !== 0 ? order : a.dataset.row - b.dataset.row;
      });
      rows.forEach(function (r) { body.appendChild(r); });
    });
  });
  // "index.html#sort=MLD" opens the page sorted as one click on that head
  // sorts it: a link to the worst pairs first.
  var wanted = /^#sort=(.+)$/.exec(location.hash);
  Array.prototype.forEach.call(heads, function (th) {
    if (wanted && th.textContent === decodeURIComponent(wanted[1])) {
      th.querySelector('button').click();
    }
  });
  // A failing row's A/B player: the button hides the side shown and shows
  // the other at the same place of the excerpt (in proportion to their
  // lengths where a time-scaled cut's excerpt is longer or shorter), and
  // plays it only when the side left was playing. Nothing plays by itself.
  document.querySelectorAll('.listen').forEach(function (player) {
    var sides = player.querySelectorAll('audio');
    var button = player.querySelector('button');
    var shown = player.querySelector('.side');
    button.addEventListener('click', function () {
      var from = sides[0].hidden ? sides[1] : sides[0];
      var to = from === sides[0] ? sides[1] : sides[0];
      var playing = !from.paused && !from.ended;
      var at = from.currentTime;
      var fromSeconds = parseFloat(from.dataset.seconds);
      var toSeconds = parseFloat(to.dataset.seconds);
      if (fromSeconds > 0 && toSeconds > 0 && fromSeconds !== toSeconds) {
        at = Math.min(at * toSeconds / fromSeconds, toSeconds);
      }
      from.pause();
      to.currentTime = at;
      from.hidden = true;
      to.hidden = false;
      shown.textContent = to.dataset.side;
      button.textContent = 'switch to ' + from.dataset.side;
      if (playing) {
        var started = to.play();
        if (started) started.catch(function () {});
      }
    });
  });
  filter.addEventListener('input', apply);
  boxes.forEach(function (b) { b.addEventListener('change', apply); });
  apply();
})();
</script>
)";

// A column head: a button (reachable by keyboard) that sorts by the column.
std::string head(std::string_view label, std::string_view attributes = {}) {
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on a literal
  // plus a string.
  std::string html = "<th";
  // The label and attributes go in as given, without escaping, so callers pass literal markup; an
  // empty attributes string leaves a bare <th>.
  if (!attributes.empty()) {
    html += ' ';
    html += attributes;
  }
  // The script finds each head's button with querySelector('button') and attaches the sort click
  // to it, so every head needs one.
  html += "><button type=\"button\">";
  html += label;
  html += "</button></th>";
  return html;
}

// The text and the sort key are escaped with xml_text; the class is not. A cell with no sort key
// gets no data-sort, which the script's parseFloat reads as NaN. In a numeric column that counts
// as the least value, or as the worst under data-empty="worst".
std::string cell(std::string_view text, std::string_view css_class = {},
                 std::string_view sort = {}) {
  std::string html = "<td";
  if (!css_class.empty()) html += " class=\"" + std::string(css_class) + "\"";
  if (!sort.empty()) html += " data-sort=\"" + xml_text(sort) + "\"";
  return html + ">" + xml_text(text) + "</td>";
}

// Shows "-" for a missing value while callers still pass the empty original as the sort key, so
// the dash never becomes a sort value.
std::string dash_if_empty(const std::string& text) { return text.empty() ? "-" : text; }

// One side's player: no sound is fetched before it is played.
std::string excerpt_audio(const RowRecord& r, ExcerptSide side, double seconds) {
  // Only the reference side starts visible. The script takes whichever of the two audio elements
  // is not hidden as the one showing, so exactly one must carry hidden.
  const bool ref = side == ExcerptSide::kRef;
  std::string html = "<audio preload=\"none\" controls";
  if (!ref) html += " hidden";
  // data-side supplies the name in the switch label, and data-seconds, the excerpt's length, is
  // what the script scales the playback position by.
  html += " src=\"" + xml_text(excerpt_file_name(r, side)) + "\" data-side=\"" +
          (ref ? "ref" : "cut") + "\" data-seconds=\"" + format_shortest(seconds) +
          "\" aria-label=\"" + (ref ? "reference" : "cut") + " excerpt of row " +
          std::to_string(r.row) + "\"></audio>";
  return html;
}

// A failing row's A/B player: where the excerpts are (the channel, and the
// stretch in the reference's seconds), the reference's player, the cut's
// (hidden), and the button that switches between them.
std::string excerpt_player(const RowRecord& r) {
  // Called only for rows whose excerpts are set, since it dereferences them.
  const ExcerptPlace& place = *r.excerpts;
  // unscaled counts samples of the reference, so both ends are divided by the reference's rate:
  // [96000, 144000] at 48000 Hz covers seconds 2 to 3.
  const double rate = place.ref_sample_rate;
  std::string html = "<div class=\"listen\" role=\"group\" aria-label=\"listen to row " +
                     std::to_string(r.row) + "\"><span>channel " + std::to_string(place.channel) +
                     ", " + seconds_text(static_cast<double>(place.unscaled.start) / rate) +
                     " s to " + seconds_text(static_cast<double>(place.unscaled.end) / rate) +
                     " s:</span> <b class=\"side\" aria-live=\"polite\">ref</b>";
  html += excerpt_audio(r, ExcerptSide::kRef, place.ref_seconds());
  html += excerpt_audio(r, ExcerptSide::kCut, place.cut_seconds());
  // The starting label "ref" and this button text match the cut being hidden at first; the script
  // rewrites both on each switch.
  html += "<button type=\"button\">switch to cut</button></div>";
  return html;
}

}  // namespace

std::string render_html(const std::vector<RowRecord>& records, const Totals& totals,
                        const RunEnd& run) {
  std::string html(kHead);
  // kHead holds "@TITLE@" once, so find succeeds; 7 is the placeholder's length.
  const size_t title = html.find("@TITLE@");
  html.replace(title, 7, xml_text(run.suite_name) + " - sonivex-suite");
  html += "<h1>" + xml_text(run.suite_name) + "</h1>\n";
  html += "<p class=\"run\"><span>run " + xml_text(run.run_id) + "</span><span>started " +
          xml_text(run.started) + "</span><span>sonivex-suite " + xml_text(run.version) +
          "</span></p>\n";
  html += "<p class=\"totals\"><span>pairs: " + std::to_string(totals.pairs) +
          "</span><span>bit-exact: " + std::to_string(totals.bit_exact) +
          "</span><span>accepted: " + std::to_string(totals.accepted) +
          "</span><span>failed: " + std::to_string(totals.failed) +
          "</span><span>errors: " + std::to_string(totals.errors) +
          "</span><span>wall time: " + seconds_text(run.wall_seconds) +
          " s</span><span>sum of row times: " + seconds_text(totals.seconds) + " s</span></p>\n";
  html += "<div class=\"controls\"><label>id contains <input id=\"filter\" type=\"search\"></label>";
  // One checkbox per verdict, all checked, each with the same verdict_name the rows use as their
  // class; a verdict missing from this list would leave its rows always hidden.
  for (Verdict v : {Verdict::kBitExact, Verdict::kAccepted, Verdict::kDiffer, Verdict::kError,
                    Verdict::kFatal}) {
    const std::string name(verdict_name(v));
    html += "<label><input type=\"checkbox\" data-verdict=\"" + name + "\" checked> " + name +
            "</label>";
  }
  html += "<span id=\"shown\"></span></div>\n";
  // The heads and the cells below must stay in the same order and number, eight per row, because
  // the script sorts by cell index. Every numeric head sorts by data-sort; MLD and seconds open
  // with the largest first, and only MLD counts a missing value as the worst.
  html += "<table id=\"rows\">\n<thead><tr>" + head("#", "class=\"wide\" data-type=\"num\"") +
          head("id") + head("verdict") +
          head("MLD", "data-type=\"num\" data-first=\"desc\" data-empty=\"worst\"") +
          head("threshold", "class=\"wide\" data-type=\"num\"") +
          head("channel of max", "class=\"wide\" data-type=\"num\"") +
          head("seconds", "class=\"wide\" data-type=\"num\" data-first=\"desc\"") +
          head("report", "class=\"wide\"") + "</tr></thead>\n<tbody>\n";
  for (const RowRecord& r : records) {
    const std::string verdict(verdict_name(r.verdict));
    // The class is the verdict name, matched against the checkboxes; data-row is the tie-break
    // that keeps sorting stable; data-id is what the filter searches, escaped like the displayed
    // id.
    html += "<tr class=\"" + verdict + "\" data-row=\"" + std::to_string(r.row) +
            "\" data-id=\"" + xml_text(r.id) + "\">";
    html += cell(std::to_string(r.row), "num wide", std::to_string(r.row));
    if (r.has_plot) {
      html += "<td><a href=\"" + xml_text(plot_file_name(r)) + "\">" + xml_text(r.id) +
              "</a></td>";
    } else {
      html += cell(r.id);
    }
    std::string verdict_text = verdict;
    // An accepted row also names what accepted it in parentheses; filtering still uses the row's
    // class, which stays the bare verdict name.
    if (r.verdict == Verdict::kAccepted) verdict_text += " (" + r.accepted_by + ")";
    html += cell(verdict_text, "verdict");
    // A row that could not be compared has no MLD: it sorts as the worst.
    html += cell(dash_if_empty(r.overall_mld), "num", r.overall_mld);
    html += cell(dash_if_empty(r.threshold), "num wide", r.threshold);
    // max_channel is optional; without one the cell shows "-" and has no sort key.
    const std::string channel = r.max_channel ? std::to_string(*r.max_channel) : "";
    html += cell(dash_if_empty(channel), "num wide", channel);
    // The sort key is the same formatted text that is shown, which parseFloat reads back as a
    // number.
    html += cell(seconds_text(r.seconds), "num wide", seconds_text(r.seconds));
    // Exactly one of three report cells is written, so every row keeps its eight cells: the files
    // at fault with their message, an empty cell, or the unfolding report.
    const std::string files = fault_text(r);
    if (!files.empty()) {
      // The files at fault shown; the row unfolds to the whole message.
      html += "<td class=\"wide\"><details><summary>" + xml_text(files) + "</summary><pre>" +
              xml_text(r.message.empty() ? r.text_report : r.message) + "</pre></details></td>";
    } else if (r.text_report.empty()) {
      html += "<td class=\"wide\"></td>";
    } else {
      // A failing row unfolds to its player above the report.
      html += "<td class=\"wide\"><details><summary>" +
              std::string(r.excerpts ? "listen, show" : "show") + "</summary>" +
              (r.excerpts ? excerpt_player(r) : "") + "<pre>" + xml_text(r.text_report) +
              "</pre></details></td>";
    }
    html += "</tr>\n";
  }
  html += "</tbody>\n</table>\n";
  // The script comes after the closing table so that its lookups by id at load find the table and
  // the controls.
  html += kScript;
  html += "</body>\n</html>\n";
  return html;
}

}  // namespace sonivex::suite
