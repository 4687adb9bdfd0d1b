// Whole-file saves on Windows: a new file (CREATE_NEW) beside the target,
// FlushFileBuffers, then MoveFileExW with MOVEFILE_REPLACE_EXISTING, which
// replaces a file in the same folder as one step. The fresh file takes the
// old one's attributes (hidden, system); its security follows the folder's,
// as the old file's did when it was created there.
#include "platform/whole_file.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/win32/open_handle.h"

namespace platform {

namespace {

using win32::OpenHandle;

class FreshFile {
 public:
  explicit FreshFile(std::wstring path) : path_(std::move(path)) {}
  FreshFile(const FreshFile&) = delete;
  FreshFile& operator=(const FreshFile&) = delete;
  ~FreshFile() {
    if (!kept_) DeleteFileW(path_.c_str());
  }
  const std::wstring& path() const { return path_; }
  void keep() { kept_ = true; }

 private:
  std::wstring path_;
  bool kept_ = false;
};

bool writeAll(HANDLE handle, std::string_view content) {
  while (!content.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(content.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(handle, content.data(), chunk, &written, nullptr) || written == 0) return false;
    content.remove_prefix(written);
  }
  return true;
}

}  // namespace

// The fresh file is closed before it may be removed.
struct WholeFileWriter::Fresh {
  Fresh(std::wstring target, std::wstring path, HANDLE created)
      : target(std::move(target)), file(std::move(path)), handle(created) {}
  std::wstring target;
  FreshFile file;
  OpenHandle handle;
};

WholeFileWriter::WholeFileWriter(const std::filesystem::path& file) {
  state_ = WholeFileResult::CannotCreate;
  const std::wstring target = file.wstring();
  if (!file.has_filename()) return;
  DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    attributes = FILE_ATTRIBUTE_NORMAL;
  } else if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
    return;  // as an in-place rewrite would fail
  }
  attributes &= FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
  if (attributes == 0) attributes = FILE_ATTRIBUTE_NORMAL;

  // Unique among this process's threads and other processes; CREATE_NEW
  // never opens a file that is already there, so a clash only costs a try.
  std::wstring name;
  HANDLE created = INVALID_HANDLE_VALUE;
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    name = target + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(GetCurrentThreadId()) + L"-" + std::to_wstring(GetTickCount64()) + L"-" +
           std::to_wstring(attempt) + L".tmp";
    created = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributes, nullptr);
    if (created != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (created == INVALID_HANDLE_VALUE) return;
  fresh_ = std::make_unique<Fresh>(target, std::move(name), created);
  state_ = WholeFileResult::Ok;
}

WholeFileWriter::~WholeFileWriter() = default;

bool WholeFileWriter::write(std::string_view piece) {
  if (state_ != WholeFileResult::Ok) return false;
  if (!writeAll(fresh_->handle.get(), piece)) state_ = WholeFileResult::CannotWrite;
  return state_ == WholeFileResult::Ok;
}

WholeFileResult WholeFileWriter::commit() {
  if (state_ != WholeFileResult::Ok) return state_;
  state_ = WholeFileResult::CannotWrite;
  if (!FlushFileBuffers(fresh_->handle.get()) || !fresh_->handle.close()) return state_;
  if (!MoveFileExW(fresh_->file.path().c_str(), fresh_->target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return state_;
  fresh_->file.keep();
  state_ = WholeFileResult::Ok;
  return state_;
}

}  // namespace platform
