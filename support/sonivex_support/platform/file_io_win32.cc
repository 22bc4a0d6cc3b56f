// The Windows implementation of the platform interface: the wide-character
// API throughout, UTF-8 names converted to UTF-16 and back, Windows errors
// mapped to the errno values whose std::strerror texts the messages show.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// After windows.h, which they need.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "sonivex_support/platform/file_io.h"

namespace sonivex::platform {
namespace {

HANDLE as_handle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

int errno_of(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return EPIPE;
    case ERROR_INVALID_PARAMETER:
      return EINVAL;
    default:
      return EIO;
  }
}

int last_error() { return errno_of(::GetLastError()); }

// A path that is not found because one of its directories is a file is "Not
// a directory", as POSIX systems say.
int not_found_error(const std::wstring& name) {
  for (size_t end = name.find_last_of(L"/\\"); end != std::wstring::npos && end > 0;
       end = name.find_last_of(L"/\\", end - 1)) {
    const DWORD attributes = ::GetFileAttributesW(name.substr(0, end).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) continue;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? ENOENT : ENOTDIR;
  }
  return ENOENT;
}

// The errno value of the last failure on `name`.
int last_error_on(const std::wstring& name) {
  const int error = last_error();
  return error == ENOENT ? not_found_error(name) : error;
}

// UTF-8 to UTF-16; nothing for a name that is not UTF-8 or holds a NUL.
std::optional<std::wstring> wide(const std::string& utf8) {
  if (utf8.find('\0') != std::string::npos) return std::nullopt;
  if (utf8.empty()) return std::wstring();
  const int size = static_cast<int>(utf8.size());
  const int length =
      ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::wstring result(static_cast<size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, result.data(), length);
  return result;
}

std::string narrow(const wchar_t* text, size_t size) {
  if (size == 0) return std::string();
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(size), nullptr, 0,
                                           nullptr, nullptr);
  if (length <= 0) return std::string();
  std::string result(static_cast<size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(size), result.data(), length, nullptr,
                        nullptr);
  return result;
}

// Opens with the given access. Directories open too (backup semantics), so
// that reading one fails as on POSIX, with "Is a directory".
int open_handle(intptr_t& handle, const std::string& path, DWORD access, DWORD disposition) {
  const std::optional<std::wstring> name = wide(path);
  if (!name) return EINVAL;
  const HANDLE h = ::CreateFileW(name->c_str(), access,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS,
                                 nullptr);
  if (h == INVALID_HANDLE_VALUE) return last_error_on(*name);
  handle = reinterpret_cast<intptr_t>(h);
  return 0;
}

bool is_directory(HANDLE h) {
  BY_HANDLE_FILE_INFORMATION info{};
  return ::GetFileInformationByHandle(h, &info) != 0 &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Runs `use` on a handle of the existing path opened for nothing but its
// attributes; the Windows error when it cannot be opened.
template <typename Use>
int with_attribute_handle(const std::string& path, Use use) {
  intptr_t handle = -1;
  if (const int error = open_handle(handle, path, 0, OPEN_EXISTING); error != 0) return error;
  use(as_handle(handle));
  ::CloseHandle(as_handle(handle));
  return 0;
}

}  // namespace

File::~File() {
  if (is_open()) ::CloseHandle(as_handle(handle_));
}

File::File(File&& other) noexcept : handle_(std::exchange(other.handle_, kClosed)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (is_open()) ::CloseHandle(as_handle(handle_));
    handle_ = std::exchange(other.handle_, kClosed);
  }
  return *this;
}

int File::open_for_reading(const std::string& path) {
  return open_handle(handle_, path, GENERIC_READ, OPEN_EXISTING);
}

int File::open_for_writing(const std::string& path) {
  return open_handle(handle_, path, GENERIC_WRITE, OPEN_EXISTING);
}

int File::create_new(const std::string& path) {
  return open_handle(handle_, path, GENERIC_WRITE, CREATE_NEW);
}

std::optional<uint64_t> File::regular_size() const {
  const HANDLE h = as_handle(handle_);
  if (::GetFileType(h) != FILE_TYPE_DISK || is_directory(h)) return std::nullopt;
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(h, &size)) return std::nullopt;
  return static_cast<uint64_t>(size.QuadPart);
}

int File::read(void* dst, size_t n, size_t& got) {
  got = 0;
  const HANDLE h = as_handle(handle_);
  const DWORD chunk = static_cast<DWORD>(n < (DWORD{1} << 30) ? n : (DWORD{1} << 30));
  DWORD read = 0;
  if (!::ReadFile(h, dst, chunk, &read, nullptr)) {
    const DWORD error = ::GetLastError();
    // The writer of a pipe has closed it: the end of the input.
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
    if (is_directory(h)) return EISDIR;
    return errno_of(error);
  }
  got = read;
  return 0;
}

int File::stamp(FileStamp& out) const {
  const HANDLE h = as_handle(handle_);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(h, &info)) return last_error();
  out.identity = FileIdentity{
      ::GetFileType(h) == FILE_TYPE_DISK && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0,
      info.dwVolumeSerialNumber, (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
  out.size = (uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  out.modified = static_cast<int64_t>((uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                                      info.ftLastWriteTime.dwLowDateTime);
  out.changed = 0;
  return 0;
}

int File::seek(uint64_t offset) {
  LARGE_INTEGER position{};
  position.QuadPart = static_cast<LONGLONG>(offset);
  return ::SetFilePointerEx(as_handle(handle_), position, nullptr, FILE_BEGIN) ? 0 : last_error();
}

int File::write_all(std::string_view bytes) {
  size_t written = 0;
  while (written < bytes.size()) {
    const size_t left = bytes.size() - written;
    const DWORD chunk = static_cast<DWORD>(left < (DWORD{1} << 30) ? left : (DWORD{1} << 30));
    DWORD n = 0;
    if (!::WriteFile(as_handle(handle_), bytes.data() + written, chunk, &n, nullptr)) {
      return last_error();
    }
    if (n == 0) return EIO;
    written += n;
  }
  return 0;
}

int File::sync() {
  // Pipes and consoles have nothing to flush to a disk.
  if (::GetFileType(as_handle(handle_)) != FILE_TYPE_DISK) return 0;
  return ::FlushFileBuffers(as_handle(handle_)) ? 0 : last_error();
}

int File::set_permissions(uint32_t) { return 0; }

int File::close() {
  if (!is_open()) return 0;
  return ::CloseHandle(as_handle(std::exchange(handle_, kClosed))) ? 0 : last_error();
}

int path_info(const std::string& path, PathInfo& info) {
  // Opened for its attributes alone: devices such as NUL open too, and
  // tell themselves apart from files by their type.
  DWORD type = FILE_TYPE_UNKNOWN;
  BY_HANDLE_FILE_INFORMATION attributes{};
  bool known = false;
  const int error = with_attribute_handle(path, [&](HANDLE h) {
    type = ::GetFileType(h);
    known = ::GetFileInformationByHandle(h, &attributes) != 0;
  });
  if (error != 0) return error;
  info.permissions = 0;
  if (type != FILE_TYPE_DISK || !known) {
    info.kind = PathInfo::Kind::kOther;
    info.write_error = 0;
    return 0;
  }
  info.kind = (attributes.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                  ? PathInfo::Kind::kDirectory
                  : PathInfo::Kind::kRegular;
  info.write_error = (attributes.dwFileAttributes & FILE_ATTRIBUTE_READONLY) == 0 ? 0 : EACCES;
  return 0;
}

std::string resolve_link(const std::string& path) {
  const std::optional<std::wstring> name = wide(path);
  if (!name) return path;
  const DWORD attributes = ::GetFileAttributesW(name->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return path;
  }
  std::string resolved = path;
  with_attribute_handle(path, [&resolved](HANDLE h) {
    wchar_t buffer[32768];
    const DWORD length = ::GetFinalPathNameByHandleW(h, buffer, 32768, FILE_NAME_NORMALIZED);
    if (length == 0 || length >= 32768) return;
    std::wstring_view text(buffer, length);
    if (text.substr(0, 4) == L"\\\\?\\") text.remove_prefix(4);
    resolved = narrow(text.data(), text.size());
  });
  return resolved;
}

int replace_file(const std::string& from, const std::string& to) {
  const std::optional<std::wstring> source = wide(from);
  const std::optional<std::wstring> target = wide(to);
  if (!source || !target) return EINVAL;
  return ::MoveFileExW(source->c_str(), target->c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
             ? 0
             : last_error();
}

void remove_file(const std::string& path) {
  if (const std::optional<std::wstring> name = wide(path)) ::DeleteFileW(name->c_str());
}

std::string_view path_separators() { return "/\\"; }

bool is_rooted(std::string_view path) {
  if (path.empty()) return false;
  if (path.front() == '/' || path.front() == '\\') return true;
  // A drive letter and its colon, with or without a separator after them.
  const char letter = static_cast<char>(path.front() | 0x20);
  return path.size() >= 2 && path[1] == ':' && letter >= 'a' && letter <= 'z';
}

uint64_t process_id() { return ::GetCurrentProcessId(); }

std::optional<FileIdentity> file_identity(const std::string& path) {
  std::optional<FileIdentity> identity;
  with_attribute_handle(path, [&identity](HANDLE h) {
    // A device (NUL, CON) exists but has no file index: no regular file.
    identity = FileIdentity{};
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(h, &info)) return;
    identity = FileIdentity{
        ::GetFileType(h) == FILE_TYPE_DISK && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0,
        info.dwVolumeSerialNumber, (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
  });
  return identity;
}

bool standard_error_is_terminal() {
  // A console has a console mode; the null device, pipes and files do not
  // (the C runtime's isatty() takes NUL for a terminal).
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

bool prepare_standard_streams() {
  // Binary mode: "\n" is written as it is, not as "\r\n". A stream without
  // a handle (a program started without standard streams) has no C runtime
  // descriptor that a later file could take: files here are handles.
  for (std::FILE* stream : {stdin, stdout, stderr}) {
    const int fd = ::_fileno(stream);
    if (fd >= 0) ::_setmode(fd, _O_BINARY);
  }
  return true;
}

namespace {

void (*stop_action)() = nullptr;

// Called on a thread of its own for Ctrl+C, Ctrl+Break and the console
// closing.
BOOL WINAPI on_console_event(DWORD) {
  if (stop_action != nullptr) stop_action();
  ::ExitProcess(130);
  return TRUE;
}

}  // namespace

bool handle_stop_requests(void (*on_stop)()) {
  stop_action = on_stop;
  return ::SetConsoleCtrlHandler(on_console_event, TRUE) != 0;
}

// Windows has no SIGPIPE: a write to a pipe without a reader fails already.
void report_broken_pipes_as_errors() {}

void end_by_broken_pipe() { ::ExitProcess(141); }

std::vector<std::string> utf8_arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide_arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide_arguments == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) {
    arguments.push_back(narrow(wide_arguments[i], std::char_traits<wchar_t>::length(wide_arguments[i])));
  }
  ::LocalFree(wide_arguments);
  return arguments;
}

}  // namespace sonivex::platform
