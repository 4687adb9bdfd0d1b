// The operators' release tool, launcher-release:
//   keygen <private key file>
//       makes a P-256 key pair, writes the private key to a new file of mode
//       0600 and prints the public key as the hexadecimal DER that
//       -DUPDATE_SIGNING_KEY takes
//   sign <file> <private key file> <version text>
//       writes <file>.sig: hexadecimal r || s of ECDSA over the SHA-256 of
//       the file bound to its version text (update/update_signature.h), as
//       the launcher checks it; the version text must be numbers separated
//       by dots
//   version <file> <version text> <address> [restart mode] [reserved] [server-info address]
//       prints the version page's answer for the file (its checksum
//       computed here; restart mode 1 unless given), and on standard error
//       its fields as the launcher reads them
//   verify <file> <public key> <version text>
//       says whether <file>.sig is a signature of the file as that version
//       by that key (its hexadecimal DER, or a key file)
//   verify <Windows program> --certificate <certificate>
//       says whether the program's Authenticode signature holds for a chain
//       to that certificate (authenticode.h)
//   authenticode <Windows program> <certificate> <private key> [time-stamp address]
//       signs the program with Authenticode through osslsigncode
//   publish [--key <private key file>] [--page <path>] <folder> <file> <version text>
//           <address> [restart mode] [reserved] [server-info address]
//       writes the release folder a web server serves (release_folder.h)
//   --help, --version
//       the usage, or the tool's version, on standard output
// Results go to standard output, messages to standard error. Exit codes:
// 0 done (or the signature holds), 1 the signature does not hold, 2 refused
// input or a failure.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace release {

// One command; args without the program's name.
int runReleaseCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace release
