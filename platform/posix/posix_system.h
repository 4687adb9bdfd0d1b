// The Linux system services (see the list at the top of posix_system.cpp).
#pragma once

#include <mutex>
#include <vector>

#include "platform/posix/embedded_resources.h"
#include "platform/shared/ini_profile.h"
#include "platform/system.h"

namespace platform::posix {

class PosixSystem : public System {
 public:
  // resources: the program's embedded resources, usually embeddedResources().
  explicit PosixSystem(std::vector<EmbeddedResource> resources = {});

  Text tempPath() const override;
  Text executablePath() const override;
  std::uint32_t processId() const override;
  LocalTime localTime() const override;
  void sleep(std::uint32_t milliseconds) override;

  AppendResult appendExclusive(const Text& path, const Bytes& data) override;
  bool moveAsideIfFull(const Text& path, const Text& olderPath, std::uintmax_t fullBytes) override;
  Bytes toAnsi(const Text& text) const override;

  std::vector<std::optional<Text>> readProfileValues(const Text& file, const Text& section,
                                                     const std::vector<Text>& keys) override;
  bool writeProfileValues(const Text& file, const Text& section,
                          const std::vector<std::pair<Text, Text>>& values) override;

  std::optional<Text> readRegistryString(RegistryRoot root, const Text& path,
                                         const Text& name) override;
  bool writeRegistryString(RegistryRoot root, const Text& path, const Text& name,
                           const Text& value) override;
  bool deleteRegistryValue(RegistryRoot root, const Text& path, const Text& name) override;
  std::vector<Text> registrySubkeys(RegistryRoot root, const Text& path) override;

  bool shellExecute(const Text& verb, const Text& file, const Text& parameters,
                    const Text& directory, ShowMode show = ShowMode::Normal,
                    WindowHandle owner = 0) override;
  std::uint32_t startProgram(const Text& programPath, const std::vector<Text>& arguments,
                             const Text& workingDirectory) override;
  bool programRunning(const Text& programPath) override;
  std::vector<std::uint32_t> processesOfExecutable(const Text& programPath) override;
  bool processAlive(std::uint32_t processId) override;
  std::uint32_t startScript(const Text& scriptPath, const std::vector<Text>& arguments,
                            const Text& workingDirectory) override;
  ScriptText replacementScript(bool restart) const override;
  CacheScript cacheScript(const CacheScriptRequest& request) const override;
  [[noreturn]] void exitProcess(int code) override;

  Text desktopFolder() const override;
  void writeMenuEntry(const Text& name, const Text& target, const Text& arguments,
                      const Text& workingDirectory, const Text& title) override;
  void writeShortcut(const Text& linkPath, const Text& target, const Text& arguments,
                     const Text& workingDirectory, const Text& description) override;

  std::optional<std::vector<NetworkAdapter>> networkAdapters() override;
  std::vector<Text> logicalDrives() override;
  DriveType driveType(const Text& root) override;
  std::optional<std::uint64_t> freeBytes(const Text& root) override;

  Size screenSize() const override;
  Rect workArea() const override;
  // One monitor, the screen: a display back end that sees more says so.
  std::vector<Rect> monitors() const override;

  Text expandEnvironment(const Text& text) const override;
  Text hostsFilePath() const override;
  void debugOutput(const Text& text) override;

  std::optional<Bytes> resource(const Text& name) const override;
  bool writableByOthers(const Text& path) override;
  void createPrivateFolders(const Text& path) override;
  bool packageManaged() override;

  void setFpuControlWord(std::uint32_t word) override;

  bool verifySignature(const Sha256Digest& digest, const Bytes& signature,
                       const Bytes& publicKey) override;
  std::optional<Text> codeSigner(const Text& path) override;
  std::optional<Text> embeddedCodeSigner(const Text& path) override;
  std::optional<std::vector<Text>> urlCacheEntries() override;
  bool deleteUrlCacheEntry(const Text& url) override;

 protected:
  // The browser engine's folders of cached pages and stored site data, which
  // the cache script empties; none without a browser back end.
  virtual std::vector<Text> browserDataFolders() const { return {}; }

 private:
  std::vector<EmbeddedResource> resources_;
  IniProfileStore profiles_;
  mutable std::once_flag tempPathOnce_;
  mutable Text tempPath_;
};

}  // namespace platform::posix
