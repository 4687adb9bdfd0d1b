/*
 * Lays out one release as files under a folder, each at the path its address names. publishRelease
 * separates options from positional arguments, derives the target paths, reads the build and
 * composes the version answer, then signs through the callback if a key was given. Only after that
 * does it write into the folder, through a helper that makes parent folders and sets the mode.
 * folderPathOf guards the step from address to file path, so each path joined to the folder has
 * been through it.
 */
#include "release/release_folder.h"

#include <filesystem>
#include <optional>

#include "base/checksum.h"
#include "base/file_bytes.h"
#include "common/build_profile.h"
#include "common/crc_code.h"
#include "common/paths.h"
#include "platform/whole_file.h"
#include "release/release_error.h"
#include "release/version_page_answer.h"

namespace release {

namespace {

namespace fs = std::filesystem;

// Must equal the exit code signBuild returns on success; publishRelease treats every other value
// as not signed.
constexpr int kDone = 0;

// Spelled out instead of using isalnum, whose answer depends on the locale. '%', '?', '\' and ':'
// are left out, so an escaped path or one with a query is refused.
bool segmentCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '~' || c == '-';
}

// The path of the edition's version page, from its completed address.
std::string editionVersionPage() {
  // A local copy of the edition is completed, and its address is then reduced to a path by
  // folderPathOf like any other.
  launcher::Edition edition = launcher::currentEdition();
  launcher::completeProfile(edition, std::nullopt);
  return edition.profile.versionPageUrl;
}

void writePublished(const fs::path& file, std::string_view content) {
  std::error_code error;
  // Folders that already exist are not an error, so publishing again into the same folder works.
  fs::create_directories(file.parent_path(), error);
  if (error)
    throw ReleaseError("cannot make the folder " + launcher::fromPath(file.parent_path()) + ": " +
                       error.message());
  if (platform::writeWholeFile(file, content) != platform::WholeFileResult::Ok)
    throw ReleaseError("cannot write " + launcher::fromPath(file));
  // A web server serves it: readable by all.
  fs::permissions(file,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                      fs::perms::others_read,
                  error);
}

// Lets readFileBytes's exceptions through; the callers add the path and rethrow them as
// ReleaseError.
std::string readWhole(const std::string& path, std::int64_t limit) {
  const std::vector<std::uint8_t> bytes = launcher::readFileBytes(launcher::toPath(path), limit);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

std::string folderPathOf(const std::string& address, const std::string& what) {
  std::string rest;
  if (address.starts_with("http://")) {
    rest = address.substr(7);
  } else if (address.starts_with("https://")) {
    rest = address.substr(8);
  } else if (address.starts_with("/")) {
    // The made-up host gives a bare path the same shape as a full address: "/launcher/version"
    // becomes "host/launcher/version" and yields "launcher/version".
    rest = "host" + address;  // a path alone
  } else {
    throw ReleaseError(what + " is not an http or https address: " + address);
  }
  const std::size_t slash = rest.find('/');
  if (slash == std::string::npos || slash + 1 == rest.size())
    throw ReleaseError(what + " names no file (nothing after the host): " + address);
  const std::string path = rest.substr(slash + 1);
  std::size_t start = 0;
  // The comparison includes path.size() so that a trailing slash is caught: for "a/" the second
  // round starts at 2, finds an empty segment and throws. For "a" start becomes 2, past the size
  // of 1, and the loop ends.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string segment = path.substr(start, end - start);
    // A ".." would lead out of the release folder once the path is joined to it, and an empty part
    // would make the address and the file's path differ.
    if (segment.empty() || segment == "." || segment == "..")
      throw ReleaseError(what + " has an empty, \".\" or \"..\" part in its path: " + address);
    for (const char c : segment)
      if (!segmentCharacter(c))
        throw ReleaseError(what + " holds '" + std::string(1, c) +
                           "' in its path; a release folder keeps to letters, digits and \"._~-\" "
                           "so that every web server serves the file at that address: " +
                           address);
    start = end + 1;
  }
  return path;
}

int publishRelease(const std::vector<std::string>& given, std::ostream& out, std::ostream& err,
                   const SignBuild& signBuild) {
  std::vector<std::string> args;
  std::string key;
  std::string page;
  for (std::size_t i = 0; i < given.size(); ++i) {
    // Options may stand anywhere among the arguments, and the last of a repeated one wins. Without
    // a value after it, "--key" or "--page" is kept as a positional argument.
    if ((given[i] == "--key" || given[i] == "--page") && i + 1 < given.size()) {
      (given[i] == "--key" ? key : page) = given[i + 1];
      ++i;
    } else {
      args.push_back(given[i]);
    }
  }
  if (args.size() < 4 || args.size() > 7)
    throw ReleaseError(
        "publish takes the folder, the file, the version text, the address, and at most a "
        "restart mode, a reserved field and a server-info address");
  const std::string& folder = args[0];
  const std::string& file = args[1];
  const std::string& address = args[3];

  // Everything is checked before anything is written.
  const std::string buildPath = folderPathOf(address, "the address");
  // The edition's page is worked out only when --page is absent.
  const std::string pagePath = page.empty() ? folderPathOf(editionVersionPage(), "the version page")
                                            : folderPathOf(page, "--page");
  std::error_code error;
  if (!fs::is_regular_file(launcher::toPath(file), error))
    throw ReleaseError("no such file, or not a plain file: " + file);
  // The same limit readBuild applies, so a build accepted by sign is not refused here for its
  // size.
  const std::int64_t limit = launcher::EditionConstants{}.updateDownloadLimit;
  std::string build;
  try {
    build = readWhole(file, limit);
  } catch (const std::runtime_error& failure) {
    throw ReleaseError("cannot read " + file + " (the launcher takes at most " +
                       std::to_string(limit) + " bytes): " + failure.what());
  }
  if (build.empty()) throw ReleaseError(file + " is empty");
  ReleaseFields fields;
  fields.version = args[2];
  fields.checksum = launcher::checksumText(
      launcher::bufferCrc32(reinterpret_cast<const std::uint8_t*>(build.data()), build.size())
          .value);
  fields.downloadUrl = address;
  fields.restartMode = args.size() > 4 ? args[4] : "1";
  if (args.size() > 5) fields.reserved = args[5];
  if (args.size() > 6) fields.serverInfoUrl = args[6];
  const std::string answer = composeVersionAnswer(fields);
  // The answer is written last and would replace the build or its signature. With the build at
  // "files/app", a page at "files/app" or "files/app.sig" is refused.
  if (buildPath == pagePath || buildPath + ".sig" == pagePath)
    throw ReleaseError("the address " + address + " is the version page's own path");

  if (!key.empty() && signBuild(file, key, args[2], out, err) != kDone)
    throw ReleaseError("the build was not signed; nothing was published");
  // Stays empty when there is no .sig, which leads to the note below; one that exists but cannot
  // be read stops the publishing instead.
  std::optional<std::string> signature;
  const std::string signaturePath = file + ".sig";
  if (fs::is_regular_file(launcher::toPath(signaturePath), error)) {
    try {
      signature = readWhole(signaturePath, 64 * 1024);
    } catch (const std::runtime_error& failure) {
      throw ReleaseError("cannot read " + signaturePath + ": " + failure.what());
    }
  }

  const fs::path root = launcher::toPath(folder);
  // The build first, the answer last: a server that already serves the
  // folder announces the release only once its files are there.
  writePublished(root / launcher::toPath(buildPath), build);
  out << launcher::fromPath(root / launcher::toPath(buildPath)) << '\n';
  if (signature) {
    writePublished(root / launcher::toPath(buildPath + ".sig"), *signature);
    out << launcher::fromPath(root / launcher::toPath(buildPath + ".sig")) << '\n';
  } else {
    err << "note: " << signaturePath
        << " does not exist; a launcher built with a signing key refuses the download without "
           "it (publish --key, or launcher-release sign)\n";
  }
  writePublished(root / launcher::toPath(pagePath), answer + "\n");
  out << launcher::fromPath(root / launcher::toPath(pagePath)) << '\n';
  // The description is made from the composed answer, so the operator sees the fields as read
  // back, not as typed.
  err << "The launcher reads the version page's answer as:\n" << describeVersionAnswer(answer);
  return kDone;
}

}  // namespace release
