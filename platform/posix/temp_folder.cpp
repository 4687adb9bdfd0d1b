/*
 * Picks the folder by trying candidates in turn and stopping at the first acceptable one.
 * userTempFolder judges the shared folder by its stat facts, then hands private candidates to
 * claimFolder, which both creates and checks them. A refusal travels as text: empty means
 * accepted, otherwise it is the reason. The first reason is held back until the final destination
 * is known, so one message covers the whole decision.
 */
#include "platform/posix/temp_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace platform::posix {

namespace {

std::string withSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

// Stops at one character so that the root stays "/"; "/tmp//" becomes "/tmp".
std::string withoutSlash(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// The mask drops the file type bits: 041777 gives "1777".
std::string modeText(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

bool trustedOwner(const struct stat& facts) {
  return facts.st_uid == ::geteuid() || facts.st_uid == 0;
}

void say(const std::string& text) {
  const std::string line = "launcher: " + text + "\n";
  [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, line.data(), line.size());
}

// Makes the folder if it is missing and checks that it belongs to this user
// alone: a real folder (a link at its name is not followed), owned by this
// user, none of the forbidden mode bits set. Returns why not; empty when it
// does.
std::string claimFolder(const std::string& folder, mode_t forbidden) {
  // Creating first, rather than looking first, leaves no gap between the check and the creation.
  // An existing folder goes on to the checks below with its mode unchanged. The path must carry no
  // trailing slash, or lstat would follow a link at that name.
  if (::mkdir(folder.c_str(), 0700) == 0) {
    // The umask may have taken more than group and other rights.
    if (::chmod(folder.c_str(), 0700) != 0) return std::strerror(errno);
  } else if (errno != EEXIST) {
    return std::strerror(errno);
  }
  struct stat facts {};
  if (::lstat(folder.c_str(), &facts) != 0) return std::strerror(errno);
  if (S_ISLNK(facts.st_mode)) return "it is a symbolic link";
  if (!S_ISDIR(facts.st_mode)) return "it is not a folder";
  if (facts.st_uid != ::geteuid()) return "it belongs to user " + std::to_string(facts.st_uid);
  if ((facts.st_mode & forbidden) != 0) return "its mode is " + modeText(facts.st_mode);
  return {};
}

}  // namespace

std::string userTempFolder(const std::string& shared, const std::string& cacheHome) {
  const std::string base = withoutSlash(shared);
  struct stat facts {};
  // stat follows links, so a linked temporary folder is judged by its destination.
  if (::stat(base.c_str(), &facts) != 0 || !S_ISDIR(facts.st_mode)) return withSlash(base);
  if (trustedOwner(facts) && (facts.st_mode & (S_IWGRP | S_IWOTH)) == 0) return withSlash(base);

  std::string refusal;
  // The sticky bit does not restrain the folder's own owner, so the owner must be trusted as well.
  if (trustedOwner(facts) && (facts.st_mode & S_ISVTX) != 0) {
    const std::string own = withSlash(base) + kTempFolderName + "-" + std::to_string(::geteuid());
    const std::string why = claimFolder(own, S_IRWXG | S_IRWXO);
    if (why.empty()) return withSlash(own);
    refusal = own + " is not used: " + why;
  } else {
    refusal = base + " is not used: other users may rename or remove its files (mode " +
              modeText(facts.st_mode) + ", owner " + std::to_string(facts.st_uid) + ")";
  }

  if (cacheHome.empty()) {
    say(refusal + "; temporary files go to the current folder");
    return {};
  }
  const std::string cache = withoutSlash(cacheHome);
  std::error_code error;
  // The error is not examined: if the parent is still missing, mkdir in claimFolder fails and
  // supplies the reason.
  std::filesystem::create_directories(cache, error);
  const std::string fallback = withSlash(cache) + kTempFolderName;
  // Looser than the mask for the shared folder: an existing 0755 folder passes here but would be
  // refused there.
  const std::string why = claimFolder(fallback, S_IWGRP | S_IWOTH);
  if (why.empty()) {
    say(refusal + "; temporary files go to " + fallback);
    return withSlash(fallback);
  }
  say(refusal + "; " + fallback + " is not used either: " + why +
      "; temporary files go to the current folder");
  return {};
}

}  // namespace platform::posix
