/*
 * Starts a program in a forked child with standard output and error redirected to the chosen
 * targets, then returns both streams and the exit status. The child rearranges its descriptors and
 * calls execve with a minimal environment. The parent reads both pipes with poll until each ends,
 * and only then reaps the child. A failed execve shows as status 127, and a missing /dev/full as
 * 126.
 */
#include "support/run_program.h"

#include <fcntl.h>
#include <poll.h>
#if __has_include(<pty.h>)
#include <pty.h>
#else
#include <util.h>  // openpty on macOS and the BSDs
#endif
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace sonivex::testing {

// Every target can be set up here, so no test is skipped for its targets.
std::string unsupported_reason(StdoutTarget, StderrTarget) { return ""; }

ProgramOutput run_program(const std::string& program, const std::vector<std::string>& args,
                          StdoutTarget target, StderrTarget err_target) {
  int out_pipe[2];
  int err_pipe[2];
  if (pipe(out_pipe) != 0) throw std::runtime_error("pipe failed");
  if (err_target == StderrTarget::kTerminal) {
    // err_pipe[0] is the terminal's master side, err_pipe[1] its slave.
    if (openpty(&err_pipe[0], &err_pipe[1], nullptr, nullptr, nullptr) != 0) {
      throw std::runtime_error("openpty failed");
    }
    // Raw mode turns off output processing, so a "\n" the program writes reaches the master side
    // as is rather than as "\r\n".
    termios raw{};
    tcgetattr(err_pipe[1], &raw);
    cfmakeraw(&raw);
    tcsetattr(err_pipe[1], TCSANOW, &raw);
  } else if (pipe(err_pipe) != 0) {
    throw std::runtime_error("pipe failed");
  }
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(out_pipe[1], STDOUT_FILENO);
    dup2(err_pipe[1], STDERR_FILENO);
    // Closing fd 1 after the dup2 leaves descriptor 1 closed in the new program, as `>&-` does.
    if (target == StdoutTarget::kClosed) close(STDOUT_FILENO);
    if (target == StdoutTarget::kDevFull) {
      int full = open("/dev/full", O_WRONLY);
      if (full < 0) _exit(126);
      dup2(full, STDOUT_FILENO);
      close(full);
    }
    // The originals are closed once they are copied to 1 and 2, so the child keeps no extra pipe
    // end.
    close(out_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[0]);
    close(err_pipe[1]);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Keep the sanitizer settings of the test run, nothing else.
    std::vector<std::string> env_storage;
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
      if (const char* v = std::getenv(name)) env_storage.push_back(std::string(name) + "=" + v);
    }
    // No PATH, HOME or locale variables pass through; LC_ALL=C gives every run the same locale.
    env_storage.push_back("LC_ALL=C");
    std::vector<char*> envp;
    for (std::string& e : env_storage) envp.push_back(e.data());
    envp.push_back(nullptr);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  // The parent must drop its write ends, or no read would ever see end of file when the child
  // exits.
  close(out_pipe[1]);
  close(err_pipe[1]);
  ProgramOutput result;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  // Both streams are drained together, so a child blocked on a full stderr pipe cannot stall a
  // read that waits on stdout.
  std::string* sinks[2] = {&result.out, &result.err};
  int open_count = 2;
  char buffer[65536];
  while (open_count > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {  // a closed terminal reads EIO
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
  // A signal death is reported as 128 plus the signal, e.g. 137 for SIGKILL (9).
  if (WIFSIGNALED(wstatus)) result.status = 128 + WTERMSIG(wstatus);
  return result;
}

}  // namespace sonivex::testing
