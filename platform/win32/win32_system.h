// The Windows system services (see the list at the top of win32_system.cpp).
#pragma once

#include <functional>

#include "platform/system.h"
#include "platform/win32/dpi_scale.h"

namespace platform::win32 {

// Serves the platform's System interface with Windows calls: files and registry, programs and
// scripts, drives, screens and signature checks. Callers work through the System overrides, and
// the steps kept by setExitSteps must be in place before exitProcess ends the process. That setter
// is not an override, so the code that installs the steps needs the object as a Win32System.
// Besides those steps the object holds only the screen scale, which is taken when it is built.
class Win32System : public System {
 public:
  Win32System() = default;

  Text tempPath() const override;
  Text executablePath() const override;
  std::uint32_t processId() const override;
  LocalTime localTime() const override;
  void sleep(std::uint32_t milliseconds) override;

  AppendResult appendExclusive(const Text& path, const Bytes& data) override;
  bool moveAsideIfFull(const Text& path, const Text& olderPath, std::uintmax_t fullBytes) override;
  Bytes toAnsi(const Text& text) const override;

  // The inner optional lets a caller tell a key without a value from a key whose value is empty
  // text.
  std::vector<std::optional<Text>> readProfileValues(const Text& file, const Text& section,
                                                     const std::vector<Text>& keys) override;
  // The pairs are a vector, so they keep the caller's order and may name the same key twice.
  bool writeProfileValues(const Text& file, const Text& section,
                          const std::vector<std::pair<Text, Text>>& values) override;

  std::optional<Text> readRegistryString(RegistryRoot root, const Text& path,
                                         const Text& name) override;
  bool writeRegistryString(RegistryRoot root, const Text& path, const Text& name,
                           const Text& value) override;
  bool deleteRegistryValue(RegistryRoot root, const Text& path, const Text& name) override;
  std::vector<Text> registrySubkeys(RegistryRoot root, const Text& path) override;

  // Default arguments come from the static type at the call: a call through a System reference
  // uses the defaults declared there, so a change to these alone does not reach such callers.
  bool shellExecute(const Text& verb, const Text& file, const Text& parameters,
                    const Text& directory, ShowMode show = ShowMode::Normal,
                    WindowHandle owner = 0) override;
  // Arguments arrive as separate entries, while shellExecute takes its parameters as one text that
  // the caller has already joined.
  std::uint32_t startProgram(const Text& programPath, const std::vector<Text>& arguments,
                             const Text& workingDirectory) override;
  bool programRunning(const Text& programPath) override;
  std::vector<std::uint32_t> processesOfExecutable(const Text& programPath) override;
  bool processAlive(std::uint32_t processId) override;
  std::uint32_t startScript(const Text& scriptPath, const std::vector<Text>& arguments,
                            const Text& workingDirectory) override;
  ScriptText replacementScript(bool restart) const override;
  CacheScript cacheScript(const CacheScriptRequest& request) const override;
  // Because of noreturn, the compiler may drop whatever follows a call, and an implementation that
  // returned would be undefined behaviour.
  [[noreturn]] void exitProcess(int code) override;
  // Steps run just before exitProcess ends the process (the windows' back
  // end takes its tray icons away there); an exception in them is dropped.
  void setExitSteps(std::function<void()> steps) { exitSteps_ = std::move(steps); }

  Text desktopFolder() const override;
  void writeMenuEntry(const Text& name, const Text& target, const Text& arguments,
                      const Text& workingDirectory, const Text& title) override;
  void writeShortcut(const Text& linkPath, const Text& target, const Text& arguments,
                     const Text& workingDirectory, const Text& description) override;

  std::optional<std::vector<NetworkAdapter>> networkAdapters() override;
  std::vector<Text> logicalDrives() override;
  DriveType driveType(const Text& root) override;
  // Zero is a real answer here, a full drive, so it must not be treated like nullopt.
  std::optional<std::uint64_t> freeBytes(const Text& root) override;

  Size screenSize() const override;
  Rect workArea() const override;
  std::vector<Rect> monitors() const override;

  Text expandEnvironment(const Text& text) const override;
  Text hostsFilePath() const override;
  void debugOutput(const Text& text) override;

  std::optional<Bytes> resource(const Text& name) const override;
  bool writableByOthers(const Text& path) override;
  void createPrivateFolders(const Text& path) override;
  bool packageManaged() override;

  void setFpuControlWord(std::uint32_t word) override;

  // Takes the finished SHA-256 digest, so the caller hashes the data first.
  bool verifySignature(const Sha256Digest& digest, const Bytes& signature,
                       const Bytes& publicKey) override;
  std::optional<Text> codeSigner(const Text& path) override;
  std::optional<Text> embeddedCodeSigner(const Text& path) override;
  std::optional<std::vector<Text>> urlCacheEntries() override;
  bool deleteUrlCacheEntry(const Text& url) override;

 private:
  // Empty until setExitSteps is called, and a second call replaces the earlier steps instead of
  // adding to them. Whatever the function captures must live until exitProcess.
  std::function<void()> exitSteps_;
  DpiScale scale_ = DpiScale::ofSystem();  // screens in the launcher's units
};

}  // namespace platform::win32
