/*
 * Tests the suite's row sources: parse_manifest through a helper that fixes the manifest path,
 * read_manifest on real and endless files, and pair_directories on temporary folders. Fault cases
 * are tables checked for the exact reported error, so each message's wording and line number are
 * part of what is tested. Successful cases check the CompareOptions each row carries, how relative
 * paths take the manifest's folder, and the order and ids of paired rows. Tests that need symbolic
 * links or POSIX file names skip where those cannot be made.
 */
#include "suite/src/manifest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"
#include "sonivex_support/platform/file_io.h"
#include "sonivex_support/quote.h"

namespace sonivex::suite {
namespace {

using sonivex::testing::TempDir;

// Every parse goes through the path pkg/m.tsv, so a relative cell such as r.wav comes back as
// pkg/r.wav, and every fault message starts with pkg/m.tsv: and the line.
Result<std::vector<SuiteRow>> parse(std::string_view text, const CompareOptions& defaults = {}) {
  return parse_manifest(text, "pkg/m.tsv", defaults);
}

// One failing manifest: what labels the case in the trace, text is the whole manifest, and message
// is the exact error expected, location included.
struct BadManifest {
  const char* what;
  const char* text;
  const char* message;
};

TEST(ManifestTest, FaultsNameTheLine) {
  const BadManifest cases[] = {
      {"unknown column", "id\tref\tcut\tmld\n", "pkg/m.tsv:1: unknown column \"mld\""},
      {"column twice", "id\tref\tcut\tref\n", "pkg/m.tsv:1: column \"ref\" given twice"},
      {"missing id", "ref\tcut\n", "pkg/m.tsv:1: missing required column \"id\""},
      {"missing cut", "id\tref\tmld_max\n", "pkg/m.tsv:1: missing required column \"cut\""},
      {"empty file", "", "pkg/m.tsv:1: no header line naming the columns"},
      {"header after blank lines", "\n\nid\tref\n", "pkg/m.tsv:3: missing required column \"cut\""},
      {"too few cells", "id\tref\tcut\na\tr.wav\tc.wav\nb\tr.wav\n",
       "pkg/m.tsv:3: expected 3 cells, found 2"},
      {"too many cells", "id\tref\tcut\na\tr.wav\tc.wav\t\n", "pkg/m.tsv:2: expected 3 cells, found 4"},
      {"duplicate id", "id\tref\tcut\na\tr.wav\tc.wav\n\nb\tr.wav\tc.wav\na\tx.wav\ty.wav\n",
       "pkg/m.tsv:5: duplicate id \"a\" (first on line 2)"},
      {"empty id", "id\tref\tcut\n\tr.wav\tc.wav\n", "pkg/m.tsv:2: empty id"},
      {"empty ref", "ref\tcut\tid\n\tc.wav\ta\n", "pkg/m.tsv:2: empty ref"},
      {"bad mld_max", "id\tref\tcut\tmld_max\na\tr.wav\tc.wav\t1,5\n",
       "pkg/m.tsv:2: bad mld_max \"1,5\": invalid float literal"},
      {"bad frame size", "id\tref\tcut\tframe_size_ms\na\tr.wav\tc.wav\t-20\n",
       "pkg/m.tsv:2: bad frame_size_ms \"-20\": invalid digit found in string"},
      {"bad playback level", "id\tref\tcut\tplayback_level\na\tr.wav\tc.wav\t92dB\n",
       "pkg/m.tsv:2: bad playback_level \"92dB\": invalid float literal"},
      {"bad flag", "id\tref\tcut\tno_fail\na\tr.wav\tc.wav\tyes\n",
       "pkg/m.tsv:2: bad no_fail \"yes\": 0 or 1 expected"},
      {"flag 2", "id\tref\tcut\tignore_scaled\na\tr.wav\tc.wav\t2\n",
       "pkg/m.tsv:2: bad ignore_scaled \"2\": 0 or 1 expected"},
      {"ref trace alone", "id\tref\tcut\tref_jbm_trace\na\tr.wav\tc.wav\tr.txt\n",
       "pkg/m.tsv:2: ref_jbm_trace needs cut_jbm_trace"},
      {"tsm with jbm", "id\tref\tcut\ttsm_trace\tcut_jbm_trace\na\tr.wav\tc.wav\tt.txt\tj.txt\n",
       "pkg/m.tsv:2: tsm_trace cannot be used with ref_jbm_trace or cut_jbm_trace"},
  };
  // Each case must fail, and with exactly its message as a reported error, not merely with any
  // failure.
  for (const BadManifest& c : cases) {
    SCOPED_TRACE(c.what);
    const Result<std::vector<SuiteRow>> rows = parse(c.text);
    ASSERT_FALSE(rows.ok());
    EXPECT_EQ(rows.status(), Status::reported_error(c.message));
  }
}

// What an attacker or a careless spreadsheet writes: ids that would break a
// row line or look alike once written, huge cells, huge lines.
TEST(ManifestTest, HostileCellsAndLinesAreRefusedWithShortMessages) {
  const std::string huge_column(10 << 20, 'c');
  const std::string long_line = "id\tref\tcut\na\tr.wav\t" + std::string(70000, 'x') + "\n";
  struct Case {
    const char* what;
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"escape sequence in an id", "id\tref\tcut\n\x1b[2Jx\tr.wav\tc.wav\n",
       "pkg/m.tsv:2: bad id \"\\u{1b}[2Jx\": a control character"},
      {"carriage return inside an id", "id\tref\tcut\na\rb\tr.wav\tc.wav\n",
       "pkg/m.tsv:2: bad id \"a\\rb\": a control character"},
      {"C1 control in an id", "id\tref\tcut\na\xc2\x9b\tr.wav\tc.wav\n",
       "pkg/m.tsv:2: bad id \"a\\u{9b}\": a control character"},
      {"id that is not UTF-8", "id\tref\tcut\nx\xff\tr.wav\tc.wav\n",
       "pkg/m.tsv:2: bad id \"x\\xFF\": not valid UTF-8"},
      {"10 MB header cell", "id\tref\tcut\t" + huge_column + "\n",
       "pkg/m.tsv:1: a line longer than 65536 bytes"},
      {"line too long", long_line, "pkg/m.tsv:2: a line longer than 65536 bytes"},
      {"long unknown column", "id\tref\tcut\t" + std::string(300, 'y') + "\n",
       "pkg/m.tsv:1: unknown column \"" + std::string(100, 'y') + "\"... (300 bytes)"},
      {"long bad number", "id\tref\tcut\tmld_max\na\tr.wav\tc.wav\t" + std::string(200, '9') + "x\n",
       "pkg/m.tsv:2: bad mld_max \"" + std::string(100, '9') +
           "\"... (201 bytes): invalid float literal"},
      {"byte order mark not at the start", "\nid\tref\tcut\n\xEF\xBB\xBF" "a\tr.wav\tc.wav\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Result<std::vector<SuiteRow>> rows = parse(c.text);
    if (c.message.empty()) {
      // Inside a line a byte order mark is a character like any other.
      ASSERT_TRUE(rows.ok()) << rows.status().message();
      EXPECT_EQ((*rows)[0].id, "\xEF\xBB\xBF" "a");
      continue;
    }
    ASSERT_FALSE(rows.ok());
    EXPECT_EQ(rows.status(), Status::reported_error(c.message));
    // Whatever the input's size, the message stays under 300 bytes, so a 10 MB cell is never
    // echoed back whole.
    EXPECT_LT(rows.status().message().size(), 300u);
  }
}

// Spreadsheets on Windows write a byte order mark before the first line.
TEST(ManifestTest, AByteOrderMarkBeforeTheHeaderIsSkipped) {
  // The mark is dropped only before the header, and the carriage return before each line feed is
  // dropped too, so the id is a rather than a followed by a carriage return.
  const Result<std::vector<SuiteRow>> rows = parse("\xEF\xBB\xBFid\tref\tcut\r\na\tr.wav\tc.wav\r\n");
  ASSERT_TRUE(rows.ok()) << rows.status().message();
  EXPECT_EQ((*rows)[0].id, "a");
}

// An endless source (a device, a FIFO) or a file of one huge line ends with
// a message naming it, not with all memory taken.
TEST(ManifestTest, ReadingStopsAtTheBoundsOfAManifest) {
  TempDir dir;
  const std::string one_line = dir.write("one_line.tsv", std::string(1 << 20, 'x'));
  EXPECT_EQ(read_manifest(one_line, {}).status(),
            Status::reported_error(one_line + ":1: a line longer than 65536 bytes"));
  // A file that does not exist fails at the read, with the quoted path and the system's reason,
  // and with no line number.
  const std::string missing = (dir.path() / "none.tsv").string();
  EXPECT_EQ(read_manifest(missing, {}).status(),
            Status::reported_error("cannot read manifest " + quote(missing) +
                                   ": No such file or directory"));
#if SONIVEX_POSIX_TESTS
  EXPECT_EQ(read_manifest("/dev/zero", {}).status(),
            Status::reported_error("/dev/zero:1: a line longer than 65536 bytes"));
#endif
}

// Empty cells take the defaults (here mld_max 3.0, and kDefaultFrameSizeMs and
// kDefaultPlaybackLevel for the others), the columns may come in any order, and relative paths
// gain the manifest's folder pkg/, while /abs/r.wav stays as written.
TEST(ManifestTest, CellsBecomeTheComparisonsOptions) {
  CompareOptions defaults;
  defaults.mld_max = 3.0f;
  const Result<std::vector<SuiteRow>> rows = parse(
      "id\tcut\tref\tmld_max\tframe_size_ms\tplayback_level\tignore_scaled\tno_fail\ttsm_trace\r\n"
      "plain\tc.wav\tr.wav\t\t\t\t\t\t\r\n"
      "\r\n"
      "set\tout/c.wav\t/abs/r.wav\t1.5\t10\t85\t1\t1\tt/tsm.txt\r\n",
      defaults);
  ASSERT_TRUE(rows.ok()) << rows.status().message();
  // Two rows only: the \r\n line between them counts as blank once its carriage return is dropped.
  ASSERT_EQ(rows->size(), 2u);
  const CompareOptions& plain = (*rows)[0].options;
  EXPECT_EQ((*rows)[0].id, "plain");
  EXPECT_EQ(plain.ref_wav, "pkg/r.wav");
  EXPECT_EQ(plain.cut_wav, "pkg/c.wav");
  EXPECT_EQ(plain.mld_max, 3.0f);
  EXPECT_EQ(plain.frame_size_ms, kDefaultFrameSizeMs);
  EXPECT_EQ(plain.playback_level, kDefaultPlaybackLevel);
  EXPECT_FALSE(plain.ignore_scaled);
  EXPECT_FALSE(plain.no_fail);
  EXPECT_FALSE(plain.tsm_trace.has_value());

  const CompareOptions& set = (*rows)[1].options;
  EXPECT_EQ(set.ref_wav, "/abs/r.wav");
  // out/c.wav is relative, so it is joined below pkg/ as pkg/out/c.wav.
  EXPECT_EQ(set.cut_wav, "pkg/out/c.wav");
  EXPECT_EQ(set.mld_max, 1.5f);
  EXPECT_EQ(set.frame_size_ms, 10u);
  EXPECT_EQ(set.playback_level, 85.0);
  EXPECT_TRUE(set.ignore_scaled);
  EXPECT_TRUE(set.no_fail);
  EXPECT_EQ(set.tsm_trace, "pkg/t/tsm.txt");
  EXPECT_FALSE((*rows)[1].unpaired.has_value());
}

TEST(ManifestTest, PathsOfAManifestInTheWorkingFolderStayAsWritten) {
  // With no folder in the manifest path m.tsv, relative cells stay as r.wav and j.txt, with no ./
  // or other prefix added.
  const Result<std::vector<SuiteRow>> rows =
      parse_manifest("id\tref\tcut\tcut_jbm_trace\na\tr.wav\tc.wav\tj.txt\n", "m.tsv", {});
  ASSERT_TRUE(rows.ok());
  EXPECT_EQ((*rows)[0].options.ref_wav, "r.wav");
  EXPECT_EQ((*rows)[0].options.cut_jbm_trace, "j.txt");
}

// A file named from a root of this system is taken as written: a temporary
// folder's path, /tmp/... or on Windows C:\...
TEST(ManifestTest, PathsFromARootStayAsWritten) {
  TempDir dir;
  const std::string ref = (dir.path() / "r.wav").string();
  // The absolute ref path from the temporary folder is kept as it is, while the relative c.wav in
  // the same row still gains pkg/.
  const Result<std::vector<SuiteRow>> rows = parse("id\tref\tcut\na\t" + ref + "\tc.wav\n");
  ASSERT_TRUE(rows.ok()) << rows.status().message();
  EXPECT_EQ((*rows)[0].options.ref_wav, ref);
  EXPECT_EQ((*rows)[0].options.cut_wav, "pkg/c.wav");
}

TEST(ManifestTest, FoldersPairByRelativePathAndKeepOneSidedFilesAsRows) {
  TempDir dir;
  const std::string ref = (dir.path() / "ref").string();
  const std::string cut = (dir.path() / "cut").string();
  // The folders hold a.wav and sub/c.WAV on both sides, b.wav only in ref, d.wav only in cut, and
  // notes.txt, which is not a .wav file and yields no row. Rows come out in byte order of the
  // relative path: a.wav, b.wav, d.wav, sub/c.WAV, four in all, with c.WAV paired despite its
  // upper-case extension.
  for (const char* name : {"ref/a.wav", "ref/b.wav", "ref/sub/c.WAV", "ref/notes.txt", "cut/a.wav",
                           "cut/sub/c.WAV", "cut/d.wav"}) {
    std::filesystem::create_directories((dir.path() / name).parent_path());
    dir.write(name, "x");
  }
  // cut is given with a trailing slash, yet the cut paths checked below have a single slash before
  // a.wav.
  const Result<std::vector<SuiteRow>> rows = pair_directories(ref, cut + "/", {});
  ASSERT_TRUE(rows.ok()) << rows.status().message();
  ASSERT_EQ(rows->size(), 4u);
  EXPECT_EQ((*rows)[0].id, "a.wav");
  EXPECT_EQ((*rows)[0].options.ref_wav, ref + "/a.wav");
  EXPECT_EQ((*rows)[0].options.cut_wav, cut + "/a.wav");
  EXPECT_FALSE((*rows)[0].unpaired.has_value());
  EXPECT_EQ((*rows)[1].id, "b.wav");
  // A one-sided file is named as it would have been opened, quoted as
  // messages quote names (the backslashes of a Windows folder doubled).
  EXPECT_EQ((*rows)[1].unpaired,
            "no file under test " + quote(cut + "/b.wav") + ": the file is only in --ref-dir");
  EXPECT_EQ((*rows)[2].id, "d.wav");
  EXPECT_EQ((*rows)[2].unpaired,
            "no reference file " + quote(ref + "/d.wav") + ": the file is only in --cut-dir");
  EXPECT_EQ((*rows)[3].id, "sub/c.WAV");
  EXPECT_FALSE((*rows)[3].unpaired.has_value());

  // A folder given with a separator of this system at its end gets no
  // second one.
  for (const char separator : platform::path_separators()) {
    SCOPED_TRACE(std::string("folder ending with ") + separator);
    // Each separator the platform accepts is tried at the end of ref, and the built path must
    // contain it once, as ref + separator + a.wav.
    const Result<std::vector<SuiteRow>> ending = pair_directories(ref + separator, cut, {});
    ASSERT_TRUE(ending.ok()) << ending.status().message();
    EXPECT_EQ((*ending)[0].options.ref_wav, ref + separator + "a.wav");
  }

  // A folder that is not there fails the whole call with a reported error, whereas a file that is
  // not there only becomes an unpaired row.
  const Result<std::vector<SuiteRow>> missing = pair_directories(ref, cut + "/none", {});
  EXPECT_EQ(missing.status(),
            Status::reported_error("--cut-dir " + quote(cut + "/none") + " is not a folder"));
}

// Links in the folders: a linked file or folder is paired by its own path
// below the root, and links that lead back up end the walk.
TEST(ManifestTest, FoldersWithLinksArePairedByThePathBelowTheRootAndWalkedOnce) {
  TempDir dir;
  namespace fs = std::filesystem;
  for (const char* name : {"ref/a.wav", "cut/a.wav", "elsewhere/deep/b.wav", "ref/sub/c.wav"}) {
    fs::create_directories((dir.path() / name).parent_path());
    dir.write(name, "x");
  }
  std::error_code error;
  // cut/b.wav and cut/linked/... are links; ref has real files of those names.
  fs::create_symlink(dir.path() / "elsewhere/deep/b.wav", dir.path() / "cut/b.wav", error);
  // The test skips when the system refuses to create the first symbolic link, since nothing else
  // here can be tested without links.
  if (error) GTEST_SKIP() << "no symbolic link could be made: " << error.message();
  dir.write("ref/b.wav", "x");
  fs::create_directory_symlink(dir.path() / "elsewhere", dir.path() / "cut/linked");
  fs::create_directories(dir.path() / "ref/linked/deep");
  dir.write("ref/linked/deep/b.wav", "x");
  fs::create_directory_symlink(dir.path() / "ref/sub", dir.path() / "cut/sub");
  // Two links back to the folder itself: no end without a check.
  for (const char* side : {"ref", "cut"}) {
    // A link target of . is taken from the link's own folder, so each s1 and s2 leads back to its
    // side's root; walking them without a check would never end.
    fs::create_directory_symlink(".", dir.path() / side / "s1");
    fs::create_directory_symlink(".", dir.path() / side / "s2");
  }
  const Result<std::vector<SuiteRow>> rows =
      pair_directories((dir.path() / "ref").string(), (dir.path() / "cut").string(), {});
  ASSERT_TRUE(rows.ok()) << rows.status().message();
  std::vector<std::string> ids;
  for (const SuiteRow& row : *rows) {
    ids.push_back(row.id + (row.unpaired ? " (unpaired)" : ""));
  }
  // Every id pairs, none is unpaired, and s1 and s2 add no rows such as s1/a.wav.
  EXPECT_EQ(ids, (std::vector<std::string>{"a.wav", "b.wav", "linked/deep/b.wav", "sub/c.wav"}));
  // The cut file is named by the link's path below cut, not by the elsewhere/deep/b.wav it points
  // to.
  EXPECT_EQ((*rows)[1].options.cut_wav, (dir.path() / "cut").string() + "/b.wav");
}

// A file name that cannot be an id is a failing row under its quoted name.
TEST(ManifestTest, FolderFileNamesThatCannotBeIdsAreErrorRowsWithEscapedIds) {
#if !SONIVEX_POSIX_TESTS
  GTEST_SKIP() << "makes file names with tabs, line feeds and bytes that are not UTF-8 (POSIX)";
#else
  // Each name is written on both sides, so every file pairs; names that cannot be ids still become
  // rows, whose id is the quoted, escaped name and whose unpaired member holds the reason.
  TempDir dir;
  for (const char* name : {"tab\there.wav", "line\nfeed.wav", "x\xff.wav", "x\xfe.wav", "fine.wav"}) {
    std::filesystem::create_directories(dir.path() / "ref");
    std::filesystem::create_directories(dir.path() / "cut");
    dir.write(std::string("ref/") + name, "x");
    dir.write(std::string("cut/") + name, "x");
  }
  const Result<std::vector<SuiteRow>> rows =
      pair_directories((dir.path() / "ref").string(), (dir.path() / "cut").string(), {});
  ASSERT_TRUE(rows.ok()) << rows.status().message();
  std::vector<std::string> ids;
  std::vector<std::string> errors;
  for (const SuiteRow& row : *rows) {
    ids.push_back(row.id);
    errors.push_back(row.unpaired.value_or(""));
  }
  // Rows are ordered by the raw file names (f, l, t, then x with 0xFE before 0xFF), not by the
  // quoted ids, whose leading quote mark would sort before f.
  EXPECT_EQ(ids, (std::vector<std::string>{"fine.wav", "\"line\\nfeed.wav\"",
                                           "\"tab\\there.wav\"", "\"x\\xFE.wav\"",
                                           "\"x\\xFF.wav\""}));
  // Only fine.wav has no error; errors[1] and errors[4] belong to the line feed name and the 0xFF
  // name, in that order.
  EXPECT_EQ(errors[0], "");
  EXPECT_EQ(errors[1], "the file name \"line\\nfeed.wav\" cannot be an id: a control character");
  EXPECT_EQ(errors[4], "the file name \"x\\xFF.wav\" cannot be an id: not valid UTF-8");
#endif
}

}  // namespace
}  // namespace sonivex::suite
