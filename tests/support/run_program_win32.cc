// Windows: the program is started with CreateProcessW, its standard output
// and error read from two pipes by two threads.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <stdexcept>
#include <string>
#include <thread>

#include "support/run_program.h"

namespace sonivex::testing {
namespace {

// Converts in two calls: the first, with no buffer, returns the length needed, and the second
// fills a string of that length.
std::wstring wide(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  const int size = static_cast<int>(utf8.size());
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring result(static_cast<size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, result.data(), length);
  return result;
}

// One argument quoted as the C runtime's command-line parser reads it back:
// backslashes are literal except before a quote.
std::wstring quoted(const std::wstring& argument) {
  // An argument with no space, tab, newline or quote goes unquoted. An empty argument still gets
  // quotes, as "" is the only way to pass it.
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    return argument;
  }
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled and one more escapes the quote, so a\"b becomes
    // "a\\\"b". Backslashes elsewhere stay single.
    if (c == L'"') out.append(backslashes * 2 + 1, L'\\');
    else out.append(backslashes, L'\\');
    backslashes = 0;
    out.push_back(c);
  }
  out.append(backslashes * 2, L'\\');
  out.push_back(L'"');
  return out;
}

// ReadFile fails or reads zero bytes once every write end is closed, which ends the loop.
void read_all(HANDLE pipe, std::string& sink) {
  char buffer[65536];
  DWORD n = 0;
  while (::ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) sink.append(buffer, n);
}

}  // namespace

// The three POSIX-only setups are refused with a reason; plain pipes give an empty string.
std::string unsupported_reason(StdoutTarget target, StderrTarget err_target) {
  if (target == StdoutTarget::kClosed) {
    return "Windows starts no program with its standard output closed as POSIX `>&-` does";
  }
  if (target == StdoutTarget::kDevFull) {
    return "Windows has no device like /dev/full whose every write fails";
  }
  if (err_target == StderrTarget::kTerminal) {
    return "this test needs a pseudo-terminal, which Windows does not have";
  }
  return "";
}

ProgramOutput run_program(const std::string& program, const std::vector<std::string>& args,
                          StdoutTarget target, StderrTarget err_target) {
  const std::string why = unsupported_reason(target, err_target);
  if (!why.empty()) throw std::runtime_error(why);
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE out_read = nullptr, out_write = nullptr, err_read = nullptr, err_write = nullptr;
  if (!::CreatePipe(&out_read, &out_write, &inherit, 0) ||
      !::CreatePipe(&err_read, &err_write, &inherit, 0)) {
    throw std::runtime_error("CreatePipe failed");
  }
  ::SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);
  // Standard input is the NUL device, so a program that reads it sees end of file at once.
  HANDLE input = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                               OPEN_EXISTING, 0, nullptr);

  // The path is also quoted as the first word of the command line, which the child sees as
  // argv[0].
  std::wstring command_line = quoted(wide(program));
  for (const std::string& a : args) command_line += L" " + quoted(wide(a));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = out_write;
  startup.hStdError = err_write;
  PROCESS_INFORMATION process{};
  const std::wstring application = wide(program);
  // Handle inheritance is on so the child receives the standard handles; the read ends were made
  // uninheritable above.
  const BOOL started = ::CreateProcessW(application.c_str(), command_line.data(), nullptr, nullptr,
                                        TRUE, 0, nullptr, nullptr, &startup, &process);
  ::CloseHandle(out_write);
  ::CloseHandle(err_write);
  if (input != INVALID_HANDLE_VALUE) ::CloseHandle(input);
  ProgramOutput result;
  if (!started) {
    ::CloseHandle(out_read);
    ::CloseHandle(err_read);
    // A program that cannot be started gives status 127 and empty output, as a failed exec does on
    // POSIX.
    result.status = 127;
    return result;
  }
  // stderr is drained on a second thread while this thread drains stdout, so a child cannot block
  // on one full pipe while the other is being read.
  std::thread err_reader([&] { read_all(err_read, result.err); });
  read_all(out_read, result.out);
  err_reader.join();
  ::CloseHandle(out_read);
  ::CloseHandle(err_read);
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(process.hProcess, &code);
  ::CloseHandle(process.hProcess);
  ::CloseHandle(process.hThread);
  // The exit code is passed on as is, with no 128-plus-signal form; a code above INT_MAX comes out
  // negative.
  result.status = static_cast<int>(code);
  return result;
}

}  // namespace sonivex::testing
