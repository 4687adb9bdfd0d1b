// The fake system services. Files are real and live in the per-test folder
// (tempPath()); everything else is configurable and every call that acts on
// the world (shell, scripts, shortcuts, exit) is recorded. Safe to call from
// any thread: the log writer and the workers use it off the main thread.
//
// exitProcess() records the code and throws fake::ProcessExit, which is not
// a std::exception, so the application's exception handler does not catch
// it: a scenario test that expects the process to end catches ProcessExit.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

#include "common/paths.h"
#include "platform/shared/ini_profile.h"
#include "platform/system.h"
#include "tests/support/fake_clock.h"

namespace fake {

// Thrown by FakeSystem::exitProcess.
struct ProcessExit {
  int code = 0;
};

// UTF-8 text to a path and back (std::filesystem's narrow strings are not
// UTF-8 on Windows).
using launcher::toPath;
inline platform::Text toText(const std::filesystem::path& path) { return launcher::fromPath(path); }

struct ShellCall {
  platform::Text verb;
  platform::Text file;
  platform::Text parameters;
  platform::Text directory;
  platform::ShowMode show = platform::ShowMode::Normal;
  platform::WindowHandle owner = 0;
};

struct ScriptCall {
  platform::Text scriptPath;
  std::vector<platform::Text> arguments;
  platform::Text workingDirectory;
};

struct ShortcutCall {
  platform::Text linkPath;
  platform::Text target;
  platform::Text arguments;
  platform::Text workingDirectory;
  platform::Text description;
};

struct SleepCall {
  std::uint32_t milliseconds = 0;
  bool mainThread = true;
};

struct FakeDrive {
  platform::Text root;  // "C:\"
  platform::DriveType type = platform::DriveType::Fixed;
  std::optional<std::uint64_t> freeBytes;
};

class FakeSystem : public platform::System {
 public:
  // tempFolder: an existing folder the fake owns for the test.
  FakeSystem(const VirtualClock& clock, const std::filesystem::path& tempFolder);

  // platform::System
  platform::Text tempPath() const override;
  platform::Text executablePath() const override;
  std::uint32_t processId() const override;
  platform::LocalTime localTime() const override;
  // Recorded. On the main thread it returns at once (time is virtual); on
  // another thread it yields for a real millisecond so that polling loops
  // do not spin.
  void sleep(std::uint32_t milliseconds) override;
  platform::AppendResult appendExclusive(const platform::Text& path,
                                         const platform::Bytes& data) override;
  bool moveAsideIfFull(const platform::Text& path, const platform::Text& olderPath,
                       std::uintmax_t fullBytes) override;
  platform::Bytes toAnsi(const platform::Text& text) const override;
  // The real store, on real files; each step is counted.
  std::vector<std::optional<platform::Text>> readProfileValues(
      const platform::Text& file, const platform::Text& section,
      const std::vector<platform::Text>& keys) override;
  bool writeProfileValues(
      const platform::Text& file, const platform::Text& section,
      const std::vector<std::pair<platform::Text, platform::Text>>& values) override;
  std::optional<platform::Text> readRegistryString(platform::RegistryRoot root,
                                                   const platform::Text& path,
                                                   const platform::Text& name) override;
  bool writeRegistryString(platform::RegistryRoot root, const platform::Text& path,
                           const platform::Text& name, const platform::Text& value) override;
  bool deleteRegistryValue(platform::RegistryRoot root, const platform::Text& path,
                           const platform::Text& name) override;
  std::vector<platform::Text> registrySubkeys(platform::RegistryRoot root,
                                              const platform::Text& path) override;
  bool shellExecute(const platform::Text& verb, const platform::Text& file,
                    const platform::Text& parameters, const platform::Text& directory,
                    platform::ShowMode show = platform::ShowMode::Normal,
                    platform::WindowHandle owner = 0) override;
  // Recorded in programCalls(); a program started runs until the test ends
  // it (setProgramRunning).
  std::uint32_t startProgram(const platform::Text& programPath,
                             const std::vector<platform::Text>& arguments,
                             const platform::Text& workingDirectory) override;
  // By file name, letter case ignored.
  bool programRunning(const platform::Text& programPath) override;
  // As set by setExecutableProcesses; none otherwise.
  std::vector<std::uint32_t> processesOfExecutable(const platform::Text& programPath) override;
  void setExecutableProcesses(const platform::Text& programPath, std::vector<std::uint32_t> ids);
  // This process and the ids set by setExecutableProcesses or setProcessAlive.
  bool processAlive(std::uint32_t processId) override;
  void setProcessAlive(std::uint32_t processId);
  std::uint32_t startScript(const platform::Text& scriptPath,
                            const std::vector<platform::Text>& arguments,
                            const platform::Text& workingDirectory) override;
  // ".bat" and a recognisable one-line text (the real scripts are tested on
  // their own).
  platform::ScriptText replacementScript(bool restart) const override;
  // The Windows batch script, built from %SystemDrive% and
  // %HOMEDRIVE%%HOMEPATH% of the fake environment; the home folder exists
  // unless told otherwise, and every text converts to the code page.
  platform::CacheScript cacheScript(const platform::CacheScriptRequest& request) const override;
  [[noreturn]] void exitProcess(int code) override;
  platform::Text desktopFolder() const override;
  // Recorded; writes a small text file at linkPath unless told to fail.
  void writeShortcut(const platform::Text& linkPath, const platform::Text& target,
                     const platform::Text& arguments, const platform::Text& workingDirectory,
                     const platform::Text& description) override;
  void writeMenuEntry(const platform::Text& name, const platform::Text& target,
                      const platform::Text& arguments, const platform::Text& workingDirectory,
                      const platform::Text& title) override;
  std::optional<std::vector<platform::NetworkAdapter>> networkAdapters() override;
  std::vector<platform::Text> logicalDrives() override;
  platform::DriveType driveType(const platform::Text& root) override;
  std::optional<std::uint64_t> freeBytes(const platform::Text& root) override;
  platform::Size screenSize() const override;
  platform::Rect workArea() const override;
  // The monitors set, or else one: the screen.
  std::vector<platform::Rect> monitors() const override;
  // Replaces %NAME% (name without ASCII case) from the fake environment;
  // unknown names stay as they are.
  platform::Text expandEnvironment(const platform::Text& text) const override;
  // %SystemRoot%\System32\drivers\etc\hosts expanded.
  platform::Text hostsFilePath() const override;
  void debugOutput(const platform::Text& text) override;
  std::optional<platform::Bytes> resource(const platform::Text& name) const override;
  void createPrivateFolders(const platform::Text& path) override;
  // The folders createPrivateFolders made, in order.
  std::vector<platform::Text> privateFolders() const;
  // True for a path the test named (setWritableByOthers), false otherwise.
  bool writableByOthers(const platform::Text& path) override;
  // False unless the test said otherwise (setPackageManaged).
  bool packageManaged() override;
  void setFpuControlWord(std::uint32_t word) override;
  // The real check of this system's cryptography.
  bool verifySignature(const platform::Sha256Digest& digest, const platform::Bytes& signature,
                       const platform::Bytes& publicKey) override;
  // Signers set by the test (setCodeSigner), none by default.
  std::optional<platform::Text> codeSigner(const platform::Text& path) override;
  // As set by setEmbeddedCodeSigner, else the valid signer.
  std::optional<platform::Text> embeddedCodeSigner(const platform::Text& path) override;
  // A signature that names signer but no longer verifies (codeSigner gives
  // nullopt for the file).
  void setEmbeddedCodeSigner(const platform::Text& path, platform::Text signer);
  std::optional<std::vector<platform::Text>> urlCacheEntries() override;
  bool deleteUrlCacheEntry(const platform::Text& url) override;

  // ---- Test side ----

  // The per-test folder with its trailing separator (whatever tempPath()
  // was set to).
  platform::Text tempFolder() const;
  // "" makes tempPath() report failure.
  void setTempPath(const platform::Text& path);
  // Default: "<temp folder>launcher.exe", a small file the fake writes.
  void setExecutablePath(const platform::Text& path);
  void setProcessId(std::uint32_t id);
  // localTime() reads this now and moves on with virtual time.
  void setLocalTime(const platform::LocalTime& time);
  std::vector<SleepCall> sleeps() const;

  // The next appendExclusive calls answer these (in order) without
  // writing; Ok entries write as usual.
  void queueAppendResults(const std::vector<platform::AppendResult>& results);
  int appendCalls() const;
  // The read and write steps on one profile file so far.
  struct ProfileSteps {
    int reads = 0;
    int writes = 0;
    bool operator==(const ProfileSteps&) const = default;
  };
  ProfileSteps profileSteps(const platform::Text& file) const;
  // Default: each byte as it is (UTF-8).
  void setAnsiConverter(std::function<platform::Bytes(const platform::Text&)> converter);

  // Registry: the same store the interface reads and writes; keys without
  // values can be added (listed by registrySubkeys). Failing makes every
  // registry write and delete return false.
  void addRegistryKey(platform::RegistryRoot root, const platform::Text& path);
  void setRegistryFails(bool fails);
  // The next listings of registry keys throw this error (a system call that
  // fails in a way the caller did not foresee).
  void setRegistryListingThrows(std::optional<platform::Text> error);

  std::vector<ShellCall> shellCalls() const;
  // The calls so far, which are then forgotten: a test sets aside what
  // start-up did by itself and reads what it caused.
  std::vector<ShellCall> takeShellCalls();
  void setShellExecuteResult(bool result);
  std::vector<ScriptCall> scriptCalls() const;
  std::vector<ScriptCall> programCalls() const;
  void setStartScriptResult(std::uint32_t processId);  // 0: the script did not start
  std::optional<int> exitCode() const;                 // of the last exitProcess
  // Runs inside exitProcess, at the moment the process would end.
  void setOnExit(std::function<void()> onExit);
  std::vector<ShortcutCall> shortcuts() const;
  void setShortcutFails(bool fails);
  // The menu entries written, each as a shortcut whose link path is the
  // entry's name and whose description is its title.
  std::vector<ShortcutCall> menuEntries() const;

  void setNetworkAdapters(std::optional<std::vector<platform::NetworkAdapter>> adapters);
  // Default: one fixed drive with 64 GB free, a folder in the per-test folder.
  void setDrives(std::vector<FakeDrive> drives);
  void setScreenSize(platform::Size size);
  void setWorkArea(platform::Rect area);
  void setMonitors(std::vector<platform::Rect> monitors);
  void setEnvironment(const platform::Text& name, const platform::Text& value);
  void setProgramRunning(const platform::Text& programPath, bool running);
  std::vector<platform::Text> debugOutputs() const;
  void setResource(const platform::Text& name, platform::Bytes data);
  void setWritableByOthers(const platform::Text& path, bool writable);
  void setPackageManaged(bool managed);
  void removeResource(const platform::Text& name);
  std::vector<std::uint32_t> fpuControlWords() const;
  // nullopt: the cache cannot be listed.
  void setUrlCache(std::optional<std::vector<platform::Text>> entries);
  // The next listings of the URL cache throw this error.
  void setUrlCacheError(std::optional<platform::Text> message);
  void setHomeExists(bool exists);
  // The publisher a file's code signature names; nullopt for unsigned.
  void setCodeSigner(const platform::Text& path, std::optional<platform::Text> signer);
  std::vector<platform::Text> deletedUrlCacheEntries() const;

 private:
  using RegistryKey = std::pair<platform::RegistryRoot, platform::Text>;  // lower-case path
  void addRegistryKeyLocked(platform::RegistryRoot root, const platform::Text& path);

  const VirtualClock& clock_;
  const std::thread::id mainThread_;
  platform::IniProfileStore profiles_;

  mutable std::mutex mutex_;
  platform::Text tempFolder_;
  platform::Text tempPath_;
  platform::Text executablePath_;
  std::uint32_t processId_ = 4711;
  platform::LocalTime baseTime_;
  std::uint64_t baseElapsed_ = 0;
  std::vector<SleepCall> sleeps_;
  std::vector<platform::AppendResult> appendResults_;  // front first
  int appendCalls_ = 0;
  std::map<platform::Text, ProfileSteps> profileSteps_;
  std::function<platform::Bytes(const platform::Text&)> ansiConverter_;
  std::map<RegistryKey, platform::Text> registryKeys_;  // original spelling
  std::map<std::tuple<platform::RegistryRoot, platform::Text, platform::Text>, platform::Text>
      registryValues_;  // (root, lower path, lower name) -> value
  bool registryFails_ = false;
  std::vector<ShellCall> shellCalls_;
  bool shellExecuteResult_ = true;
  std::vector<ScriptCall> scriptCalls_;
  std::vector<ScriptCall> programCalls_;
  std::set<platform::Text> runningPrograms_;  // lower-case file names
  std::map<platform::Text, std::vector<std::uint32_t>> executableProcesses_;
  std::set<std::uint32_t> aliveProcesses_;
  std::uint32_t startScriptResult_ = 9999;
  std::function<void()> onExit_;
  std::optional<int> exitCode_;
  std::vector<ShortcutCall> shortcuts_;
  std::vector<ShortcutCall> menuEntries_;
  bool shortcutFails_ = false;
  std::optional<std::vector<platform::NetworkAdapter>> adapters_;
  std::vector<FakeDrive> drives_;
  platform::Size screenSize_{1920, 1080};
  platform::Rect workArea_{0, 0, 1920, 1040};
  std::vector<platform::Rect> monitors_;
  std::map<platform::Text, platform::Text> environment_;  // lower-case name
  std::vector<platform::Text> debugOutputs_;
  std::optional<platform::Text> registryListingError_;
  std::map<platform::Text, platform::Bytes> resources_;
  std::set<platform::Text> writableByOthers_;
  std::vector<platform::Text> privateFolders_;
  bool packageManaged_ = false;
  std::map<platform::Text, platform::Text> codeSigners_;
  std::map<platform::Text, platform::Text> embeddedCodeSigners_;
  std::vector<std::uint32_t> fpuControlWords_;
  std::optional<std::vector<platform::Text>> urlCache_;
  std::optional<platform::Text> urlCacheError_;
  bool homeExists_ = true;
  std::vector<platform::Text> deletedUrlCacheEntries_;
};

}  // namespace fake
