// A release folder: what the update host serves for one release, laid out
// by the addresses the launchers ask for, so that any static web server (or
// a CDN fed from it) serves it as it is: the version page's answer at the
// version page's path, the new build at its download address's path and its
// signature beside it (the address + ".sig").
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace release {

// The tool's sign command on a build: (file, private key file, version
// text, out, err), its exit code.
using SignBuild = std::function<int(const std::string&, const std::string&, const std::string&,
                                    std::ostream&, std::ostream&)>;

// publish [--key <private key file>] [--page <path>] <folder> <file> <version text> <address>
//         [restart mode] [reserved] [server-info address]
// With --key the build is signed first (signBuild); else a signature made
// before (<file>.sig) is published when there is one. The version page's
// path is this edition's unless --page names another. Prints each file
// written.
int publishRelease(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   const SignBuild& signBuild);

// The path of an http or https address as a relative file path of the
// folder: its segments, which may hold only letters, digits and "._~-" and
// are not "." or "..". Throws ReleaseError naming what stands in the way.
std::string folderPathOf(const std::string& address, const std::string& what);

}  // namespace release
