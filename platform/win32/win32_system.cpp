// Windows system services: a thin translation to Win32, UTF-16 at the boundary.
//
// Implemented:
//  [x] GetTempPathW, GetModuleFileNameW, GetCurrentProcessId, GetLocalTime, Sleep
//  [x] exclusive append: CreateFileW sharing reads only (a second writer gets a sharing
//      violation, reported as Busy)
//  [x] ANSI code page (CP_ACP) for the log, the profile API (which reads and rewrites
//      UTF-16 files with a byte-order mark in their own encoding), the registry (HKCU, HKLM);
//      a profile file over 1 MB is neither read nor written, a value that would break its
//      line is refused (profile_guard.h)
//  [x] running programs by file name (a Toolhelp snapshot)
//  [x] ShellExecuteW with the show mode and owner asked for; batch scripts run by cmd.exe
//      (CreateProcessW) in a hidden new console, or elevated (ShellExecuteExW "runas") for
//      a folder the player cannot write; the cache clearing batch script (written
//      in the ANSI code page; a path without an exact counterpart there is left out)
//  [x] shell links (IShellLinkW), desktop folder (CSIDL_DESKTOP)
//  [x] GetAdaptersInfo, logical drives, drive types, free space
//  [x] screen size and work area, environment expansion, OutputDebugStringW
//  [x] RCDATA resources, the FPU control word (_control87), the WinInet URL cache
//  [x] writable by others: the owners and access lists of the file and its folder
//      (file_security.h)
// Differs by processor:
//  [~] on x64, _control87 cannot set precision or infinity control; see setFpuControlWord
#include "platform/win32/win32_system.h"

#include "platform/shared/profile_guard.h"
#include "platform/signature_check.h"
#include "platform/win32/file_security.h"

// clang-format off
#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>
#include <objbase.h>
#include <objidl.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <wininet.h>
// clang-format on

#include <float.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <type_traits>

#include "platform/win32/cache_script.h"
#include "platform/win32/replacement_script.h"
#include "platform/win32/running_programs.h"
#include "platform/win32/wide.h"

namespace platform::win32 {

namespace {

// Null for an empty text, as the API takes "no value" for optional strings.
const wchar_t* optional(const std::wstring& text) { return text.empty() ? nullptr : text.c_str(); }

struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

struct KeyCloser {
  void operator()(HKEY key) const { RegCloseKey(key); }
};
using UniqueKey = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser>;

struct UrlCacheCloser {
  void operator()(HANDLE find) const { FindCloseUrlCache(find); }
};
using UniqueUrlCacheFind = std::unique_ptr<void, UrlCacheCloser>;

struct CoTaskMemDeleter {
  void operator()(void* memory) const { CoTaskMemFree(memory); }
};

// One reference to a COM object.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ~ComPtr() { reset(); }
  T* operator->() const { return pointer_; }
  void** put() {
    reset();
    return reinterpret_cast<void**>(&pointer_);
  }

 private:
  void reset() {
    if (pointer_ != nullptr) pointer_->Release();
    pointer_ = nullptr;
  }
  T* pointer_ = nullptr;
};

// COM for the length of one call. A thread already in another apartment
// (RPC_E_CHANGED_MODE) can still use it, but must not uninitialise it.
class ComScope {
 public:
  ComScope() : result_(CoInitialize(nullptr)) {}
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
  ~ComScope() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }

 private:
  HRESULT result_;
};

void check(HRESULT result, const char* what) {
  if (SUCCEEDED(result)) return;
  char code[16];
  std::snprintf(code, sizeof code, "%08lX", static_cast<unsigned long>(result));
  throw std::runtime_error(std::string("cannot write the shortcut: ") + what + " failed (0x" +
                           code + ")");
}

HKEY rootKey(RegistryRoot root) {
  return root == RegistryRoot::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

UniqueKey openKey(RegistryRoot root, const Text& path, REGSAM access) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(rootKey(root), widen(path).c_str(), 0, access, &key) != ERROR_SUCCESS)
    return nullptr;
  return UniqueKey(key);
}

// A buffer for the variable-length records of the API, aligned for them.
class RecordBuffer {
 public:
  explicit RecordBuffer(DWORD bytes) { resize(bytes); }
  void resize(DWORD bytes) {
    words_.resize((bytes + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t));
  }
  DWORD size() const { return static_cast<DWORD>(words_.size() * sizeof(std::uint64_t)); }
  template <class T>
  T* as() {
    return reinterpret_cast<T*>(words_.data());
  }

 private:
  std::vector<std::uint64_t> words_;
};

}  // namespace

Text Win32System::tempPath() const {
  wchar_t buffer[512];
  const DWORD length = GetTempPathW(512, buffer);
  if (length == 0 || length >= 512) return {};
  return narrow(std::wstring_view(buffer, length));
}

Text Win32System::executablePath() const {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    if (length < buffer.size()) return narrow(std::wstring_view(buffer.data(), length));
    buffer.resize(buffer.size() * 2);  // truncated
  }
}

std::uint32_t Win32System::processId() const { return GetCurrentProcessId(); }

LocalTime Win32System::localTime() const {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

void Win32System::sleep(std::uint32_t milliseconds) { Sleep(milliseconds); }

AppendResult Win32System::appendExclusive(const Text& path, const Bytes& data) {
  const HANDLE opened = CreateFileW(widen(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (opened == INVALID_HANDLE_VALUE)
    return GetLastError() == ERROR_SHARING_VIOLATION ? AppendResult::Busy : AppendResult::Failed;
  const UniqueHandle file(opened);
  std::size_t written = 0;
  while (written < data.size()) {
    DWORD chunk = 0;
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(data.size() - written, 1u << 30));
    if (!WriteFile(file.get(), data.data() + written, wanted, &chunk, nullptr) || chunk == 0)
      return AppendResult::Failed;
    written += chunk;
  }
  return AppendResult::Ok;
}

Bytes Win32System::toAnsi(const Text& text) const {
  const std::wstring wide = widen(text);
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int length =
      WideCharToMultiByte(CP_ACP, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  Bytes out(static_cast<std::size_t>(length));
  WideCharToMultiByte(CP_ACP, 0, wide.data(), size, reinterpret_cast<char*>(out.data()), length,
                      nullptr, nullptr);
  return out;
}

namespace {

// What GetPrivateProfileStringW answers for a key it does not find. The
// launcher writes no control characters, so only a file made on purpose
// holds this value, and there it reads as missing.
constexpr wchar_t kMissing[] = L"\x01missing";

// The value of one key through the profile API (quotes removed as it
// removes them); nullopt when the file, section or key is missing.
std::optional<std::wstring> profileValue(const std::wstring& file, const std::wstring& section,
                                         const std::wstring& key) {
  std::wstring buffer(256, L'\0');
  for (;;) {
    const DWORD size = static_cast<DWORD>(buffer.size());
    const DWORD length = GetPrivateProfileStringW(section.c_str(), key.c_str(), kMissing,
                                                  buffer.data(), size, file.c_str());
    if (length + 1 < size) {
      buffer.resize(length);
      if (buffer == kMissing) return std::nullopt;
      return buffer;
    }
    buffer.resize(buffer.size() * 2);  // the value filled the buffer: it may be cut
  }
}

}  // namespace

// The profile API keeps the file it last read in memory until the file
// changes, so the values of a read step come from one parse of it; it writes
// the file at each value, so a write step is checked whole before its first
// value is written.
std::vector<std::optional<Text>> Win32System::readProfileValues(const Text& file,
                                                                const Text& section,
                                                                const std::vector<Text>& keys) {
  std::vector<std::optional<Text>> values(keys.size());
  if (profileFileTooLarge(file)) return values;
  const std::wstring wideFile = widen(file), wideSection = widen(section);
  for (std::size_t i = 0; i < keys.size(); ++i)
    if (const std::optional<std::wstring> value =
            profileValue(wideFile, wideSection, widen(keys[i])))
      values[i] = narrow(*value);
  return values;
}

bool Win32System::writeProfileValues(const Text& file, const Text& section,
                                     const std::vector<std::pair<Text, Text>>& values) {
  if (!profileEntriesWritable(section, values) || profileFileTooLarge(file)) return false;
  const std::wstring wideFile = widen(file), wideSection = widen(section);
  for (const auto& [key, value] : values)
    if (!WritePrivateProfileStringW(wideSection.c_str(), widen(key).c_str(), widen(value).c_str(),
                                    wideFile.c_str()))
      return false;
  return true;
}

std::optional<Text> Win32System::readRegistryString(RegistryRoot root, const Text& path,
                                                    const Text& name) {
  const UniqueKey key = openKey(root, path, KEY_QUERY_VALUE);
  if (!key) return std::nullopt;
  const std::wstring wideName = widen(name);
  DWORD type = 0;
  DWORD bytes = 0;
  if (RegQueryValueExW(key.get(), wideName.c_str(), nullptr, &type, nullptr, &bytes) !=
      ERROR_SUCCESS)
    return std::nullopt;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
  std::wstring value;
  LONG result = ERROR_MORE_DATA;
  while (result == ERROR_MORE_DATA) {
    value.assign(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    result = RegQueryValueExW(key.get(), wideName.c_str(), nullptr, &type,
                              reinterpret_cast<BYTE*>(value.data()), &bytes);
  }
  if (result != ERROR_SUCCESS) return std::nullopt;
  value.resize(bytes / sizeof(wchar_t));
  if (const auto end = value.find(L'\0'); end != std::wstring::npos) value.resize(end);
  return narrow(value);
}

// The key is created when it is missing, as a registry write on the other
// back end creates its section.
bool Win32System::writeRegistryString(RegistryRoot root, const Text& path, const Text& name,
                                      const Text& value) {
  HKEY opened = nullptr;
  if (RegCreateKeyExW(rootKey(root), widen(path).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_SET_VALUE, nullptr, &opened, nullptr) != ERROR_SUCCESS)
    return false;
  const UniqueKey key(opened);
  const std::wstring wideValue = widen(value);
  const DWORD bytes = static_cast<DWORD>((wideValue.size() + 1) * sizeof(wchar_t));
  return RegSetValueExW(key.get(), widen(name).c_str(), 0, REG_SZ,
                        reinterpret_cast<const BYTE*>(wideValue.c_str()), bytes) == ERROR_SUCCESS;
}

bool Win32System::deleteRegistryValue(RegistryRoot root, const Text& path, const Text& name) {
  const UniqueKey key = openKey(root, path, KEY_SET_VALUE);
  return key && RegDeleteValueW(key.get(), widen(name).c_str()) == ERROR_SUCCESS;
}

std::vector<Text> Win32System::registrySubkeys(RegistryRoot root, const Text& path) {
  std::vector<Text> names;
  const UniqueKey key = openKey(root, path, KEY_ENUMERATE_SUB_KEYS);
  if (!key) return names;
  for (DWORD index = 0;; ++index) {
    wchar_t name[256];  // key names have at most 255 characters
    DWORD length = 256;
    if (RegEnumKeyExW(key.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      break;  // ERROR_NO_MORE_ITEMS at the end
    names.push_back(narrow(std::wstring_view(name, length)));
  }
  return names;
}

bool Win32System::shellExecute(const Text& verb, const Text& file, const Text& parameters,
                               const Text& directory, ShowMode show, WindowHandle owner) {
  const std::wstring wideVerb = widen(verb), wideFile = widen(file),
                     wideParameters = widen(parameters), wideDirectory = widen(directory);
  const HINSTANCE result = ShellExecuteW(
      reinterpret_cast<HWND>(owner), optional(wideVerb), wideFile.c_str(), optional(wideParameters),
      optional(wideDirectory), show == ShowMode::Hidden ? SW_HIDE : SW_SHOWNORMAL);
  return reinterpret_cast<INT_PTR>(result) > 32;
}

Text Win32System::hostsFilePath() const {
  return expandEnvironment("%SystemRoot%\\System32\\drivers\\etc\\hosts");
}

namespace {

// UTF-8 to the ANSI code page, refused when a character has no exact
// counterpart there (no best-fit letter, no '?' stand-in).
std::optional<std::string> toAnsiExactly(std::string_view utf8) {
  const std::wstring wide = widen(Text(utf8));
  if (wide.empty()) return std::string();
  const int size = static_cast<int>(wide.size());
  const UINT codePage = GetACP();
  // The UTF-8 code page takes every character and refuses both flags.
  const bool utf8Page = codePage == CP_UTF8;
  BOOL usedDefault = FALSE;
  const int length =
      WideCharToMultiByte(codePage, utf8Page ? 0 : WC_NO_BEST_FIT_CHARS, wide.data(), size, nullptr,
                          0, nullptr, utf8Page ? nullptr : &usedDefault);
  if (length <= 0 || usedDefault) return std::nullopt;
  std::string out(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(codePage, utf8Page ? 0 : WC_NO_BEST_FIT_CHARS, wide.data(), size, out.data(),
                      length, nullptr, utf8Page ? nullptr : &usedDefault);
  if (usedDefault) return std::nullopt;
  return out;
}

}  // namespace

CacheScript Win32System::cacheScript(const CacheScriptRequest& request) const {
  win32::BatchCacheScriptInput input;
  input.systemDrive = expandEnvironment("%SystemDrive%");
  input.homeFolder = expandEnvironment("%HOMEDRIVE%%HOMEPATH%");
  const DWORD attributes = GetFileAttributesW(widen(input.homeFolder).c_str());
  input.homeExists =
      attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  input.scriptPath = request.pathStem + ".bat";
  input.browserCache = request.browserCache;
  input.flashObjects = request.flashObjects;
  win32::BatchCacheScript script = win32::win32CacheScript(input, &toAnsiExactly);
  CacheScript out;
  out.path = input.scriptPath;
  out.content.assign(script.content.begin(), script.content.end());
  out.workingFolder = input.systemDrive;
  out.omitted = std::move(script.omitted);
  return out;
}

namespace {

// Wine's command processor reads the text it puts in for %1..%9 once more as
// batch text, where a '%' starts a variable name and is dropped with it; no
// way of writing the argument survives both that and Windows' processor,
// which takes it as it is. A path whose folder holds a '%' is therefore
// passed with the folder's short (8.3) name, which names the same folder:
// Wine's short name drops the '%' when it falls after the first four
// characters of a long name ("tmp a&b%c ü" is TMP_~GDN there), Windows'
// needs none. The file name stays long: the script compares it with the
// running program's name and starts it. Without a short name the path
// stays as it is.
Text withShortFolderForPercent(const Text& path) {
  const bool absolute =
      (path.size() > 2 && path[1] == ':' && path[2] == '\\') || path.starts_with("\\\\");
  const std::size_t cut = path.rfind('\\');
  if (!absolute || path.find('%') > cut) return path;
  const std::wstring folder = widen(path.substr(0, cut + 1));
  const DWORD size = GetShortPathNameW(folder.c_str(), nullptr, 0);
  if (size == 0) return path;
  std::wstring shortFolder(size, L'\0');
  const DWORD length = GetShortPathNameW(folder.c_str(), shortFolder.data(), size);
  if (length == 0 || length >= size) return path;
  shortFolder.resize(length);
  return narrow(shortFolder) + path.substr(cut + 1);
}

// The full path of the command processor, so that no cmd.exe in the working
// folder or on the search path is started instead.
std::wstring commandProcessor() {
  wchar_t folder[MAX_PATH];
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return {};
  return std::wstring(folder, length) + L"\\cmd.exe";
}

// Whether this user may make files in a folder: a file made there is taken
// away again at once. Trying is the one answer that holds for every kind of
// folder (access lists, read-only media, network shares).
bool folderWritable(const std::wstring& folder) {
  if (folder.empty()) return true;
  wchar_t probe[MAX_PATH];
  if (GetTempFileNameW(folder.c_str(), L"wr", 0, probe) == 0) return false;
  DeleteFileW(probe);
  return true;
}

// A command line whose program is run with elevation: the shell asks the
// player at that moment (UAC) and runs it hidden. The parameters are the
// command line after the program's name.
std::uint32_t startElevated(const std::wstring& program, const std::wstring& commandLine,
                            const std::wstring& directory) {
  const std::size_t blank = commandLine.find(L' ');
  const std::wstring parameters =
      blank == std::wstring::npos ? std::wstring() : commandLine.substr(blank + 1);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC;
  info.lpVerb = L"runas";
  info.lpFile = program.c_str();
  info.lpParameters = parameters.c_str();
  info.lpDirectory = directory.empty() ? nullptr : directory.c_str();
  info.nShow = SW_HIDE;
  if (!ShellExecuteExW(&info) || info.hProcess == nullptr) return 0;
  const UniqueHandle process(info.hProcess);
  return GetProcessId(info.hProcess);
}

std::uint32_t startHidden(const std::wstring& program, std::wstring commandLine,
                          const std::wstring& directory) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                      CREATE_NEW_CONSOLE, nullptr, optional(directory), &startup, &process))
    return 0;
  const UniqueHandle processHandle(process.hProcess);
  const UniqueHandle threadHandle(process.hThread);
  return process.dwProcessId;
}

// The command line of cmd.exe that runs a script (or a program) by its full
// path with every path and argument handed over literally
// (batchCommandLine); nullopt for a file that is not there, as cmd would
// start and only complain.
std::optional<std::wstring> scriptCommandLine(const Text& scriptPath,
                                              const std::vector<Text>& arguments) {
  const DWORD attributes = GetFileAttributesW(widen(scriptPath).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return std::nullopt;
  std::vector<Text> passed;
  for (const Text& argument : arguments) passed.push_back(withShortFolderForPercent(argument));
  const std::optional<Text> line = batchCommandLine(withShortFolderForPercent(scriptPath), passed);
  if (!line) return std::nullopt;
  return widen(*line);
}

}  // namespace

// The script runs in cmd.exe in a hidden new console. The launcher runs
// with the player's own rights: a script that replaces files in a folder
// the player cannot write (its working directory, the executable's folder)
// is started with elevation, asked of the player then; a refusal starts
// nothing.
std::uint32_t Win32System::startScript(const Text& scriptPath, const std::vector<Text>& arguments,
                                       const Text& workingDirectory) {
  const std::optional<std::wstring> line = scriptCommandLine(scriptPath, arguments);
  const std::wstring processor = commandProcessor();
  if (!line || processor.empty()) return 0;
  const std::wstring directory = widen(workingDirectory);
  if (!folderWritable(directory)) return startElevated(processor, *line, directory);
  return startHidden(processor, *line, directory);
}

// A program starts as a script does, in a hidden window of its own, and
// never asks for elevation.
std::uint32_t Win32System::startProgram(const Text& programPath, const std::vector<Text>& arguments,
                                        const Text& workingDirectory) {
  const std::optional<std::wstring> line = scriptCommandLine(programPath, arguments);
  const std::wstring processor = commandProcessor();
  if (!line || processor.empty()) return 0;
  return startHidden(processor, *line, widen(workingDirectory));
}

bool Win32System::programRunning(const Text& programPath) {
  const std::wstring path = widen(programPath);
  const std::size_t cut = path.find_last_of(L"\\/");
  return programNamedRunning(cut == std::wstring::npos ? path : path.substr(cut + 1));
}

std::vector<std::uint32_t> Win32System::processesOfExecutable(const Text& programPath) {
  return platform::win32::processesOfExecutable(widen(programPath));
}

bool Win32System::processAlive(std::uint32_t processId) {
  return platform::win32::processAlive(processId);
}

ScriptText Win32System::replacementScript(bool restart) const {
  // The script is ASCII, so its ANSI form is the same bytes.
  const std::string text = win32ReplacementScript(restart);
  return {".bat", toAnsi(text)};
}

void Win32System::exitProcess(int code) {
  if (exitSteps_) {
    try {
      exitSteps_();
    } catch (...) {  // the process ends whatever the steps did
    }
  }
  ExitProcess(static_cast<UINT>(code));
}

Text Win32System::desktopFolder() const {
  PIDLIST_ABSOLUTE list = nullptr;
  if (FAILED(SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &list))) return {};
  const std::unique_ptr<ITEMIDLIST, CoTaskMemDeleter> guard(list);
  wchar_t path[MAX_PATH];
  if (!SHGetPathFromIDListW(list, path)) return {};
  return narrow(path);
}

// The desktop shortcut is the launcher's only entry on Windows: no Start
// menu entry is made.
void Win32System::writeMenuEntry(const Text&, const Text&, const Text&, const Text&, const Text&) {}

void Win32System::writeShortcut(const Text& linkPath, const Text& target, const Text& arguments,
                                const Text& workingDirectory, const Text& description) {
  const ComScope com;  // outlives the interfaces below
  ComPtr<IShellLinkW> link;
  check(
      CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.put()),
      "CoCreateInstance(ShellLink)");
  check(link->SetPath(widen(target).c_str()), "SetPath");
  check(link->SetArguments(widen(arguments).c_str()), "SetArguments");
  check(link->SetWorkingDirectory(widen(workingDirectory).c_str()), "SetWorkingDirectory");
  check(link->SetDescription(widen(description).c_str()), "SetDescription");
  ComPtr<IPersistFile> file;
  check(link->QueryInterface(IID_IPersistFile, file.put()), "QueryInterface(IPersistFile)");
  check(file->Save(widen(linkPath).c_str(), FALSE), "Save");
}

std::optional<std::vector<NetworkAdapter>> Win32System::networkAdapters() {
  ULONG size = 16 * 1024;
  RecordBuffer buffer(size);
  DWORD result = ERROR_BUFFER_OVERFLOW;
  for (int attempt = 0; attempt < 8 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
    buffer.resize(size);
    size = buffer.size();
    result = GetAdaptersInfo(buffer.as<IP_ADAPTER_INFO>(), &size);
  }
  if (result == ERROR_NO_DATA) return std::vector<NetworkAdapter>{};
  if (result != ERROR_SUCCESS) return std::nullopt;
  std::vector<NetworkAdapter> adapters;
  for (const IP_ADAPTER_INFO* info = buffer.as<IP_ADAPTER_INFO>(); info != nullptr;
       info = info->Next) {
    const UINT length = std::min<UINT>(info->AddressLength, MAX_ADAPTER_ADDRESS_LENGTH);
    adapters.push_back({info->AdapterName, Bytes(info->Address, info->Address + length)});
  }
  return adapters;
}

std::vector<Text> Win32System::logicalDrives() {
  std::vector<Text> drives;
  const DWORD needed = GetLogicalDriveStringsW(0, nullptr);
  if (needed == 0) return drives;
  std::wstring buffer(needed + 1, L'\0');
  const DWORD length = GetLogicalDriveStringsW(static_cast<DWORD>(buffer.size()), buffer.data());
  if (length == 0 || length > buffer.size()) return drives;
  // "C:\<NUL>D:\<NUL><NUL>"
  for (const wchar_t* root = buffer.c_str(); *root != L'\0'; root += wcslen(root) + 1)
    drives.push_back(narrow(root));
  return drives;
}

// DriveType lists the answers of GetDriveTypeW in their order (0 to 6).
DriveType Win32System::driveType(const Text& root) {
  const UINT type = GetDriveTypeW(widen(root).c_str());
  return type <= DRIVE_RAMDISK ? static_cast<DriveType>(type) : DriveType::Unknown;
}

// The space this user may fill (a quota may leave less than is free).
std::optional<std::uint64_t> Win32System::freeBytes(const Text& root) {
  ULARGE_INTEGER available{}, total{}, free{};
  if (!GetDiskFreeSpaceExW(widen(root).c_str(), &available, &total, &free)) return std::nullopt;
  return available.QuadPart;
}

// Screens and work areas are given in the launcher's units (dpi_scale.h).
Size Win32System::screenSize() const {
  return scale_.fromDevice(Size{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)});
}

Rect Win32System::workArea() const {
  RECT area{};
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0)) return {0, 0, 0, 0};
  return scale_.fromDevice(
      Rect{area.left, area.top, area.right - area.left, area.bottom - area.top});
}

std::vector<Rect> Win32System::monitors() const {
  std::vector<Rect> found;
  // The monitors in the system's pixels, then in the launcher's units.
  EnumDisplayMonitors(
      nullptr, nullptr,
      [](HMONITOR monitor, HDC, LPRECT, LPARAM data) -> BOOL {
        MONITORINFO info{};
        info.cbSize = sizeof(info);
        if (!GetMonitorInfoW(monitor, &info)) return TRUE;
        const RECT& r = info.rcMonitor;
        auto* list = reinterpret_cast<std::vector<Rect>*>(data);
        const Rect rect{r.left, r.top, r.right - r.left, r.bottom - r.top};
        if (info.dwFlags & MONITORINFOF_PRIMARY)
          list->insert(list->begin(), rect);
        else
          list->push_back(rect);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  for (Rect& monitor : found) monitor = scale_.fromDevice(monitor);
  if (found.empty()) {
    const Size screen = screenSize();
    found.push_back({0, 0, screen.width, screen.height});
  }
  return found;
}

Text Win32System::expandEnvironment(const Text& text) const {
  const std::wstring source = widen(text);
  std::wstring buffer(source.size() + 64, L'\0');
  for (;;) {
    const DWORD needed =
        ExpandEnvironmentStringsW(source.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (needed == 0) return text;
    if (needed <= buffer.size()) return narrow(std::wstring_view(buffer.data(), needed - 1));
    buffer.resize(needed);
  }
}

void Win32System::debugOutput(const Text& text) { OutputDebugStringW(widen(text).c_str()); }

std::optional<Bytes> Win32System::resource(const Text& name) const {
  const HRSRC info = FindResourceW(nullptr, widen(name).c_str(), RT_RCDATA);
  if (info == nullptr) return std::nullopt;
  const HGLOBAL loaded = LoadResource(nullptr, info);
  const auto* data = static_cast<const std::uint8_t*>(loaded ? LockResource(loaded) : nullptr);
  if (data == nullptr) return std::nullopt;
  return Bytes(data, data + SizeofResource(nullptr, info));
}

// The word is an x87 control word: bits 0-5 mask the exceptions (invalid,
// denormal, zero divide, overflow, underflow, precision), bits 8-9 give the
// precision (0 = 24, 2 = 53, 3 = 64 bits), bits 10-11 the rounding (near,
// down, up, chop), bit 12 affine infinity. 0x133F masks everything, with
// 64-bit precision and rounding to nearest. _control87 takes the same facts
// in its own bit layout. On x64 it cannot set precision or infinity control
// (the SSE unit that double arithmetic runs on has neither), so only the
// masks and the rounding are set there.
void Win32System::setFpuControlWord(std::uint32_t word) {
  unsigned int value = 0;
  if (word & 0x01) value |= _EM_INVALID;
  if (word & 0x02) value |= _EM_DENORMAL;
  if (word & 0x04) value |= _EM_ZERODIVIDE;
  if (word & 0x08) value |= _EM_OVERFLOW;
  if (word & 0x10) value |= _EM_UNDERFLOW;
  if (word & 0x20) value |= _EM_INEXACT;
  constexpr unsigned int kPrecision[] = {_PC_24, _PC_64, _PC_53, _PC_64};  // 1 is reserved
  constexpr unsigned int kRounding[] = {_RC_NEAR, _RC_DOWN, _RC_UP, _RC_CHOP};
  value |= kPrecision[(word >> 8) & 3] | kRounding[(word >> 10) & 3];
  if (word & 0x1000) value |= _IC_AFFINE;
  unsigned int mask = _MCW_EM | _MCW_RC;
#if defined(__i386__) || defined(_M_IX86)
  mask |= _MCW_PC | _MCW_IC;
#endif
  _control87(value, mask);
}

std::optional<std::vector<Text>> Win32System::urlCacheEntries() {
  RecordBuffer buffer(4096);
  DWORD size = buffer.size();
  HANDLE found = FindFirstUrlCacheEntryW(nullptr, buffer.as<INTERNET_CACHE_ENTRY_INFOW>(), &size);
  while (found == nullptr && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
    buffer.resize(size);
    size = buffer.size();
    found = FindFirstUrlCacheEntryW(nullptr, buffer.as<INTERNET_CACHE_ENTRY_INFOW>(), &size);
  }
  if (found == nullptr) {
    if (GetLastError() == ERROR_NO_MORE_ITEMS) return std::vector<Text>{};
    return std::nullopt;
  }
  const UniqueUrlCacheFind find(found);
  std::vector<Text> urls;
  for (;;) {
    const wchar_t* url = buffer.as<INTERNET_CACHE_ENTRY_INFOW>()->lpszSourceUrlName;
    if (url != nullptr) urls.push_back(narrow(url));
    size = buffer.size();
    while (!FindNextUrlCacheEntryW(find.get(), buffer.as<INTERNET_CACHE_ENTRY_INFOW>(), &size)) {
      if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return urls;  // ERROR_NO_MORE_ITEMS
      buffer.resize(size);
      size = buffer.size();
    }
  }
}

bool Win32System::deleteUrlCacheEntry(const Text& url) {
  return DeleteUrlCacheEntryW(widen(url).c_str()) != FALSE;
}

bool Win32System::verifySignature(const Sha256Digest& digest, const Bytes& signature,
                                  const Bytes& publicKey) {
  return verifyP256Digest(digest, signature, publicKey);
}

std::optional<Text> Win32System::codeSigner(const Text& path) { return authenticodeSigner(path); }

std::optional<Text> Win32System::embeddedCodeSigner(const Text& path) {
  return embeddedAuthenticodeSigner(path);
}
// No package manager installs the launcher on Windows: it updates itself
// wherever it lies, as it always has.
bool Win32System::packageManaged() { return false; }

bool Win32System::writableByOthers(const Text& path) {
  return win32::writableByOthers(widen(path));
}

}  // namespace platform::win32
