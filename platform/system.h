// System services: files that need OS semantics, processes, the shell,
// profile (INI) files, the registry, hardware and screen facts, resources.
//
// Ordinary file reads, writes, copies and existence checks are done by the
// core with std::filesystem; only what needs OS-specific behaviour is here.
//
// Threads. The workers (the update worker, the server-info and ad-report
// workers) and the log writer call these from their own threads, and every
// back end makes them safe to call from any thread: the process and its
// folders (tempPath, executablePath, processId, localTime, sleep, exitProcess),
// appendExclusive and toAnsi (the log), profile files, the registry,
// processes and scripts (shellExecute, startScript, startProgram and the
// script texts), the desktop folder and shortcuts, the network adapters and
// drives, resources, signatures and code signers, debugOutput.
// The rest belongs to the main thread: the screen's facts (screenSize,
// workArea, monitors) and the URL cache (urlCacheEntries,
// deleteUrlCacheEntry), which on Linux ask GTK and WebKit, and
// setFpuControlWord, which sets the calling thread's own state. A worker that
// needs one of them copies the answer when it starts.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "platform/signature_check.h"
#include "platform/types.h"

namespace platform {

struct NetworkAdapter {
  Text name;
  Bytes hardwareAddress;
};

enum class DriveType { Unknown, NoRootDir, Removable, Fixed, Remote, CdRom, RamDisk };

enum class RegistryRoot { CurrentUser, LocalMachine };

enum class AppendResult { Ok, Busy, Failed };

// The script that replaces the running executable with a downloaded one.
// Arguments, in order: log path, process id, executable file name, download
// file path, executable full path, temporary folder, edition tag.
struct ScriptText {
  Text fileSuffix;  // ".bat" on Windows, ".sh" elsewhere
  Bytes content;    // encoded as the platform's scripts are
};

// How a program started through the shell shows its window.
enum class ShowMode { Hidden, Normal };

// What the cache clearing script is to do. pathStem is the script's path
// without its suffix; the platform adds the suffix of its script language.
struct CacheScriptRequest {
  Text pathStem;
  bool browserCache = false;  // the browser's disk cache and stored site data
  bool flashObjects = false;  // the Flash plug-in's stored objects in the home folder
};

// The cache clearing script, ready to be written and run through the shell.
// It deletes itself as its last step, whatever became of the steps before.
struct CacheScript {
  Text path;           // pathStem + the platform's suffix
  Bytes content;       // encoded as the platform's scripts are
  Text workingFolder;  // where it runs
  // Steps asked for but left out, each with its reason, for the log.
  std::vector<Text> omitted;
};

class System {
 public:
  virtual ~System() = default;

  // Temporary folder with its trailing separator; empty when unknown.
  virtual Text tempPath() const = 0;
  virtual Text executablePath() const = 0;
  virtual std::uint32_t processId() const = 0;
  virtual LocalTime localTime() const = 0;
  virtual void sleep(std::uint32_t milliseconds) = 0;

  // Appends to a file that one writer at a time may hold (readers are let
  // in). Busy when another writer holds it right now.
  virtual AppendResult appendExclusive(const Text& path, const Bytes& data) = 0;
  // Moves a file that has reached fullBytes to olderPath (replacing what is
  // there) under a lock that every process moving it takes, and only when
  // it is still that full under the lock: of the processes that found it
  // full at the same moment one moves it, and the others leave the moved
  // file alone. True when this call moved it.
  virtual bool moveAsideIfFull(const Text& path, const Text& olderPath,
                               std::uintmax_t fullBytes) = 0;
  // Converts text to the system's ANSI code page (UTF-8 on Linux).
  virtual Bytes toAnsi(const Text& text) const = 0;

  // Profile (INI) files, read and written in steps: a read step takes the
  // values of several keys of one section, a write step writes several
  // key=value pairs into one, in order. Each step opens the file anew
  // (another process may have changed it in between) and reads it once; a
  // write step replaces it once where the back end writes files itself.
  // Values read as the Windows profile API gives them (blanks around them
  // trimmed, one pair of enclosing quotes removed). What both back ends
  // refuse, a file too large or a line that would break, is
  // platform/shared/profile_guard.h.
  //
  // The values of keys, nullopt where the file, the section or the key is
  // missing, and for every key of a file that cannot be read.
  virtual std::vector<std::optional<Text>> readProfileValues(const Text& file, const Text& section,
                                                             const std::vector<Text>& keys) = 0;
  // false when the file cannot be written or a pair cannot be written as a
  // line; a refused step writes nothing.
  virtual bool writeProfileValues(const Text& file, const Text& section,
                                  const std::vector<std::pair<Text, Text>>& values) = 0;
  // One value: a step of one.
  Text readProfileString(const Text& file, const Text& section, const Text& key,
                         const Text& defaultValue) {
    std::optional<Text> value = readProfileValues(file, section, {key}).front();
    return value ? std::move(*value) : defaultValue;
  }
  bool writeProfileString(const Text& file, const Text& section, const Text& key,
                          const Text& value) {
    return writeProfileValues(file, section, {{key, value}});
  }

  virtual std::optional<Text> readRegistryString(RegistryRoot root, const Text& path,
                                                 const Text& name) = 0;
  virtual bool writeRegistryString(RegistryRoot root, const Text& path, const Text& name,
                                   const Text& value) = 0;
  virtual bool deleteRegistryValue(RegistryRoot root, const Text& path, const Text& name) = 0;
  virtual std::vector<Text> registrySubkeys(RegistryRoot root, const Text& path) = 0;

  // Shell execution of a program, document, folder or address with a verb
  // ("open", "runas" for elevation asked of the player, or empty for the
  // default one), its window shown as asked and
  // owned by owner (0: none). false on failure. A back end without the
  // Windows programs maps them to its own in one place: "iexplore.exe" is the
  // default browser, "notepad" the text editor, "Explorer.exe" the file
  // manager; a script of the platform's own language is run by its shell.
  virtual bool shellExecute(const Text& verb, const Text& file, const Text& parameters,
                            const Text& directory, ShowMode show = ShowMode::Normal,
                            WindowHandle owner = 0) = 0;
  // Starts a script in a hidden console, not waited for; returns its process
  // id, 0 when it could not start. Where the player may not write in the
  // working directory (the folder the script replaces files in), a back end
  // with elevation asks the player for it at that moment.
  virtual std::uint32_t startScript(const Text& scriptPath, const std::vector<Text>& arguments,
                                    const Text& workingDirectory) = 0;
  // Starts a program by its full path with a hidden window, not waited for;
  // returns its process id, 0 when it could not start.
  virtual std::uint32_t startProgram(const Text& programPath, const std::vector<Text>& arguments,
                                     const Text& workingDirectory) = 0;
  // Whether a process runs from an executable with the file name of
  // programPath, wherever it was started from (letter case ignored where
  // file names ignore it); processes that cannot be looked at (another
  // user's) do not count.
  virtual bool programRunning(const Text& programPath) = 0;
  // The ids of the processes that run the executable file at programPath
  // itself (its full path, letter case ignored where paths ignore it; one
  // replaced while it runs included), never those of another program of the
  // same file name; processes that cannot be looked at do not count.
  virtual std::vector<std::uint32_t> processesOfExecutable(const Text& programPath) = 0;
  // Whether a process with this id exists (of any program, any user).
  virtual bool processAlive(std::uint32_t processId) = 0;
  // The replacement script in this platform's script language.
  virtual ScriptText replacementScript(bool restart) const = 0;
  // The cache clearing script in this platform's script language.
  virtual CacheScript cacheScript(const CacheScriptRequest& request) const = 0;
  // Ends the process at once: no clean-up runs.
  [[noreturn]] virtual void exitProcess(int code) = 0;

  // Whether someone other than this user and the system's administrators
  // may replace the file at path or put another in its place: write rights
  // of others on the file, on its folder, or (where the platform lets that
  // replace the folder itself) on a folder above it. True also when it
  // cannot be told.
  virtual bool writableByOthers(const Text& path) = 0;
  // Makes the folder and every missing folder above it, each new one
  // writable only by this user, the administrators and the system (not
  // taking what its parent would hand down). Throws std::runtime_error.
  virtual void createPrivateFolders(const Text& path) = 0;
  // Whether this program was put in place by the system's package manager,
  // which also replaces it with newer builds: the program then neither
  // replaces itself nor writes a menu entry beside the package's own. On
  // Linux that is an executable in a folder this user cannot write (such as
  // /usr/bin); Windows programs keep themselves up to date.
  virtual bool packageManaged() = 0;

  // The user's desktop folder, without a trailing separator.
  virtual Text desktopFolder() const = 0;
  // Writes a desktop shortcut (a shell link; a launcher entry elsewhere).
  // linkPath ends in ".lnk"; a back end without shell links may change the
  // suffix. Throws std::runtime_error on failure.
  virtual void writeShortcut(const Text& linkPath, const Text& target, const Text& arguments,
                             const Text& workingDirectory, const Text& description) = 0;
  // Writes the program's entry in the desktop's applications menu, under
  // name (a file name without extension, one per program), titled title,
  // with the program's icon; it replaces the entry written before. A
  // platform whose only such entry is the desktop shortcut writes nothing.
  // Throws std::runtime_error on failure.
  virtual void writeMenuEntry(const Text& name, const Text& target, const Text& arguments,
                              const Text& workingDirectory, const Text& title) = 0;

  // nullopt when the adapters cannot be listed.
  virtual std::optional<std::vector<NetworkAdapter>> networkAdapters() = 0;
  virtual std::vector<Text> logicalDrives() = 0;  // "C:\", ...
  virtual DriveType driveType(const Text& root) = 0;
  virtual std::optional<std::uint64_t> freeBytes(const Text& root) = 0;

  virtual Size screenSize() const = 0;
  virtual Rect workArea() const = 0;
  // Every monitor's rectangle on the virtual screen, the primary monitor
  // first, in the coordinates windows are placed in. On Windows the primary
  // monitor's top-left corner is 0,0 and others may lie at negative
  // coordinates; on X they are the root window's.
  virtual std::vector<Rect> monitors() const = 0;

  virtual Text expandEnvironment(const Text& text) const = 0;
  // The HOSTS file: %SystemRoot%\System32\drivers\etc\hosts expanded on
  // Windows, /etc/hosts elsewhere.
  virtual Text hostsFilePath() const = 0;
  virtual void debugOutput(const Text& text) = 0;

  // A raw-data resource of the program; nullopt when there is none.
  virtual std::optional<Bytes> resource(const Text& name) const = 0;

  virtual void setFpuControlWord(std::uint32_t word) = 0;

  // Whether signature (64 bytes r || s: ECDSA P-256 over the data's SHA-256)
  // was made by the key (a DER SubjectPublicKeyInfo) for the data whose
  // SHA-256 is digest (platform::Sha256, computed as the data arrives).
  virtual bool verifySignature(const Sha256Digest& digest, const Bytes& signature,
                               const Bytes& publicKey) = 0;
  // The publisher named by a valid code signature of the file (revocation
  // checked); nullopt when the file is unsigned, its signature is invalid,
  // or the platform has no code signatures.
  virtual std::optional<Text> codeSigner(const Text& path) = 0;
  // The publisher that the file's code signature names, valid or not (an
  // expired certificate still names its publisher); nullopt when the file
  // carries none or the platform has no code signatures.
  virtual std::optional<Text> embeddedCodeSigner(const Text& path) = 0;

  // The browser's URL cache: every entry's address (nullopt when it cannot
  // be listed), and deletion of one. Both block until the cache answers.
  virtual std::optional<std::vector<Text>> urlCacheEntries() = 0;
  virtual bool deleteUrlCacheEntry(const Text& url) = 0;
};

}  // namespace platform
