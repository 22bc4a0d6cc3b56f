// sonivex-suite stopped by a signal while it writes its outputs: SIGINT,
// SIGTERM, SIGHUP and a reader of standard output that goes away (SIGPIPE)
// leave no temporary file, leave existing outputs as they were, and end the
// process by that signal (a shell reports 128 + its number); so does a shard
// cancelled by its scheduler.
#include <gtest/gtest.h>
#if SONIVEX_POSIX_TESTS
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_files.h"
#include "support/temp_dir.h"

namespace sonivex::testing {
namespace {

namespace fs = std::filesystem;

#if SONIVEX_POSIX_TESTS
bool holds_temporary_file(const fs::path& dir) {
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.path().filename().string().find(".tmp") != std::string::npos) return true;
  }
  return false;
}

// Starts the suite with standard output to the pipe, signals at their
// defaults whatever the test runner set.
pid_t start_suite(const std::vector<std::string>& args, const int (&pipe_fds)[2]) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  ::dup2(pipe_fds[1], STDOUT_FILENO);
  // Only the test holds the reading end: when it closes it, the reader is gone.
  ::close(pipe_fds[0]);
  ::close(pipe_fds[1]);
  for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) ::signal(s, SIG_DFL);
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  std::vector<char*> argv;
  std::string program = SONIVEX_SUITE_PATH;
  argv.push_back(program.data());
  std::vector<std::string> copies = args;
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  ::_exit(127);
}
#endif

TEST(SuiteSignalsTest, ASignalRemovesEveryTemporaryFileAndEndsTheRunByIt) {
#if !SONIVEX_POSIX_TESTS
  GTEST_SKIP() << "sends POSIX signals";
#elif defined(SONIVEX_CLI_LAUNCHER)
  GTEST_SKIP() << "signals a program started directly, not under an emulator";
#else
  TempDir dir;
  std::string manifest = "id\tref\tcut\n";
  const std::string pair = "\t" + e2e_wav("speech_ref.wav") + "\t" + e2e_wav("speech_cut.wav");
  for (int i = 0; i < 2000; ++i) manifest.append("r").append(std::to_string(i)).append(pair + "\n");
  const std::string path = dir.write("m.tsv", manifest);
  struct Case {
    const char* name;
    int signal;
    std::vector<std::string> shard;  // a shard of a run, as a scheduler cancels it
  };
  const Case cases[] = {{"SIGINT", SIGINT, {}},
                        {"SIGTERM", SIGTERM, {}},
                        {"SIGHUP", SIGHUP, {}},
                        {"reader gone", SIGPIPE, {}},
                        {"cancelled shard", SIGTERM, {"--run-id", "r1", "--shard", "2/3"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path out = dir.path() / c.name;
    fs::create_directories(out);
    const std::string jsonl = (out / "rows.jsonl").string();
    dir.write(std::string(c.name) + "/rows.jsonl", "an earlier run\n");
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    std::vector<std::string> args = {"-j", "1", "--jsonl", jsonl, "--junit",
                                     (out / "j.xml").string(), "--html", (out / "html").string()};
    args.insert(args.end(), c.shard.begin(), c.shard.end());
    args.push_back(path);
    const pid_t pid = start_suite(args, pipe_fds);
    ::close(pipe_fds[1]);
    // Once rows come out, the temporary files are there.
    char first[64];
    ASSERT_GT(::read(pipe_fds[0], first, sizeof first), 0);
    EXPECT_TRUE(holds_temporary_file(out));
    if (c.signal == SIGPIPE) {
      ::close(pipe_fds[0]);
    } else {
      ::kill(pid, c.signal);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    if (c.signal != SIGPIPE) ::close(pipe_fds[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), c.signal);
    EXPECT_FALSE(holds_temporary_file(out));
    EXPECT_EQ(read_file(jsonl), "an earlier run\n");
    EXPECT_FALSE(fs::exists(out / "j.xml"));
  }
#endif
}

}  // namespace
}  // namespace sonivex::testing
