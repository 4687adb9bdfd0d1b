// The folder the Linux launcher keeps its temporary files in (the log, the
// update state file, the download, the replacement script, the animation
// copy). Their names are fixed, so in a folder that other users can write
// they could be planted or taken over beforehand; such a folder is not used
// directly.
#pragma once

#include <string>

namespace platform::posix {

// The name of the folder inside a shared temporary folder is this prefix
// followed by the user id; the fallback in the user's cache folder is the
// prefix alone.
inline constexpr const char* kTempFolderName = "kestro-launcher";

// The temporary folder for this user, ending in '/':
// - shared, the system's temporary folder ($TMPDIR, else /tmp), itself when
//   no other user can write it (owned by this user or root, no group or
//   other write bit), or when it cannot be looked at;
// - "<shared>/kestro-launcher-<uid>/" when shared is writable by others but
//   sticky (as /tmp is), so that nobody else can rename or remove what this
//   user puts there. It is created with mode 0700 and used only if it is a
//   real folder (not a link) of this user with no rights for anyone else;
// - "<cacheHome>/kestro-launcher/" (created 0700; not a link, this user's,
//   not writable by others) when shared is writable by others without the
//   sticky bit or when the private folder above is refused;
// - empty, so that the files go to the current folder as they do when the
//   temporary folder is unknown, when neither will do.
// Every refusal is said on standard error with its reason.
std::string userTempFolder(const std::string& shared, const std::string& cacheHome);

}  // namespace platform::posix
