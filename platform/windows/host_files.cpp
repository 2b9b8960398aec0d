// The host's files on Windows. Paths are wide (the UTF-8 of a name becomes UTF-16, never the
// code page), every file is opened sharing reading, writing and deletion with other programs (so
// that a board can be replaced while another game reads it, as on Linux), and the links of
// Windows (symbolic links and junctions, both reparse points) are followed or refused as the
// caller asks. Other reparse points (files of a cloud folder, deduplicated files) are regular files.
#include "platform/host_files.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// After windows.h, whose types they use.
#include <aclapi.h>
#include <sddl.h>
#include <winioctl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace platform::host {
namespace {

namespace fs = std::filesystem;

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr int private_folder_tries = 100;
// How long a replacement waits for another program to close the file it replaces.
constexpr auto replace_retry_limit = std::chrono::seconds(2);
constexpr auto replace_retry_step = std::chrono::milliseconds(5);
constexpr std::string_view name_letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
// FILETIME counts 100 ns steps.
constexpr std::int64_t ns_per_filetime_step = 100;
// ERROR_DISK_QUOTA_EXCEEDED and FileRenameInfoEx (Windows 10), which MinGW's headers lack.
constexpr DWORD disk_quota_exceeded = 1295;
constexpr auto file_rename_info_ex = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);

HANDLE handle_of(const File& file) { return reinterpret_cast<HANDLE>(file.native()); }
File::Native native_of(HANDLE h) { return reinterpret_cast<File::Native>(h); }

std::string utf8_of(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(std::max(n, 0)), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, text.data(), n, nullptr, nullptr);
  return text;
}

// The system's own words for an error code, without the full stop and line end it ends with.
std::string message_of(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
      MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = n > 0 ? utf8_of(std::wstring_view(text, n)) : std::string();
  if (text != nullptr) LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ' ||
                              message.back() == '.')) {
    message.pop_back();
  }
  return message.empty() ? "Windows error " + std::to_string(error) : message;
}

FileError error_of(DWORD error, Failure failure) { return FileError{failure, message_of(error)}; }

Failure failure_of(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME: return Failure::missing;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case disk_quota_exceeded: return Failure::no_room;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return Failure::exists;
    case ERROR_PIPE_BUSY:
    case ERROR_PIPE_NOT_CONNECTED: return Failure::fifo;
    default: return Failure::denied;
  }
}

FileError last_error() {
  const DWORD error = GetLastError();
  return error_of(error, failure_of(error));
}

// Closes a handle of this file's own making when it goes.
struct Handle {
  HANDLE h = INVALID_HANDLE_VALUE;
  Handle() = default;
  explicit Handle(HANDLE handle) : h(handle) {}
  ~Handle() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool ok() const { return h != INVALID_HANDLE_VALUE; }
};

// A handle to what `path` names, for asking about it: folders open too, and with Links::refuse
// a link is opened itself.
HANDLE open_for_status(const fs::path& path, Links links) {
  DWORD flags = FILE_FLAG_BACKUP_SEMANTICS;
  if (links == Links::refuse) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
  return CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES | READ_CONTROL, share_all, nullptr, OPEN_EXISTING, flags,
                     nullptr);
}

// Whether an open handle is a symbolic link or a junction (opened without following it).
bool is_link_handle(HANDLE h) {
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag)) return false;
  return (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
         (tag.ReparseTag == IO_REPARSE_TAG_SYMLINK || tag.ReparseTag == IO_REPARSE_TAG_MOUNT_POINT);
}

bool is_link(const fs::path& path) {
  const Handle h(open_for_status(path, Links::refuse));
  return h.ok() && is_link_handle(h.h);
}

bool is_dangling_link(const fs::path& path) {
  if (!is_link(path)) return false;
  const Handle target(open_for_status(path, Links::follow));
  if (target.ok()) return false;
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool owned_by_user(HANDLE h) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                      &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  bool same = false;
  HANDLE token = nullptr;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<std::byte> buffer(size);
    if (size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
      same = EqualSid(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, owner) != 0;
    }
    CloseHandle(token);
  }
  LocalFree(descriptor);
  return same;
}

Kind kind_of(HANDLE h, DWORD attributes) {
  switch (GetFileType(h)) {
    case FILE_TYPE_CHAR: return Kind::device;
    case FILE_TYPE_PIPE: return Kind::fifo;
    case FILE_TYPE_DISK: break;
    default: return Kind::other;
  }
  if (is_link_handle(h)) return Kind::link;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return Kind::folder;
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return Kind::device;
  return Kind::regular;
}

Failure failure_for(Kind kind) {
  switch (kind) {
    case Kind::folder: return Failure::folder;
    case Kind::fifo: return Failure::fifo;
    case Kind::device: return Failure::device;
    case Kind::socket: return Failure::socket;
    case Kind::link: return Failure::link;
    case Kind::regular:
    case Kind::other: break;
  }
  return Failure::other_kind;
}

// Windows keeps no permission bits: a file is read-only or not, which is the owner's write bit.
constexpr std::uint32_t writable_bits = 0666;
constexpr std::uint32_t read_only_bits = 0444;
constexpr std::uint32_t owner_write_bit = 0200;

Result<Status> status_of(HANDLE h) {
  Status s;
  if (GetFileType(h) != FILE_TYPE_DISK) {
    s.kind = kind_of(h, 0);
    return s;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info)) return last_error();
  s.kind = kind_of(h, info.dwFileAttributes);
  s.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  s.device = info.dwVolumeSerialNumber;
  s.identity = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  const std::uint64_t written =
      (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime;
  s.changed_ns = static_cast<std::int64_t>(written) * ns_per_filetime_step;
  s.permissions =
      Permissions{(info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? read_only_bits : writable_bits};
  s.owned_by_user = owned_by_user(h);
  return s;
}

// Keeps the handle CreateFileW gave only if it is a regular file (and, with Links::refuse, not a link).
Result<File> regular(HANDLE h, const fs::path& path, Links links) {
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if ((error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) && links == Links::follow &&
        is_dangling_link(path)) {
      return error_of(error, Failure::dangling_link);
    }
    // A folder opened as a file is refused with "Access is denied": say what it is.
    if (error == ERROR_ACCESS_DENIED) {
      const DWORD attributes = GetFileAttributesW(path.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
          (links == Links::follow || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)) {
        return FileError{Failure::folder, "Is a directory"};
      }
    }
    return error_of(error, failure_of(error));
  }
  File file(native_of(h));
  BY_HANDLE_FILE_INFORMATION info{};
  const DWORD type = GetFileType(h);
  const DWORD attributes = type == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info) ? info.dwFileAttributes : 0;
  const Kind kind = kind_of(h, attributes);
  if (kind != Kind::regular) {
    return FileError{failure_for(kind), kind == Kind::folder ? "Is a directory" : "Not a regular file"};
  }
  return file;
}

DWORD access_of(const OpenMode& mode) {
  // Every handle may ask about the file; a writing one may also set its read-only attribute.
  DWORD access = FILE_READ_ATTRIBUTES | READ_CONTROL | SYNCHRONIZE;
  if (mode.access != Access::write) access |= FILE_GENERIC_READ;
  if (mode.access != Access::read) {
    // Without FILE_WRITE_DATA, Windows puts every write at the end of the file.
    access |= mode.append ? (FILE_GENERIC_WRITE & ~FILE_WRITE_DATA) : FILE_GENERIC_WRITE;
  }
  return access;
}

DWORD disposition_of(Create create) {
  switch (create) {
    case Create::never: return OPEN_EXISTING;
    case Create::if_missing: return OPEN_ALWAYS;
    case Create::only_new: return CREATE_NEW;
  }
  return OPEN_EXISTING;
}

// The user's own security identifier as SDDL text, for a folder only that user may use.
std::wstring user_sid_text() {
  std::wstring text;
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return text;
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<std::byte> buffer(size);
  wchar_t* sid = nullptr;
  if (size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size) &&
      ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid)) {
    text = sid;
    LocalFree(sid);
  }
  CloseHandle(token);
  return text;
}

// What a symbolic link or junction's reparse data holds (the reparse buffer's layout, which
// Windows declares only for drivers).
struct LinkData {
  DWORD tag;
  WORD data_length;
  WORD reserved;
  WORD substitute_offset;
  WORD substitute_length;
  WORD print_offset;
  WORD print_length;
};

}  // namespace

File::~File() {
  if (is_open()) CloseHandle(handle_of(*this));
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (is_open()) CloseHandle(handle_of(*this));
    native_ = std::exchange(other.native_, no_file);
  }
  return *this;
}

Result<void> File::close() {
  if (!is_open()) return {};
  const HANDLE h = reinterpret_cast<HANDLE>(std::exchange(native_, no_file));
  if (CloseHandle(h)) return {};
  return last_error();
}

Result<File> open(const fs::path& path, const OpenMode& mode) {
  // A missing file is never made through a link whose target is missing.
  if (mode.create != Create::never && mode.links == Links::follow && is_dangling_link(path)) {
    return error_of(ERROR_FILE_NOT_FOUND, Failure::dangling_link);
  }
  DWORD flags = FILE_ATTRIBUTE_NORMAL;
  if (mode.links == Links::refuse) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
  // A file only its owner may use starts hidden from nobody on Windows: the user's own folders
  // are private already, which is where such files are made.
  const HANDLE h = CreateFileW(path.c_str(), access_of(mode), share_all, nullptr, disposition_of(mode.create), flags,
                               nullptr);
  return regular(h, path, mode.links);
}

Result<File> open_lock_file(const fs::path& path) {
  constexpr DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | READ_CONTROL, share_all, nullptr, OPEN_ALWAYS,
                         flags, nullptr);
  // A lock file this user may not write still locks: the lock needs no right to write.
  if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
    h = CreateFileW(path.c_str(), GENERIC_READ | READ_CONTROL, share_all, nullptr, OPEN_EXISTING, flags, nullptr);
    if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND) SetLastError(ERROR_ACCESS_DENIED);
  }
  return regular(h, path, Links::refuse);
}

Result<Status> status(const fs::path& path, Links links) {
  const Handle h(open_for_status(path, links));
  if (!h.ok()) {
    const DWORD error = GetLastError();
    if (links == Links::follow && (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) &&
        is_dangling_link(path)) {
      return error_of(error, Failure::dangling_link);
    }
    return error_of(error, failure_of(error));
  }
  return status_of(h.h);
}

Result<Status> status(const File& file) { return status_of(handle_of(file)); }

Result<fs::path> final_target(const fs::path& path) {
  if (!is_link(path)) return path;
  const Handle h(open_for_status(path, Links::follow));
  if (!h.ok()) return FileError{Failure::dangling_link, message_of(GetLastError())};
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetFinalPathNameByHandleW(h.h, name.data(), static_cast<DWORD>(name.size()), FILE_NAME_NORMALIZED);
    if (n == 0) return last_error();
    if (n < name.size()) {
      name.resize(n);
      break;
    }
    name.resize(n);
  }
  // The name comes in its long form (\\?\C:\... or \\?\UNC\server\...): back to the usual one.
  constexpr std::wstring_view long_unc = L"\\\\?\\UNC\\";
  constexpr std::wstring_view long_form = L"\\\\?\\";
  if (name.starts_with(long_unc)) return fs::path(L"\\\\" + name.substr(long_unc.size()));
  if (name.starts_with(long_form)) return fs::path(name.substr(long_form.size()));
  return fs::path(name);
}

std::string link_text(const fs::path& path) {
  const Handle h(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, share_all, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!h.ok() || !is_link_handle(h.h)) return {};
  std::vector<std::byte> buffer(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
  DWORD got = 0;
  if (!DeviceIoControl(h.h, FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer.data(), static_cast<DWORD>(buffer.size()),
                       &got, nullptr) ||
      got < sizeof(LinkData)) {
    return {};
  }
  LinkData head{};
  std::memcpy(&head, buffer.data(), sizeof head);
  // A symbolic link's names come after one more field (its flags) than a junction's.
  const std::size_t names = sizeof(LinkData) + (head.tag == IO_REPARSE_TAG_SYMLINK ? sizeof(ULONG) : 0);
  const std::size_t start = names + head.print_offset;
  if (start + head.print_length > got) return {};
  std::wstring text(head.print_length / sizeof(wchar_t), L'\0');
  std::memcpy(text.data(), buffer.data() + start, head.print_length);
  return utf8_of(text);
}

Result<Start> read_start(const File& file, std::size_t most) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(handle_of(file), &size)) return last_error();
  std::string bytes(std::min<std::uint64_t>(static_cast<std::uint64_t>(size.QuadPart), most) + 1, '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const auto n = read_at(file, got, std::span<char>(bytes.data() + got, bytes.size() - got));
    if (!n) return n.error();
    if (*n == 0) break;
    got += *n;
  }
  const bool whole = got <= most;
  bytes.resize(std::min(got, most));
  return Start{std::move(bytes), whole};
}

Result<std::size_t> read_at(const File& file, std::uint64_t offset, std::span<char> into) {
  // One read takes at most what a DWORD counts.
  const auto want = static_cast<DWORD>(std::min<std::size_t>(into.size(), MAXDWORD));
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  if (ReadFile(handle_of(file), into.data(), want, &got, &at)) return static_cast<std::size_t>(got);
  if (GetLastError() == ERROR_HANDLE_EOF) return std::size_t{0};
  return last_error();
}

Result<void> write_all(const File& file, std::string_view bytes) {
  while (!bytes.empty()) {
    const auto want = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), MAXDWORD));
    DWORD wrote = 0;
    if (!WriteFile(handle_of(file), bytes.data(), want, &wrote, nullptr)) return last_error();
    if (wrote == 0) return error_of(ERROR_DISK_FULL, Failure::no_room);
    bytes.remove_prefix(wrote);
  }
  return {};
}

Result<void> truncate(const File& file, std::uint64_t size) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  if (SetFileInformationByHandle(handle_of(file), FileEndOfFileInfo, &end, sizeof end)) return {};
  // A handle that only appends may not cut the file: a second handle to it with the right may.
  if (GetLastError() != ERROR_ACCESS_DENIED) return last_error();
  const Handle writer(ReOpenFile(handle_of(file), GENERIC_WRITE, share_all, 0));
  if (!writer.ok()) return last_error();
  if (!SetFileInformationByHandle(writer.h, FileEndOfFileInfo, &end, sizeof end)) return last_error();
  return {};
}

Result<void> seek_to_end(const File& file) {
  if (!SetFilePointerEx(handle_of(file), LARGE_INTEGER{}, nullptr, FILE_END)) return last_error();
  return {};
}

Result<void> set_permissions(const File& file, Permissions like) {
  FILE_BASIC_INFO basic{};
  if (!GetFileInformationByHandleEx(handle_of(file), FileBasicInfo, &basic, sizeof basic)) return last_error();
  const bool read_only = (like.bits & owner_write_bit) == 0;
  const DWORD before = basic.FileAttributes;
  basic.FileAttributes = read_only ? (before | FILE_ATTRIBUTE_READONLY) : (before & ~DWORD{FILE_ATTRIBUTE_READONLY});
  if (basic.FileAttributes == before) return {};
  if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  if (!SetFileInformationByHandle(handle_of(file), FileBasicInfo, &basic, sizeof basic)) return last_error();
  return {};
}

Result<void> sync(const File& file) {
  if (FlushFileBuffers(handle_of(file))) return {};
  // A handle that was not opened for writing has nothing of its own to flush, and a console or
  // pipe keeps nothing.
  const DWORD error = GetLastError();
  if (error == ERROR_ACCESS_DENIED || error == ERROR_INVALID_HANDLE || error == ERROR_INVALID_FUNCTION) return {};
  return error_of(error, failure_of(error));
}

// Windows flushes a file's data and its size together.
Result<void> sync_data(const File& file) { return sync(file); }

void sync_folder(const fs::path& folder) {
  // The names in a folder are in the file system's journal, which MOVEFILE_WRITE_THROUGH has
  // flushed for a replacement; flushing the folder itself is worth a try where it is allowed.
  const Handle h(CreateFileW(folder.c_str(), GENERIC_WRITE, share_all, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (h.ok()) FlushFileBuffers(h.h);
}

namespace {

// The rename of POSIX: `from` takes the place of `to` even while another program has `to` open
// (it goes on reading the old file). Windows 10 and later do this on NTFS.
bool replace_posix_style(const fs::path& from, const fs::path& to) {
  const Handle source(CreateFileW(from.c_str(), DELETE | SYNCHRONIZE, share_all, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!source.ok()) return false;
  // The name in the form the file system takes (\??\C:\...), after the record's fixed part.
  std::error_code error;
  const std::wstring name = L"\\??\\" + fs::absolute(to, error).wstring();
  if (error) return false;
  std::vector<std::byte> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->Flags = FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
  std::memcpy(info->FileName, name.data(), info->FileNameLength);
  return SetFileInformationByHandle(source.h, file_rename_info_ex, info, static_cast<DWORD>(buffer.size())) != 0;
}

}  // namespace

Result<void> replace(const fs::path& from, const fs::path& to) {
  if (replace_posix_style(from, to)) {
    sync_folder(to.parent_path().empty() ? fs::path(".") : to.parent_path());
    return {};
  }
  // Elsewhere (older systems, other file systems, wine) a file that another program has open
  // cannot be replaced. Other games hold the board only while they read it, so the replacement
  // is tried again until they have.
  const auto give_up = std::chrono::steady_clock::now() + replace_retry_limit;
  for (;;) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return {};
    const DWORD error = GetLastError();
    if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) ||
        std::chrono::steady_clock::now() >= give_up) {
      return error_of(error, failure_of(error));
    }
    std::this_thread::sleep_for(replace_retry_step);
  }
}

Result<void> rename_new(const fs::path& from, const fs::path& to) {
  if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return last_error();
  return {};
}

Result<void> remove(const fs::path& path) {
  if (DeleteFileW(path.c_str())) return {};
  // A link to a folder is removed as a folder is.
  if (GetLastError() == ERROR_ACCESS_DENIED && is_link(path) && RemoveDirectoryW(path.c_str())) return {};
  return last_error();
}

Result<Lock> try_lock(const File& file) {
  // The whole range a file could have, held until the handle closes; another handle to the same
  // file, in this program or another, finds it busy.
  OVERLAPPED from_start{};
  if (LockFileEx(handle_of(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                 &from_start)) {
    return Lock::taken;
  }
  if (GetLastError() == ERROR_LOCK_VIOLATION || GetLastError() == ERROR_IO_PENDING) return Lock::busy;
  return last_error();
}

Result<fs::path> make_private_folder(const fs::path& base, std::string_view prefix) {
  // Only the user has any right to the folder, and what is made in it inherits that.
  const std::wstring sddl = L"D:P(A;OICI;FA;;;" + user_sid_text() + L")";
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
    return last_error();
  }
  const std::unique_ptr<void, decltype(&LocalFree)> owned(descriptor, &LocalFree);
  SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), descriptor, FALSE};
  std::random_device seed;
  std::mt19937 pick(seed());
  std::uniform_int_distribution<std::size_t> letter(0, name_letters.size() - 1);
  for (int attempt = 0; attempt < private_folder_tries; ++attempt) {
    std::string name(prefix);
    for (int i = 0; i < 6; ++i) name += name_letters[letter(pick)];
    const fs::path folder = base / utf8_path(name);
    if (CreateDirectoryW(folder.c_str(), &security)) return folder;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return last_error();
  }
  return error_of(ERROR_ALREADY_EXISTS, Failure::exists);
}

Result<void> may_list(const fs::path& folder) {
  WIN32_FIND_DATAW found{};
  const HANDLE h = FindFirstFileW((folder / L"*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return last_error();
  FindClose(h);
  return {};
}

TimeOfDay local_time_of_day() {
  SYSTEMTIME local{};
  GetLocalTime(&local);
  return {local.wHour, local.wMinute, local.wSecond, local.wMilliseconds / 10};
}

}  // namespace platform::host
