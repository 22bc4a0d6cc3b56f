// File and folder names beyond ASCII, given and written as UTF-8 on every
// system (on Windows through the wide-character API, whatever the code
// page): the programs open them, name them in their outputs byte for byte,
// and write their reports under such names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/json_value.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "sonivex_support/platform/fs_path.h"

namespace sonivex::testing {
namespace {

namespace fs = std::filesystem;

// Joined with "/" as a plain string, the form fs::copy_file accepts on every system.
std::string fixture(const std::string& name) {
  return std::string(SONIVEX_FIXTURES_DIR) + "/e2e/" + name;
}

// Turns a path back into its UTF-8 bytes, the form the programs receive on their command lines and
// must repeat in their reports.
std::string utf8(const fs::path& path) { return platform::utf8_name(path); }

// Reads the whole file in binary mode; a file that cannot be opened gives an empty string.
std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// On a syntax error the test is marked failed with the parser's message and the raw text, and a
// default JsonValue is returned so the test can go on.
JsonValue parsed(const std::string& text) {
  std::string error;
  std::optional<JsonValue> value = parse_json(text, &error);
  if (!value) ADD_FAILURE() << error << "\n" << text;
  return value.value_or(JsonValue{});
}

// Latin, Greek and CJK letters, and a space.
const char* const kFolder = "entr\xC3\xA9" "e \xCE\xB1\xCE\xB2";   // "entrée αβ"
// Used both as a file name inside folders and, by the suite, as the row id.
const char* const kName = "se\xC3\xB1" "al \xE9\x9F\xB3.wav";       // "señal 音.wav"

TEST(UnicodeNamesTest, SonivexCliReadsAndWritesThem) {
  TempDir dir;
  const fs::path folder = dir.path() / platform::fs_path(kFolder);
  fs::create_directories(folder);
  const fs::path ref = folder / platform::fs_path(std::string("ref ") + kName);
  const fs::path cut = folder / platform::fs_path(std::string("cut ") + kName);
  const fs::path json = folder / platform::fs_path("r\xC3\xA9sultat.json");
  fs::copy_file(fixture("speech_ref.wav"), ref);
  fs::copy_file(fixture("speech_cut.wav"), cut);

  // Every argument passes through utf8(); status 1 with "wav files differ" shows that both files
  // were opened and compared.
  const ProgramOutput run = run_cli({utf8(ref), utf8(cut), "--json", utf8(json)});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.out.rfind("wav files differ", 0), 0u) << run.out;
  const JsonValue report = parsed(contents(json));
  // The report must carry each name exactly as it was given.
  EXPECT_EQ(report["files"]["ref"].as_string(), utf8(ref));
  EXPECT_EQ(report["files"]["cut"].as_string(), utf8(cut));
}

TEST(UnicodeNamesTest, SonivexSuitePairsFoldersAndWritesItsFiles) {
  TempDir dir;
  const fs::path ref = dir.path() / platform::fs_path(std::string("ref ") + kFolder);
  const fs::path cut = dir.path() / platform::fs_path(std::string("cut ") + kFolder);
  fs::create_directories(ref);
  fs::create_directories(cut);
  fs::copy_file(fixture("speech_ref.wav"), ref / platform::fs_path(kName));
  fs::copy_file(fixture("speech_cut.wav"), cut / platform::fs_path(kName));
  const fs::path jsonl = dir.path() / platform::fs_path("r\xC3\xA9sultats.jsonl");

  // Status 0 below means the pair was accepted under --mld-max 6.
  const ProgramOutput run =
      run_command(launch_command(SONIVEX_SUITE_PATH),
                  {"--ref-dir", utf8(ref), "--cut-dir", utf8(cut), "--mld-max", "6", "--jobs",
                   "1", "--jsonl", utf8(jsonl)});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  // The tab-separated row names the pair by its bare file name, shared by both folders.
  EXPECT_NE(run.out.find(std::string("row\t") + kName + "\taccepted\t"), std::string::npos)
      << run.out;
  const std::string lines = contents(jsonl);
  ASSERT_FALSE(lines.empty());
  // Only the first JSONL line is checked, the row of the single pair.
  const JsonValue row = parsed(lines.substr(0, lines.find('\n')));
  EXPECT_EQ(row["id"].as_string(), kName);
  // The expected path is the folder as given, a forward slash and the file name, on every system.
  EXPECT_EQ(row["files"]["ref"].as_string(), utf8(ref) + "/" + kName);
}

}  // namespace
}  // namespace sonivex::testing
