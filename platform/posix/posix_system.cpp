// Linux system services.
//
// Implemented as on Windows:
//  [x] executable path (/proc/self/exe), process id, local time, sleep
//  [x] exclusive append: an open-file-description write lock (flock where there is none), so
//      a second writer is Busy even inside this process; readers are not locked out. A link
//      at the log's name is not followed.
//  [x] profile files (IniProfileStore, same semantics as the profile API, UTF-16 and UTF-8
//      files with a byte-order mark included; each step reads the file once and a write
//      replaces it in one step; a file over 1 MB is neither read nor written)
//  [x] shell execute: programs are started directly, documents and addresses with xdg-open
//      (xdg-utils); an opener that cannot be started is said on standard error
//  [x] cache clearing script: a POSIX shell script (cache_script.h) that empties the browser's
//      cache folders, deletes the Flash plug-in's stored objects and removes itself
//  [x] hidden script start: /bin/sh in its own session, standard streams on /dev/null
//  [x] running programs by file name (the executables of /proc)
//  [x] network adapters: getifaddrs, physical ones only (network_adapters.h); free space
//  [x] environment expansion of %NAME%, resources from the embedded table
//  [x] FPU control word (x87, glibc on x86 only)
//  [x] writable by others: the file and every folder up to the root (links resolved), each
//      owned by this user or root; the file and its own folder with no group or other write
//      bit, a folder above it with none unless it is sticky
// Mapped differently:
//  [~] temporary folder: $TMPDIR, else /tmp, when no other user can write it; in a shared
//      sticky one a folder of this user's alone inside it (kestro-launcher-<uid>, 0700), else
//      <cache>/kestro-launcher (see temp_folder.h). Windows gives every user a folder of their
//      own; here the launcher's fixed file names would otherwise be open to other users.
//  [~] ANSI code page: UTF-8, so toAnsi is the identity
//  [~] registry: an INI file, <config>/kestro-launcher/registry.ini, one section per key
//      named "<root>\<path>"; HKLM lives in the user's file too. A value under the Run key
//      also writes (or removes) an XDG autostart entry in <config>/autostart.
//  [~] managed runtime: there is none here, and the resource cache service builds carried for
//      the older and the newer runtime are native programs that need none; the key that lists
//      the installed runtimes (HKLM\SOFTWARE\Microsoft\NET Framework Setup\NDP) always
//      lists v2.0.50727 and v4, the versions the two builds are made for
//  [~] replacement batch script: a POSIX shell script with the same steps
//  [~] the Windows programs the shell is asked for: "iexplore.exe" is the default browser
//      (xdg-open with the address; x-www-browser without one), "notepad" with a file and
//      "Explorer.exe" with a folder are what xdg-open picks for them (the text editor, the
//      file manager); a ".sh" script runs hidden under /bin/sh. Show modes and owners have no
//      meaning for another program's windows here and are not passed on.
//  [~] HOSTS file: /etc/hosts (the environment has no %SystemRoot%)
//  [~] shell link: a freedesktop .desktop launcher next to where the .lnk would be; the
//      desktop folder is the XDG one (user-dirs.dirs, as xdg-user-dir DESKTOP reads it)
//  [~] menu entry (none on Windows): a desktop entry in <data>/applications with the
//      program's icon in <data>/icons/hicolor/48x48/apps
//  [~] drives: one, fixed: the user's data folder ($XDG_DATA_HOME, else ~/.local/share),
//      with the free space of its file system
//  [~] debugger output: stderr, only when LAUNCHER_DEBUG_OUTPUT is set
// Lacking here:
//  [ ] screen size and work area: fixed defaults until a display back end overrides them
//  [ ] URL cache: none here (the browser back end clears its own cache)
#include "platform/posix/posix_system.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/posix/open_file.h"
#include "platform/signature_check.h"

#if defined(__GLIBC__) && (defined(__i386__) || defined(__x86_64__))
#include <fpu_control.h>
#define LAUNCHER_HAS_X87_CONTROL 1
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "base/file_bytes.h"
#include "common/paths.h"
#include "common/text.h"
#include "platform/posix/cache_script.h"
#include "platform/posix/command_line.h"
#include "platform/posix/desktop_entry.h"
#include "platform/posix/network_adapters.h"
#include "platform/posix/replacement_script.h"
#include "platform/posix/running_programs.h"
#include "platform/posix/temp_folder.h"
#include "platform/posix/user_dirs.h"
#include "platform/whole_file.h"

extern char** environ;

namespace platform::posix {

namespace {

namespace fs = std::filesystem;

constexpr const char* kConfigFolder = "kestro-launcher";
// user-dirs.dirs holds a line per folder; anything far larger is not one.
constexpr std::int64_t kUserDirsLimit = 64 * 1024;
constexpr std::string_view kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Until a display back end answers these.
constexpr Size kDefaultScreen{1920, 1080};
constexpr Rect kDefaultWorkArea{0, 0, 1920, 1040};

std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

std::string homeFolder() {
  if (auto home = environment("HOME")) return *home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
    return found->pw_dir;
  return "/";
}

// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
fs::path configHome() {
  if (auto config = environment("XDG_CONFIG_HOME"); config && config->front() == '/')
    return launcher::toPath(*config);
  return launcher::toPath(homeFolder()) / ".config";
}

// $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
fs::path dataHome() {
  if (auto data = environment("XDG_DATA_HOME"); data && data->front() == '/')
    return launcher::toPath(*data);
  return launcher::toPath(homeFolder()) / ".local" / "share";
}

// $XDG_CACHE_HOME when it is an absolute path, else ~/.cache.
fs::path cacheHome() {
  if (auto cache = environment("XDG_CACHE_HOME"); cache && cache->front() == '/')
    return launcher::toPath(*cache);
  return launcher::toPath(homeFolder()) / ".cache";
}

// The key under HKLM whose subkeys name the installed managed runtimes.
constexpr std::string_view kManagedRuntimeKey = "SOFTWARE\\Microsoft\\NET Framework Setup\\NDP";

std::string registryFile() {
  return launcher::fromPath(configHome() / kConfigFolder / "registry.ini");
}

std::string trimBackslashes(std::string_view path) {
  while (!path.empty() && path.front() == '\\') path.remove_prefix(1);
  while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  return std::string(path);
}

std::string registrySection(RegistryRoot root, const Text& path) {
  std::string section =
      root == RegistryRoot::LocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
  const std::string key = trimBackslashes(path);
  if (!key.empty()) section += "\\" + key;
  return section;
}

// The XDG autostart entry that stands for a value of the Run key.
fs::path autostartEntry(const Text& valueName) {
  std::string name = std::string(kConfigFolder) + "-";
  for (const char c : valueName) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '-' || c == '_';
    name += plain ? c : '_';
  }
  return configHome() / "autostart" / (name + ".desktop");
}

bool isRunKey(const Text& path) {
  return launcher::equalsIgnoreCase(trimBackslashes(path), kRunKey);
}

bool writeTextFile(const fs::path& path, const std::string& text) {
  return writeWholeFile(path, text) == WholeFileResult::Ok;
}

// A spawned child is waited for on a thread of its own, so that it leaves no
// zombie behind; the thread ends with the child (or with our process).
void reapLater(pid_t pid) {
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

struct SpawnOptions {
  bool searchPath = false;   // look the program up on PATH
  bool newSession = false;   // detach from our session and terminal
  bool quietOutput = false;  // stdout and stderr to /dev/null as well as stdin
  std::string directory;     // working directory; empty keeps ours
};

// Starts argv[0] with argv, without a shell. The child gets default signal
// dispositions and an empty signal mask, stdin from /dev/null. Returns its
// pid, 0 on failure.
pid_t spawn(const std::vector<std::string>& argv, const SpawnOptions& options) {
  if (argv.empty()) return 0;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (posix_spawn_file_actions_init(&actions) != 0) return 0;
  if (posix_spawnattr_init(&attributes) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return 0;
  }
  const std::unique_ptr<posix_spawn_file_actions_t, int (*)(posix_spawn_file_actions_t*)>
      actionsGuard(&actions, posix_spawn_file_actions_destroy);
  const std::unique_ptr<posix_spawnattr_t, int (*)(posix_spawnattr_t*)> attributesGuard(
      &attributes, posix_spawnattr_destroy);

  bool ok = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0) == 0;
  if (options.quietOutput) {
    ok = ok && posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0) == 0;
    ok = ok && posix_spawn_file_actions_adddup2(&actions, 1, 2) == 0;
  }
  if (!options.directory.empty()) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 29))
    ok = ok && posix_spawn_file_actions_addchdir_np(&actions, options.directory.c_str()) == 0;
#endif
  }
  sigset_t noSignals;
  sigset_t allSignals;
  sigemptyset(&noSignals);
  sigfillset(&allSignals);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
#ifdef POSIX_SPAWN_SETSID
  if (options.newSession) flags |= POSIX_SPAWN_SETSID;
#endif
  ok = ok && posix_spawnattr_setsigmask(&attributes, &noSignals) == 0 &&
       posix_spawnattr_setsigdefault(&attributes, &allSignals) == 0 &&
       posix_spawnattr_setflags(&attributes, flags) == 0;
  if (!ok) return 0;

  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int error = options.searchPath
                        ? posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ)
                        : posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environ);
  if (error != 0) return 0;
  reapLater(pid);
  return pid;
}

bool isExecutableFile(const std::string& path) {
  std::error_code error;
  return fs::is_regular_file(launcher::toPath(path), error) && ::access(path.c_str(), X_OK) == 0;
}

// Takes a non-blocking exclusive write lock on the whole file. Open file
// description locks belong to the open file, not to the process, so a second
// open inside this process conflicts as another process's would.
AppendResult lockForWriting(int fd) {
#ifdef F_OFD_SETLK
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // to the end of the file, however long it grows
  if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return AppendResult::Ok;
  if (errno == EAGAIN || errno == EACCES) return AppendResult::Busy;
  if (errno != EINVAL) return AppendResult::Failed;
    // EINVAL: a kernel without such locks; flock locks also belong to the open file.
#endif
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return AppendResult::Ok;
  return errno == EWOULDBLOCK ? AppendResult::Busy : AppendResult::Failed;
}

}  // namespace

PosixSystem::PosixSystem(std::vector<EmbeddedResource> resources)
    : resources_(std::move(resources)) {}

// Settled by the first call: start-up fixes its paths from it, and a refusal
// is said once.
Text PosixSystem::tempPath() const {
  std::call_once(tempPathOnce_, [this] {
    tempPath_ =
        userTempFolder(environment("TMPDIR").value_or("/tmp"), launcher::fromPath(cacheHome()));
  });
  return tempPath_;
}

Text PosixSystem::executablePath() const {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return {};
    if (static_cast<std::size_t>(length) < buffer.size())
      return std::string(buffer.data(), static_cast<std::size_t>(length));
    buffer.resize(buffer.size() * 2);
  }
}

std::uint32_t PosixSystem::processId() const { return static_cast<std::uint32_t>(::getpid()); }

LocalTime PosixSystem::localTime() const {
  const std::time_t now = std::time(nullptr);
  std::tm fields{};
  localtime_r(&now, &fields);
  return {fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday,
          fields.tm_hour,        fields.tm_min,     fields.tm_sec};
}

void PosixSystem::sleep(std::uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

AppendResult PosixSystem::appendExclusive(const Text& path, const Bytes& data) {
  // O_NOFOLLOW: a link planted at the log's name would send the lines elsewhere.
  const OpenFile fd(
      ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666));
  if (fd.get() < 0) return AppendResult::Failed;
  if (const AppendResult locked = lockForWriting(fd.get()); locked != AppendResult::Ok)
    return locked;
  std::size_t written = 0;
  while (written < data.size()) {
    const ssize_t n = ::write(fd.get(), data.data() + written, data.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return AppendResult::Failed;
    }
    written += static_cast<std::size_t>(n);
  }
  return AppendResult::Ok;  // closing the file releases the lock
}

Bytes PosixSystem::toAnsi(const Text& text) const { return Bytes(text.begin(), text.end()); }

std::vector<std::optional<Text>> PosixSystem::readProfileValues(const Text& file,
                                                                const Text& section,
                                                                const std::vector<Text>& keys) {
  return profiles_.readProfileValues(file, section, keys);
}

bool PosixSystem::writeProfileValues(const Text& file, const Text& section,
                                     const std::vector<std::pair<Text, Text>>& values) {
  return profiles_.writeProfileValues(file, section, values);
}

std::optional<Text> PosixSystem::readRegistryString(RegistryRoot root, const Text& path,
                                                    const Text& name) {
  return profiles_.readValue(registryFile(), registrySection(root, path), name);
}

bool PosixSystem::writeRegistryString(RegistryRoot root, const Text& path, const Text& name,
                                      const Text& value) {
  const std::string file = registryFile();
  std::error_code error;
  fs::create_directories(launcher::toPath(file).parent_path(), error);
  if (!profiles_.writeProfileString(file, registrySection(root, path), name, value)) return false;
  if (!isRunKey(path)) return true;
  const fs::path entry = autostartEntry(name);
  fs::create_directories(entry.parent_path(), error);
  const std::optional<std::string> text = desktopEntryText(splitCommandLine(value), "", name);
  return text && writeTextFile(entry, *text);
}

bool PosixSystem::deleteRegistryValue(RegistryRoot root, const Text& path, const Text& name) {
  if (!profiles_.readValue(registryFile(), registrySection(root, path), name))
    return false;  // as the registry answers for a value that is not there
  if (!profiles_.deleteProfileKey(registryFile(), registrySection(root, path), name)) return false;
  if (isRunKey(path)) {
    std::error_code error;
    fs::remove(autostartEntry(name), error);
  }
  return true;
}

// The direct subkeys: the next path element of every section below the key,
// each name once, in file order. The runtime key lists the runtimes the
// service builds are made for first (see the list above).
std::vector<Text> PosixSystem::registrySubkeys(RegistryRoot root, const Text& path) {
  const std::string prefix = registrySection(root, path) + "\\";
  std::vector<Text> subkeys;
  if (root == RegistryRoot::LocalMachine &&
      launcher::equalsIgnoreCase(trimBackslashes(path), kManagedRuntimeKey))
    subkeys = {"v2.0.50727", "v4"};
  for (const std::string& section : profiles_.sectionNames(registryFile())) {
    if (section.size() <= prefix.size() ||
        !launcher::equalsIgnoreCase(std::string_view(section).substr(0, prefix.size()), prefix))
      continue;
    const std::string rest = section.substr(prefix.size());
    const std::string child = rest.substr(0, rest.find('\\'));
    if (child.empty()) continue;
    const bool known = std::any_of(subkeys.begin(), subkeys.end(), [&](const Text& k) {
      return launcher::equalsIgnoreCase(k, child);
    });
    if (!known) subkeys.push_back(child);
  }
  return subkeys;
}

// A program is started with its parameters split as Windows splits them; the
// Windows programs the launcher names are mapped to the desktop's own (see the
// list above); anything else (documents, folders, addresses) goes to the
// desktop's opener. The verb is "open", "runas" (the HOSTS file's editor) or
// the default; there is no elevation to ask of the desktop here, so it is not
// looked at.
bool PosixSystem::shellExecute(const Text& /*verb*/, const Text& file, const Text& parameters,
                               const Text& directory, ShowMode /*show*/, WindowHandle /*owner*/) {
  if (file.empty()) return false;
  SpawnOptions options;
  options.directory = directory;
  const std::string name = launcher::asciiLower(launcher::fileNameOf(file));
  std::vector<std::string> argv;
  if (name == "iexplore.exe" || name == "iexplore") {
    options.searchPath = true;
    if (parameters.empty())
      argv = {"x-www-browser"};
    else
      argv = {"xdg-open", parameters};
  } else if (name == "notepad" || name == "notepad.exe" || name == "explorer.exe" ||
             name == "explorer") {
    if (parameters.empty()) return false;
    options.searchPath = true;
    argv = {"xdg-open", parameters};
  } else if (name.ends_with(".sh") && !isExecutableFile(file)) {
    argv = {"/bin/sh", file};
    options.newSession = true;
    options.quietOutput = true;
  } else if (isExecutableFile(file)) {
    argv = {file};
    for (std::string& arg : splitCommandLine(parameters)) argv.push_back(std::move(arg));
  } else {
    argv = {"xdg-open", file};
    options.searchPath = true;
  }
  if (spawn(argv, options) != 0) return true;
  // A desktop without its opener (xdg-utils) opens nothing: said, not silent.
  std::fprintf(stderr, "launcher: %s could not be started to open %s\n", argv[0].c_str(),
               (parameters.empty() ? file : parameters).c_str());
  return false;
}

std::uint32_t PosixSystem::startScript(const Text& scriptPath, const std::vector<Text>& arguments,
                                       const Text& workingDirectory) {
  std::vector<std::string> argv{"/bin/sh", scriptPath};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  SpawnOptions options;
  options.newSession = true;  // survives our exit and our terminal
  options.quietOutput = true;
  options.directory = workingDirectory;
  return static_cast<std::uint32_t>(spawn(argv, options));
}

std::uint32_t PosixSystem::startProgram(const Text& programPath, const std::vector<Text>& arguments,
                                        const Text& workingDirectory) {
  std::vector<std::string> argv{programPath};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  SpawnOptions options;
  options.newSession = true;
  options.quietOutput = true;
  options.directory = workingDirectory;
  return static_cast<std::uint32_t>(spawn(argv, options));
}

bool PosixSystem::programRunning(const Text& programPath) {
  return programNamedRunning(launcher::fileNameOf(programPath));
}

std::vector<std::uint32_t> PosixSystem::processesOfExecutable(const Text& programPath) {
  return platform::posix::processesOfExecutable(programPath);
}

bool PosixSystem::processAlive(std::uint32_t processId) {
  return platform::posix::processAlive(processId);
}

ScriptText PosixSystem::replacementScript(bool restart) const {
  const std::string text = posixReplacementScript(restart);
  return {".sh", Bytes(text.begin(), text.end())};
}

CacheScript PosixSystem::cacheScript(const CacheScriptRequest& request) const {
  ShellCacheScriptInput input;
  input.homeFolder = homeFolder();
  std::error_code error;
  input.homeExists = fs::is_directory(launcher::toPath(input.homeFolder), error);
  input.browserFolders = browserDataFolders();
  input.browserCache = request.browserCache;
  input.flashObjects = request.flashObjects;
  ShellCacheScript script = posixCacheScript(input);
  CacheScript out;
  out.path = request.pathStem + ".sh";
  out.content.assign(script.content.begin(), script.content.end());
  out.workingFolder = input.homeExists ? input.homeFolder : "/";
  out.omitted = std::move(script.omitted);
  return out;
}

void PosixSystem::exitProcess(int code) { ::_exit(code); }

// The desktop folder as xdg-user-dir DESKTOP gives it: XDG_DESKTOP_DIR of
// user-dirs.dirs, else ~/Desktop. A desktop set to the home folder itself
// is one switched off (that is how xdg-user-dirs disables a folder): there
// is none then.
Text PosixSystem::desktopFolder() const {
  std::string home = homeFolder();
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  // Read as the shell sources it: through a link, too (dotfile managers link it).
  std::string text;
  try {
    const Bytes dirs = launcher::readFileBytes(configHome() / "user-dirs.dirs", kUserDirsLimit);
    text.assign(dirs.begin(), dirs.end());
  } catch (const std::runtime_error&) {
    // none, or unreadable: the default folder
  }
  const std::string folder = userDirFromText(text, "DESKTOP", home == "/" ? std::string() : home)
                                 .value_or(launcher::fromPath(launcher::toPath(home) / "Desktop"));
  return folder == home ? Text() : folder;
}

// The menu entry is a desktop entry in the data folder's applications/, and
// the program's icon (its MAINICON resource, 48 x 48) goes into the icon
// theme the menus look in, under the entry's name.
void PosixSystem::writeMenuEntry(const Text& name, const Text& target, const Text& arguments,
                                 const Text& workingDirectory, const Text& title) {
  std::error_code error;
  std::string iconName;
  if (const std::optional<Bytes> icon = resource("MAINICON")) {
    const fs::path iconFile = dataHome() / "icons" / "hicolor" / "48x48" / "apps" / (name + ".png");
    fs::create_directories(iconFile.parent_path(), error);
    if (writeWholeFile(iconFile, std::string_view(reinterpret_cast<const char*>(icon->data()),
                                                  icon->size())) != WholeFileResult::Ok)
      throw std::runtime_error("cannot write the menu icon " + launcher::fromPath(iconFile));
    iconName = name;
  }
  const fs::path entry = dataHome() / "applications" / (name + ".desktop");
  fs::create_directories(entry.parent_path(), error);
  std::vector<std::string> command{target};
  for (std::string& arg : splitCommandLine(arguments)) command.push_back(std::move(arg));
  const std::optional<std::string> text =
      desktopEntryText(command, workingDirectory, title, iconName, "Game;");
  if (!text) throw std::runtime_error("a control character in the menu entry's program or folder");
  if (!writeTextFile(entry, *text))
    throw std::runtime_error("cannot write the menu entry " + launcher::fromPath(entry));
}

void PosixSystem::writeShortcut(const Text& linkPath, const Text& target, const Text& arguments,
                                const Text& workingDirectory, const Text& description) {
  std::string path = linkPath;
  if (launcher::endsWith(launcher::asciiLower(path), ".lnk")) path.resize(path.size() - 4);
  path += ".desktop";
  std::vector<std::string> command{target};
  for (std::string& arg : splitCommandLine(arguments)) command.push_back(std::move(arg));
  const fs::path file = launcher::toPath(path);
  const std::optional<std::string> text = desktopEntryText(command, workingDirectory, description);
  if (!text)
    throw std::runtime_error("a control character in the launcher file's program or folder");
  if (!writeTextFile(file, *text))
    throw std::runtime_error("cannot write the launcher file " + path);
  // Desktops start only launchers that are executable.
  std::error_code error;
  fs::permissions(file,
                  fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                      fs::perms::others_read | fs::perms::others_exec,
                  error);
  if (error) throw std::runtime_error("cannot make " + path + " executable: " + error.message());
}

std::optional<std::vector<NetworkAdapter>> PosixSystem::networkAdapters() {
  return listPhysicalAdapters();
}

// The one "drive" is the user's data folder: that is where a client folder
// would go, and its file system's free space is what the choice weighs.
std::vector<Text> PosixSystem::logicalDrives() {
  std::string root = launcher::fromPath(dataHome());
  if (root.empty() || root.back() != '/') root += '/';
  return {root};
}

// The data folder counts as a fixed drive even before anything created it,
// as a Windows drive is there before its first folder.
DriveType PosixSystem::driveType(const Text& root) {
  std::error_code error;
  if (root == "/" || root == logicalDrives().front() ||
      fs::is_directory(launcher::toPath(root), error))
    return DriveType::Fixed;
  return DriveType::NoRootDir;
}

// The space this user may fill (blocks reserved for root are left out), on
// the file system that holds the folder, or would hold it once created.
std::optional<std::uint64_t> PosixSystem::freeBytes(const Text& root) {
  fs::path folder = launcher::toPath(root);
  struct statvfs facts {};
  while (::statvfs(launcher::fromPath(folder).c_str(), &facts) != 0) {
    if (errno != ENOENT || !folder.has_relative_path()) return std::nullopt;
    folder = folder.has_filename() ? folder.parent_path() : folder.parent_path().parent_path();
  }
  return static_cast<std::uint64_t>(facts.f_bavail) * facts.f_frsize;
}

// No display is known to this class; the desktop back end answers from its
// screen instead.
Size PosixSystem::screenSize() const { return kDefaultScreen; }
Rect PosixSystem::workArea() const { return kDefaultWorkArea; }
std::vector<Rect> PosixSystem::monitors() const {
  const Size screen = screenSize();
  return {Rect{0, 0, screen.width, screen.height}};
}

// "%NAME%" becomes the variable's value; an unknown name and a lone '%' stay
// as they are, and the closing '%' of an unknown name may open the next one.
Text PosixSystem::hostsFilePath() const { return "/etc/hosts"; }

Text PosixSystem::expandEnvironment(const Text& text) const {
  std::string out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t open = text.find('%', pos);
    if (open == std::string::npos) break;
    const std::size_t close = text.find('%', open + 1);
    if (close == std::string::npos) break;
    out.append(text, pos, open - pos);
    const std::string name = text.substr(open + 1, close - open - 1);
    const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
    if (value != nullptr) {
      out += value;
      pos = close + 1;
    } else {
      out.append(text, open, close - open);
      pos = close;
    }
  }
  out.append(text, pos);
  return out;
}

void PosixSystem::debugOutput(const Text& text) {
  if (std::getenv("LAUNCHER_DEBUG_OUTPUT") == nullptr) return;
  const std::string line = "[debug] " + text + "\n";
  [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, line.data(), line.size());
}

std::optional<Bytes> PosixSystem::resource(const Text& name) const {
  for (const EmbeddedResource& item : resources_)
    if (launcher::equalsIgnoreCase(item.name, name)) return Bytes(item.data, item.data + item.size);
  return std::nullopt;
}

// The word is an x87 control word (0x133F: every exception masked, 64-bit
// precision, round to nearest). Other processors have no such word.
void PosixSystem::setFpuControlWord(std::uint32_t word) {
#ifdef LAUNCHER_HAS_X87_CONTROL
  fpu_control_t control = static_cast<fpu_control_t>(word);
  _FPU_SETCW(control);
#else
  (void)word;
#endif
}

std::optional<std::vector<Text>> PosixSystem::urlCacheEntries() { return std::nullopt; }

bool PosixSystem::deleteUrlCacheEntry(const Text& /*url*/) { return false; }

bool PosixSystem::verifySignature(const Sha256Digest& digest, const Bytes& signature,
                                  const Bytes& publicKey) {
  return verifyP256Digest(digest, signature, publicKey);
}

std::optional<Text> PosixSystem::codeSigner(const Text& path) { return authenticodeSigner(path); }

std::optional<Text> PosixSystem::embeddedCodeSigner(const Text& path) {
  return embeddedAuthenticodeSigner(path);
}

namespace {

// The file and the folders above it, each as stat sees it (links
// followed): someone else may put another file there when they own one of
// them, may write the file or its folder, or may rename entries of a folder
// above it (write rights without the sticky bit).
bool chainWritableByOthers(const fs::path& file) {
  const auto trusted = [](const struct stat& facts) {
    return facts.st_uid == ::geteuid() || facts.st_uid == 0;
  };
  const mode_t othersWrite = S_IWGRP | S_IWOTH;
  struct stat facts {};
  if (::stat(file.c_str(), &facts) != 0 || !trusted(facts) || (facts.st_mode & othersWrite) != 0)
    return true;
  bool own = true;  // the file's own folder: the sticky bit does not make it safe
  for (fs::path folder = file.parent_path();; folder = folder.parent_path()) {
    if (::stat(folder.c_str(), &facts) != 0 || !trusted(facts)) return true;
    if ((facts.st_mode & othersWrite) != 0 && (own || (facts.st_mode & S_ISVTX) == 0)) return true;
    own = false;
    if (folder.parent_path() == folder) break;
  }
  return false;
}

}  // namespace

// Both the path as given (a link in an open folder can be replaced) and the
// file it leads to.
// The package manager's programs lie in folders only the administrator
// writes; a launcher the player put somewhere of his own can replace itself.
// A read-only file system counts as such a folder too.
bool PosixSystem::packageManaged() {
  const std::string folder = launcher::fromPath(launcher::toPath(executablePath()).parent_path());
  return !folder.empty() && ::access(folder.c_str(), W_OK) != 0 &&
         (errno == EACCES || errno == EROFS || errno == EPERM);
}

bool PosixSystem::writableByOthers(const Text& path) {
  std::error_code error;
  const fs::path given = fs::absolute(launcher::toPath(path), error).lexically_normal();
  if (error) return true;
  const fs::path real = fs::canonical(given, error);
  if (error) return true;
  return chainWritableByOthers(given) || chainWritableByOthers(real);
}

}  // namespace platform::posix
