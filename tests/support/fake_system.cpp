/*
 * Answers the core's system calls from state the test sets, and records the calls that would act
 * on the outside world so that the test can read them back. Files are real ones on disk, while the
 * registry, environment, drives and processes are tables in memory. Local time is computed from
 * the virtual clock. One mutex guards the tables and records; a method that needs another public
 * method, or a callback from the test, calls it with the mutex released.
 */
#include "tests/support/fake_system.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "common/text.h"
#include "platform/signature_check.h"
#include "platform/win32/cache_script.h"
#include "tests/support/fake_pictures.h"

namespace fake {
namespace {

// preferred_separator is a wchar_t on Windows and a char elsewhere; the cast gives one type that
// can be compared with and appended to a Text.
constexpr char kSeparator = static_cast<char>(std::filesystem::path::preferred_separator);

platform::Bytes bytesOf(const platform::Text& text) { return {text.begin(), text.end()}; }

// Binary mode keeps "\r\n" and "\n" as given on every system. A failed open leaves the stream in a
// failed state and the write then does nothing, so the single check at the end covers the open
// too.
bool writeFile(const std::filesystem::path& path, const platform::Text& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  return static_cast<bool>(out);
}

}  // namespace

// The thread that constructs the object counts as the main thread, which sleep() relies on, so
// construct it on the thread that will run the core's loop.
FakeSystem::FakeSystem(const VirtualClock& clock, const std::filesystem::path& tempFolder)
    : clock_(clock), mainThread_(std::this_thread::get_id()) {
  tempFolder_ = toText(tempFolder);
  // Names are appended directly to this folder below and in desktopFolder(), so it must end with a
  // separator. The empty check comes first because back() on an empty string is undefined.
  if (tempFolder_.empty() || tempFolder_.back() != kSeparator) tempFolder_ += kSeparator;
  tempPath_ = tempFolder_;
  executablePath_ = tempFolder_ + "launcher.exe";
  // The executable exists as a real file, so code that opens, copies or renames it works on disk.
  writeFile(toPath(executablePath_), "MZ fake launcher executable\n");
  std::filesystem::create_directories(toPath(desktopFolder()));
  // A fixed start keeps dates in the tests' results the same on each run; localTime() adds the
  // virtual time to it.
  baseTime_ = {2024, 3, 15, 9, 30, 0};
  adapters_ = std::vector<platform::NetworkAdapter>{{"eth0", {0x00, 0x16, 0x3E, 0x12, 0x34, 0x56}}};
  // One fixed drive, a folder of the test's own: a client folder made on it
  // stays in the test's folder.
  const platform::Text drive = tempFolder_ + "drive-c" + kSeparator;
  std::filesystem::create_directories(toPath(drive));
  // 64 GiB free, 68,719,476,736 bytes. The ULL suffix matters: the shift would overflow a 32-bit
  // int.
  drives_ = {{drive, platform::DriveType::Fixed, 64ULL << 30}};
  const platform::Text tempNoSeparator = tempFolder_.substr(0, tempFolder_.size() - 1);
  // Names are stored in lowercase because expandEnvironment() lowercases a name before looking it
  // up; a capital letter here would make the variable impossible to find.
  environment_ = {{"systemroot", "C:\\Windows"},
                  {"windir", "C:\\Windows"},
                  {"temp", tempNoSeparator},
                  {"tmp", tempNoSeparator}};
  // An empty cache, which is not the same as nullopt: urlCacheEntries() passes the difference on
  // to the caller.
  urlCache_ = std::vector<platform::Text>{};
  // Like the program, the fake carries the background picture (its header
  // is all the fake decodes).
  resources_["dlqbg"] = pngHeader(1199, 703);
  // And the game window's title-bar faces and the window icon.
  for (const char* button : {"MENU", "TRAY", "MIN", "MAX", "RESTORE", "CLOSE"})
    for (const char* face : {"UP", "OVER", "DOWN"})
      resources_[std::string("GBTN") + button + face] = pngHeader(18, 18);
  resources_["MAINICON"] = pngHeader(48, 48);
  // And the desktop animation's picture.
  resources_["DESKTOPANI"] = gifHeader(89, 54);
}

platform::Text FakeSystem::tempPath() const {
  std::lock_guard lock(mutex_);
  return tempPath_;
}

platform::Text FakeSystem::tempFolder() const {
  std::lock_guard lock(mutex_);
  return tempFolder_;
}

// Changes only what tempPath() reports. tempFolder(), the desktop folder under it and the "temp"
// and "tmp" variables keep pointing at the test's own folder.
void FakeSystem::setTempPath(const platform::Text& path) {
  std::lock_guard lock(mutex_);
  tempPath_ = path;
}

platform::Text FakeSystem::executablePath() const {
  std::lock_guard lock(mutex_);
  return executablePath_;
}

// Changes the reported path only; no file is created there, unlike for the default path.
void FakeSystem::setExecutablePath(const platform::Text& path) {
  std::lock_guard lock(mutex_);
  executablePath_ = path;
}

std::uint32_t FakeSystem::processId() const {
  std::lock_guard lock(mutex_);
  return processId_;
}

void FakeSystem::setProcessId(std::uint32_t id) {
  std::lock_guard lock(mutex_);
  processId_ = id;
}

// Adds the virtual time passed since the base was set to the base time, then splits the sum into
// calendar fields again. The system time types serve only as calendar arithmetic, so no time zone
// or daylight saving enters. From 2024-02-28 23:59:59, 2000 ms later gives 2024-02-29 00:00:01.
platform::LocalTime FakeSystem::localTime() const {
  using namespace std::chrono;
  std::lock_guard lock(mutex_);
  const sys_days baseDay =
      year_month_day{year{baseTime_.year}, month{static_cast<unsigned>(baseTime_.month)},
                     day{static_cast<unsigned>(baseTime_.day)}};
  const sys_time<milliseconds> now = baseDay + hours{baseTime_.hour} + minutes{baseTime_.minute} +
                                     seconds{baseTime_.second} +
                                     milliseconds{clock_.elapsed() - baseElapsed_};
  // The whole days give the date and the remainder the time of day. Milliseconds are cut off, not
  // rounded: 1999 ms past the base shows as one second.
  const sys_days today = floor<days>(now);
  const year_month_day date{today};
  const hh_mm_ss<seconds> clockTime{floor<seconds>(now - today)};
  return {static_cast<int>(date.year()),
          static_cast<int>(unsigned{date.month()}),
          static_cast<int>(unsigned{date.day()}),
          static_cast<int>(clockTime.hours().count()),
          static_cast<int>(clockTime.minutes().count()),
          static_cast<int>(clockTime.seconds().count())};
}

void FakeSystem::setLocalTime(const platform::LocalTime& time) {
  std::lock_guard lock(mutex_);
  baseTime_ = time;
  // Remembers the clock's reading together with the new base, so time that passed earlier is not
  // counted. Set to 10:00:00 when the clock stands at 5000 ms, the time reads 10:00:02 at 7000 ms.
  baseElapsed_ = clock_.elapsed();
}

// Records the call and does not move the virtual clock. On the main thread it returns at once, so
// a test never waits there.
void FakeSystem::sleep(std::uint32_t milliseconds) {
  const bool mainThread = std::this_thread::get_id() == mainThread_;
  {
    std::lock_guard lock(mutex_);
    sleeps_.push_back({milliseconds, mainThread});
  }
  // Another thread really pauses, but for 1 ms however long the request, so that a loop polling
  // with sleep() gives way to other threads. The mutex is already released, so they can use this
  // object meanwhile.
  if (!mainThread) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds > 0 ? 1 : 0));
}

std::vector<SleepCall> FakeSystem::sleeps() const {
  std::lock_guard lock(mutex_);
  return sleeps_;
}

// The mutex is held through the write, so blocks appended from several threads do not mix. A
// missing file is created, but a missing folder gives Failed.
platform::AppendResult FakeSystem::appendExclusive(const platform::Text& path,
                                                   const platform::Bytes& data) {
  std::lock_guard lock(mutex_);
  ++appendCalls_;
  // Each call uses up one queued result. Anything but Ok is returned without touching the file,
  // while Ok goes on to the real append, which may still fail. With Failed and Ok queued, the
  // first call writes nothing, the second appends, and later calls simply append.
  if (!appendResults_.empty()) {
    const platform::AppendResult scripted = appendResults_.front();
    appendResults_.erase(appendResults_.begin());
    if (scripted != platform::AppendResult::Ok) return scripted;
  }
  std::ofstream out(toPath(path), std::ios::binary | std::ios::app);
  if (!out) return platform::AppendResult::Failed;
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return out ? platform::AppendResult::Ok : platform::AppendResult::Failed;
}

// The limit is inclusive: with fullBytes 1000, a file of 1000 bytes is moved and one of 999 stays.
// A missing file gives an error from file_size and so false. The mutex shared with
// appendExclusive() keeps an append from landing between the size check and the rename.
bool FakeSystem::moveAsideIfFull(const platform::Text& path, const platform::Text& olderPath,
                                 std::uintmax_t fullBytes) {
  std::lock_guard lock(mutex_);
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(toPath(path), error);
  if (error || size < fullBytes) return false;
  std::filesystem::rename(toPath(path), toPath(olderPath), error);
  return !error;
}

// Adds to the results still waiting instead of replacing them.
void FakeSystem::queueAppendResults(const std::vector<platform::AppendResult>& results) {
  std::lock_guard lock(mutex_);
  appendResults_.insert(appendResults_.end(), results.begin(), results.end());
}

int FakeSystem::appendCalls() const {
  std::lock_guard lock(mutex_);
  return appendCalls_;
}

// The converter is copied under the mutex and called after its release, so it may call back into
// this object. Without a converter the text's bytes pass through unchanged.
platform::Bytes FakeSystem::toAnsi(const platform::Text& text) const {
  std::function<platform::Bytes(const platform::Text&)> converter;
  {
    std::lock_guard lock(mutex_);
    converter = ansiConverter_;
  }
  return converter ? converter(text) : bytesOf(text);
}

void FakeSystem::setAnsiConverter(std::function<platform::Bytes(const platform::Text&)> converter) {
  std::lock_guard lock(mutex_);
  ansiConverter_ = std::move(converter);
}

// ---- profile files: the real store, on real files ----

std::vector<std::optional<platform::Text>> FakeSystem::readProfileValues(
    const platform::Text& file, const platform::Text& section,
    const std::vector<platform::Text>& keys) {
  {
    std::lock_guard lock(mutex_);
    // Counts one step per call, however many keys it asks for. The store itself is then used
    // outside the mutex.
    ++profileSteps_[file].reads;
  }
  return profiles_.readProfileValues(file, section, keys);
}

bool FakeSystem::writeProfileValues(
    const platform::Text& file, const platform::Text& section,
    const std::vector<std::pair<platform::Text, platform::Text>>& values) {
  {
    std::lock_guard lock(mutex_);
    ++profileSteps_[file].writes;
  }
  return profiles_.writeProfileValues(file, section, values);
}

// Uses find because operator[] would add an entry; a file never read or written gives default
// counts.
FakeSystem::ProfileSteps FakeSystem::profileSteps(const platform::Text& file) const {
  std::lock_guard lock(mutex_);
  const auto steps = profileSteps_.find(file);
  return steps == profileSteps_.end() ? ProfileSteps{} : steps->second;
}

// ---- registry: in memory ----

void FakeSystem::addRegistryKeyLocked(platform::RegistryRoot root, const platform::Text& path) {
  // The key and every ancestor exist.
  for (std::size_t end = path.find('\\');; end = path.find('\\', end + 1)) {
    // For "Software\Game\Run" the loop adds "Software", "Software\Game" and then the whole path:
    // at the last step end is npos, and substr up to npos takes everything. The caller must hold
    // the mutex.
    const platform::Text prefix = path.substr(0, end);
    // The lowercase path is the identity and the value keeps the spelling for listings.
    // try_emplace leaves an existing entry alone, so the first spelling stays when the key is
    // added again in other letter case.
    registryKeys_.try_emplace({root, launcher::asciiLower(prefix)}, prefix);
    if (end == platform::Text::npos) break;
  }
}

void FakeSystem::addRegistryKey(platform::RegistryRoot root, const platform::Text& path) {
  std::lock_guard lock(mutex_);
  addRegistryKeyLocked(root, path);
}

// Affects registrySubkeys() only; nullopt makes it list again.
void FakeSystem::setRegistryListingThrows(std::optional<platform::Text> error) {
  std::lock_guard lock(mutex_);
  registryListingError_ = std::move(error);
}

// Makes writes and deletions of values return false with nothing changed. Reads and listings go on
// working.
void FakeSystem::setRegistryFails(bool fails) {
  std::lock_guard lock(mutex_);
  registryFails_ = fails;
}

std::optional<platform::Text> FakeSystem::readRegistryString(platform::RegistryRoot root,
                                                             const platform::Text& path,
                                                             const platform::Text& name) {
  std::lock_guard lock(mutex_);
  // Registry paths and value names ignore case, so both are lowercased here just as when writing
  // and deleting.
  auto it = registryValues_.find({root, launcher::asciiLower(path), launcher::asciiLower(name)});
  if (it == registryValues_.end()) return std::nullopt;
  return it->second;
}

bool FakeSystem::writeRegistryString(platform::RegistryRoot root, const platform::Text& path,
                                     const platform::Text& name, const platform::Text& value) {
  std::lock_guard lock(mutex_);
  if (registryFails_) return false;
  // Creates the key and its ancestors first, so that a key known only through a value still shows
  // up in registrySubkeys().
  addRegistryKeyLocked(root, path);
  registryValues_[{root, launcher::asciiLower(path), launcher::asciiLower(name)}] = value;
  return true;
}

bool FakeSystem::deleteRegistryValue(platform::RegistryRoot root, const platform::Text& path,
                                     const platform::Text& name) {
  std::lock_guard lock(mutex_);
  if (registryFails_) return false;
  // False when there was no such value. The key itself stays, even without values.
  return registryValues_.erase({root, launcher::asciiLower(path), launcher::asciiLower(name)}) > 0;
}

std::vector<platform::Text> FakeSystem::registrySubkeys(platform::RegistryRoot root,
                                                        const platform::Text& path) {
  std::lock_guard lock(mutex_);
  if (registryListingError_) throw std::runtime_error(*registryListingError_);
  // The trailing backslash keeps a sibling such as "software\gamebox" from matching a search under
  // "software\game".
  const platform::Text prefix = launcher::asciiLower(path) + "\\";
  std::vector<platform::Text> out;
  for (const auto& [key, spelling] : registryKeys_) {
    if (key.first != root || !launcher::startsWith(key.second, prefix)) continue;
    // Only direct children are wanted: under "software", "software\game" is listed, and
    // "software\game\run" is skipped for its further backslash.
    if (key.second.find('\\', prefix.size()) != platform::Text::npos) continue;  // deeper
    // Cuts the original spelling at a length measured on the lowercase path, which holds because
    // ASCII lowercasing does not change the length.
    out.push_back(spelling.substr(prefix.size()));
  }
  return out;
}

// ---- processes and the shell ----

bool FakeSystem::shellExecute(const platform::Text& verb, const platform::Text& file,
                              const platform::Text& parameters, const platform::Text& directory,
                              platform::ShowMode show, platform::WindowHandle owner) {
  std::lock_guard lock(mutex_);
  // Recorded before the result is given, so a call set to fail can be seen by the test too.
  shellCalls_.push_back({verb, file, parameters, directory, show, owner});
  return shellExecuteResult_;
}

std::vector<ShellCall> FakeSystem::shellCalls() const {
  std::lock_guard lock(mutex_);
  return shellCalls_;
}

// Returns the calls and empties the record in one step under the mutex, so the next check sees
// only newer calls and none is lost between.
std::vector<ShellCall> FakeSystem::takeShellCalls() {
  std::lock_guard lock(mutex_);
  return std::exchange(shellCalls_, {});
}

void FakeSystem::setShellExecuteResult(bool result) {
  std::lock_guard lock(mutex_);
  shellExecuteResult_ = result;
}

std::uint32_t FakeSystem::startScript(const platform::Text& scriptPath,
                                      const std::vector<platform::Text>& arguments,
                                      const platform::Text& workingDirectory) {
  std::lock_guard lock(mutex_);
  scriptCalls_.push_back({scriptPath, arguments, workingDirectory});
  return startScriptResult_;
}

// Shares its result with startScript(). A result other than 0 also marks the program's file name
// as running, until setProgramRunning() clears it; 0 stands for a failed start and marks nothing.
std::uint32_t FakeSystem::startProgram(const platform::Text& programPath,
                                       const std::vector<platform::Text>& arguments,
                                       const platform::Text& workingDirectory) {
  std::lock_guard lock(mutex_);
  programCalls_.push_back({programPath, arguments, workingDirectory});
  if (startScriptResult_ != 0)
    runningPrograms_.insert(launcher::asciiLower(launcher::fileNameOf(programPath)));
  return startScriptResult_;
}

// Compares the lowercase file name alone, so the same name in another folder counts as the same
// program.
bool FakeSystem::programRunning(const platform::Text& programPath) {
  std::lock_guard lock(mutex_);
  return runningPrograms_.count(launcher::asciiLower(launcher::fileNameOf(programPath))) > 0;
}

// Looks the path up as it is spelled, without the lowercasing of programRunning(); the two tables
// are independent. An unknown path gives an empty list.
std::vector<std::uint32_t> FakeSystem::processesOfExecutable(const platform::Text& programPath) {
  std::lock_guard lock(mutex_);
  const auto found = executableProcesses_.find(programPath);
  return found == executableProcesses_.end() ? std::vector<std::uint32_t>{} : found->second;
}

void FakeSystem::setExecutableProcesses(const platform::Text& programPath,
                                        std::vector<std::uint32_t> ids) {
  std::lock_guard lock(mutex_);
  executableProcesses_[programPath] = std::move(ids);
}

// An id is alive when it is the fake's own, was given to setProcessAlive(), or stands in a list
// from setExecutableProcesses(). A program marked running by name adds no id here.
bool FakeSystem::processAlive(std::uint32_t processId) {
  std::lock_guard lock(mutex_);
  if (processId == processId_ || aliveProcesses_.count(processId) > 0) return true;
  for (const auto& [path, ids] : executableProcesses_)
    if (std::find(ids.begin(), ids.end(), processId) != ids.end()) return true;
  return false;
}

void FakeSystem::setProcessAlive(std::uint32_t processId) {
  std::lock_guard lock(mutex_);
  aliveProcesses_.insert(processId);
}

void FakeSystem::setProgramRunning(const platform::Text& programPath, bool running) {
  std::lock_guard lock(mutex_);
  const platform::Text name = launcher::asciiLower(launcher::fileNameOf(programPath));
  if (running) {
    runningPrograms_.insert(name);
  } else {
    runningPrograms_.erase(name);
  }
}

std::vector<ScriptCall> FakeSystem::programCalls() const {
  std::lock_guard lock(mutex_);
  return programCalls_;
}

std::vector<ScriptCall> FakeSystem::scriptCalls() const {
  std::lock_guard lock(mutex_);
  return scriptCalls_;
}

// Sets the id that both startScript() and startProgram() return; 0 makes both report failure.
void FakeSystem::setStartScriptResult(std::uint32_t processId) {
  std::lock_guard lock(mutex_);
  startScriptResult_ = processId;
}

platform::ScriptText FakeSystem::replacementScript(bool restart) const {
  const std::string_view text = restart ? "rem fake replacement script, restart\r\n"
                                        : "rem fake replacement script, no restart\r\n";
  platform::ScriptText script{".bat", {}};
  for (char c : text) script.content.push_back(static_cast<std::uint8_t>(c));
  return script;
}

platform::CacheScript FakeSystem::cacheScript(const platform::CacheScriptRequest& request) const {
  platform::win32::BatchCacheScriptInput input;
  // expandEnvironment() takes the mutex itself, so these calls stay outside the block below. The
  // constructor does not define SystemDrive, HOMEDRIVE or HOMEPATH; until a test sets them, the
  // names stay in the script input unexpanded, percent signs included.
  input.systemDrive = expandEnvironment("%SystemDrive%");
  input.homeFolder = expandEnvironment("%HOMEDRIVE%%HOMEPATH%");
  {
    std::lock_guard lock(mutex_);
    input.homeExists = homeExists_;
  }
  input.scriptPath = request.pathStem + ".bat";
  input.browserCache = request.browserCache;
  input.flashObjects = request.flashObjects;
  // The script comes from the Windows builder itself, so tests see its actual text on any system.
  // The converter passed in returns each text unchanged and never refuses one.
  platform::win32::BatchCacheScript script = platform::win32::win32CacheScript(
      input, [](std::string_view text) { return std::optional<std::string>(text); });
  platform::CacheScript out;
  out.path = input.scriptPath;
  out.content.assign(script.content.begin(), script.content.end());
  out.workingFolder = input.systemDrive;
  out.omitted = std::move(script.omitted);
  return out;
}

// Never returns. The code is stored first, so the hook can already read it through exitCode(), and
// the hook runs without the mutex so that it may use this object. The exception then unwinds the
// core in place of ending the test process.
void FakeSystem::exitProcess(int code) {
  std::function<void()> onExit;
  {
    std::lock_guard lock(mutex_);
    exitCode_ = code;
    onExit = onExit_;
  }
  if (onExit) onExit();
  throw ProcessExit{code};
}

void FakeSystem::setOnExit(std::function<void()> onExit) {
  std::lock_guard lock(mutex_);
  onExit_ = std::move(onExit);
}

std::optional<int> FakeSystem::exitCode() const {
  std::lock_guard lock(mutex_);
  return exitCode_;
}

// ---- desktop shortcuts ----

platform::Text FakeSystem::desktopFolder() const { return tempFolder() + "Desktop"; }

void FakeSystem::writeShortcut(const platform::Text& linkPath, const platform::Text& target,
                               const platform::Text& arguments,
                               const platform::Text& workingDirectory,
                               const platform::Text& description) {
  std::lock_guard lock(mutex_);
  // The attempt is recorded before either failure can throw, so a test can check what was asked
  // for even when the shortcut was not made.
  shortcuts_.push_back({linkPath, target, arguments, workingDirectory, description});
  if (shortcutFails_) throw std::runtime_error("fake: the shortcut could not be written");
  // Leaves a real file at the link's path, so checks for its existence work. Its folder must exist
  // already; the constructor makes the desktop one.
  if (!writeFile(toPath(linkPath), "[fake shortcut]\ntarget=" + target + "\n"))
    throw std::runtime_error("fake: cannot write " + linkPath);
}

// Only recorded: no file is written, and setShortcutFails() has no effect on it.
void FakeSystem::writeMenuEntry(const platform::Text& name, const platform::Text& target,
                                const platform::Text& arguments,
                                const platform::Text& workingDirectory,
                                const platform::Text& title) {
  std::lock_guard lock(mutex_);
  menuEntries_.push_back({name, target, arguments, workingDirectory, title});
}

std::vector<ShortcutCall> FakeSystem::menuEntries() const {
  std::lock_guard lock(mutex_);
  return menuEntries_;
}

std::vector<ShortcutCall> FakeSystem::shortcuts() const {
  std::lock_guard lock(mutex_);
  return shortcuts_;
}

void FakeSystem::setShortcutFails(bool fails) {
  std::lock_guard lock(mutex_);
  shortcutFails_ = fails;
}

// ---- hardware and screen ----

std::optional<std::vector<platform::NetworkAdapter>> FakeSystem::networkAdapters() {
  std::lock_guard lock(mutex_);
  return adapters_;
}

// nullopt and an empty list reach the core as different answers.
void FakeSystem::setNetworkAdapters(std::optional<std::vector<platform::NetworkAdapter>> adapters) {
  std::lock_guard lock(mutex_);
  adapters_ = std::move(adapters);
}

std::vector<platform::Text> FakeSystem::logicalDrives() {
  std::lock_guard lock(mutex_);
  std::vector<platform::Text> roots;
  for (const FakeDrive& drive : drives_) roots.push_back(drive.root);
  return roots;
}

// The whole root is compared without regard to case, so it must have the same trailing separator
// as the drive's entry. An unknown root gives NoRootDir here and nullopt from freeBytes().
platform::DriveType FakeSystem::driveType(const platform::Text& root) {
  std::lock_guard lock(mutex_);
  for (const FakeDrive& drive : drives_)
    if (launcher::equalsIgnoreCase(drive.root, root)) return drive.type;
  return platform::DriveType::NoRootDir;
}

std::optional<std::uint64_t> FakeSystem::freeBytes(const platform::Text& root) {
  std::lock_guard lock(mutex_);
  for (const FakeDrive& drive : drives_)
    if (launcher::equalsIgnoreCase(drive.root, root)) return drive.freeBytes;
  return std::nullopt;
}

// Replaces the default drive and creates no folders for the new roots.
void FakeSystem::setDrives(std::vector<FakeDrive> drives) {
  std::lock_guard lock(mutex_);
  drives_ = std::move(drives);
}

platform::Size FakeSystem::screenSize() const {
  std::lock_guard lock(mutex_);
  return screenSize_;
}

platform::Rect FakeSystem::workArea() const {
  std::lock_guard lock(mutex_);
  return workArea_;
}

// With no monitors set, there is one at the origin that follows the current screen size. Setting
// an empty list returns to this.
std::vector<platform::Rect> FakeSystem::monitors() const {
  std::lock_guard lock(mutex_);
  if (!monitors_.empty()) return monitors_;
  return {platform::Rect{0, 0, screenSize_.width, screenSize_.height}};
}

bool FakeSystem::writableByOthers(const platform::Text& path) {
  std::lock_guard lock(mutex_);
  return writableByOthers_.contains(path);
}

// Missing parents are made too, and a folder that already exists is no error. Only a success is
// recorded; the fake sets no permissions, so a test checks the record to see that privacy was
// asked for.
void FakeSystem::createPrivateFolders(const platform::Text& path) {
  std::error_code error;
  std::filesystem::create_directories(toPath(path), error);
  if (error) throw std::runtime_error("cannot make " + path + ": " + error.message());
  std::lock_guard lock(mutex_);
  privateFolders_.push_back(path);
}

std::vector<platform::Text> FakeSystem::privateFolders() const {
  std::lock_guard lock(mutex_);
  return privateFolders_;
}

bool FakeSystem::packageManaged() {
  std::lock_guard lock(mutex_);
  return packageManaged_;
}

void FakeSystem::setPackageManaged(bool managed) {
  std::lock_guard lock(mutex_);
  packageManaged_ = managed;
}

// Marks this exact path only; folders above or below it are not affected, and no permissions on
// disk change.
void FakeSystem::setWritableByOthers(const platform::Text& path, bool writable) {
  std::lock_guard lock(mutex_);
  if (writable)
    writableByOthers_.insert(path);
  else
    writableByOthers_.erase(path);
}

// Leaves the work area as it was; a test that needs both to agree sets both.
void FakeSystem::setScreenSize(platform::Size size) {
  std::lock_guard lock(mutex_);
  screenSize_ = size;
}

void FakeSystem::setWorkArea(platform::Rect area) {
  std::lock_guard lock(mutex_);
  workArea_ = area;
}

void FakeSystem::setMonitors(std::vector<platform::Rect> monitors) {
  std::lock_guard lock(mutex_);
  monitors_ = std::move(monitors);
}

// ---- environment, debugger, resources, FPU, URL cache ----

platform::Text FakeSystem::expandEnvironment(const platform::Text& text) const {
  std::lock_guard lock(mutex_);
  platform::Text out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t open = text.find('%', at);
    // When there is no opening '%', the search for a closing one is skipped: npos + 1 wraps to 0
    // and would search from the start again.
    const std::size_t close = open == platform::Text::npos ? open : text.find('%', open + 1);
    if (close == platform::Text::npos) break;
    auto it = environment_.find(launcher::asciiLower(text.substr(open + 1, close - open - 1)));
    if (it == environment_.end()) {
      // Not a variable: keep the first '%' and look again from the second.
      out += text.substr(at, close - at);
      // Continuing at the second '%' lets it open the next name. In "50% of %SystemRoot%" the text
      // " of " is no variable, so "50% of " is kept and the search resumes at the second '%',
      // which gives "50% of C:\Windows".
      at = close;
      continue;
    }
    out += text.substr(at, open - at) + it->second;
    // Goes on after the closing '%'. The value went straight to the output, so percent signs
    // inside it are not expanded again.
    at = close + 1;
  }
  // Adds what follows the last complete pair, a lone '%' included. at is at most the text's size,
  // for which substr gives an empty string.
  return out + text.substr(at);
}

void FakeSystem::setEnvironment(const platform::Text& name, const platform::Text& value) {
  std::lock_guard lock(mutex_);
  environment_[launcher::asciiLower(name)] = value;
}

void FakeSystem::debugOutput(const platform::Text& text) {
  std::lock_guard lock(mutex_);
  debugOutputs_.push_back(text);
}

std::vector<platform::Text> FakeSystem::debugOutputs() const {
  std::lock_guard lock(mutex_);
  return debugOutputs_;
}

std::optional<platform::Bytes> FakeSystem::resource(const platform::Text& name) const {
  std::lock_guard lock(mutex_);
  auto it = resources_.find(name);
  if (it == resources_.end()) return std::nullopt;
  return it->second;
}

void FakeSystem::setResource(const platform::Text& name, platform::Bytes data) {
  std::lock_guard lock(mutex_);
  resources_[name] = std::move(data);
}

void FakeSystem::removeResource(const platform::Text& name) {
  std::lock_guard lock(mutex_);
  resources_.erase(name);
}

// Only recorded; the processor's own control word is not touched.
void FakeSystem::setFpuControlWord(std::uint32_t word) {
  std::lock_guard lock(mutex_);
  fpuControlWords_.push_back(word);
}

std::vector<std::uint32_t> FakeSystem::fpuControlWords() const {
  std::lock_guard lock(mutex_);
  return fpuControlWords_;
}

// Three outcomes can be set up: an exception, nullopt, or a list that may be empty. The error is
// checked first and so hides the entries.
std::optional<std::vector<platform::Text>> FakeSystem::urlCacheEntries() {
  std::lock_guard lock(mutex_);
  if (urlCacheError_) throw std::runtime_error(*urlCacheError_);
  return urlCache_;
}

void FakeSystem::setUrlCacheError(std::optional<platform::Text> message) {
  std::lock_guard lock(mutex_);
  urlCacheError_ = std::move(message);
}

void FakeSystem::setHomeExists(bool exists) {
  std::lock_guard lock(mutex_);
  homeExists_ = exists;
}

// Follows the SystemRoot variable, so a test can point it into its own folder with
// setEnvironment(). By default it gives a path under C:\Windows on any system.
platform::Text FakeSystem::hostsFilePath() const {
  return expandEnvironment("%SystemRoot%\\System32\\drivers\\etc\\hosts");
}

// The request is recorded even when there is no cache or no such entry, both of which return
// false. Duplicates of the address are removed together.
bool FakeSystem::deleteUrlCacheEntry(const platform::Text& url) {
  std::lock_guard lock(mutex_);
  deletedUrlCacheEntries_.push_back(url);
  if (!urlCache_) return false;
  return std::erase(*urlCache_, url) > 0;
}

void FakeSystem::setUrlCache(std::optional<std::vector<platform::Text>> entries) {
  std::lock_guard lock(mutex_);
  urlCache_ = std::move(entries);
}

std::vector<platform::Text> FakeSystem::deletedUrlCacheEntries() const {
  std::lock_guard lock(mutex_);
  return deletedUrlCacheEntries_;
}

// A real P-256 check, not a scripted answer, so tests must supply a signature that matches the
// key. No mutex is needed, as no member is used.
bool FakeSystem::verifySignature(const platform::Sha256Digest& digest,
                                 const platform::Bytes& signature,
                                 const platform::Bytes& publicKey) {
  return platform::verifyP256Digest(digest, signature, publicKey);
}

// A signer set for "setup.exe" also answers for "setup.exe.part". rfind from position 0 can only
// match at the start, so a name further inside the path does not count. When several entries
// match, the first one reached wins.
std::optional<platform::Text> FakeSystem::codeSigner(const platform::Text& path) {
  std::lock_guard lock(mutex_);
  // Files are named by the path the core passes; a download is checked under
  // its temporary name, so match on the file name's start as well.
  for (const auto& [file, signer] : codeSigners_)
    if (path == file || path.rfind(file, 0) == 0) return signer;
  return std::nullopt;
}

// An embedded signer needs the exact path and goes before the general one. The inner block
// releases the mutex before codeSigner() takes it again.
std::optional<platform::Text> FakeSystem::embeddedCodeSigner(const platform::Text& path) {
  {
    std::lock_guard lock(mutex_);
    const auto found = embeddedCodeSigners_.find(path);
    if (found != embeddedCodeSigners_.end()) return found->second;
  }
  return codeSigner(path);
}

void FakeSystem::setEmbeddedCodeSigner(const platform::Text& path, platform::Text signer) {
  std::lock_guard lock(mutex_);
  // Drops the general entry for this path, so that only embeddedCodeSigner() reports the signer
  // and a test can tell which of the two the core asked.
  codeSigners_.erase(path);
  embeddedCodeSigners_[path] = std::move(signer);
}

// nullopt removes the entry. An embedded signer set for the same path stays and still comes first
// in embeddedCodeSigner().
void FakeSystem::setCodeSigner(const platform::Text& path, std::optional<platform::Text> signer) {
  std::lock_guard lock(mutex_);
  if (signer)
    codeSigners_[path] = *signer;
  else
    codeSigners_.erase(path);
}

}  // namespace fake
