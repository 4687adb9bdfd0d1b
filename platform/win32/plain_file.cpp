// Plain files on Windows: CreateFileW with FILE_FLAG_OPEN_REPARSE_POINT opens
// a reparse point itself instead of what it leads to; the open handle's
// information then tells a reparse point, a folder and a file with more than
// one name (hard links) apart from a plain file.
#include "platform/plain_file.h"

#include <windows.h>

#include <algorithm>

#include "platform/win32/open_handle.h"

namespace platform {
namespace {

using win32::OpenHandle;

PlainFileRead refused(std::string why) { return {false, {}, std::move(why)}; }

}  // namespace

PlainFileRead readPlainFile(const std::filesystem::path& file, std::int64_t limit) {
  const OpenHandle handle(
      CreateFileW(file.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                  FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (handle.get() == INVALID_HANDLE_VALUE)
    return refused("cannot open: error " + std::to_string(GetLastError()));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle.get(), &info)) return refused("cannot read its kind");
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    return refused("a link, not a file of its own");
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
      GetFileType(handle.get()) != FILE_TYPE_DISK)
    return refused("not a regular file");
  if (info.nNumberOfLinks != 1) return refused("a file with other names (hard links)");
  const std::int64_t size =
      (static_cast<std::int64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  if (size > limit) return refused("larger than " + std::to_string(limit) + " bytes");
  PlainFileRead read;
  read.content.resize(static_cast<std::size_t>(size));
  std::size_t done = 0;
  while (done < read.content.size()) {
    const DWORD chunk =
        static_cast<DWORD>(std::min<std::size_t>(read.content.size() - done, 1u << 30));
    DWORD got = 0;
    if (!ReadFile(handle.get(), read.content.data() + done, chunk, &got, nullptr) || got == 0)
      return refused("cannot read it whole");
    done += got;
  }
  read.ok = true;
  return read;
}

}  // namespace platform
