/*
 * Turns one command line into one release operation and its exit code. runReleaseCommand looks the
 * first argument up in a table and hands the remaining ones to the command found; a command
 * refuses by throwing ReleaseError, which is turned into a message and exit code 2 there. Signing
 * and verifying build the signed message and the signature's path through the same helpers, so
 * both work on identical bytes and names. Publishing lives elsewhere and receives the sign command
 * as a callback. Results meant for capture go to out, remarks for the operator to err.
 */
#include "release/release_command.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include "base/checksum.h"
#include "base/file_bytes.h"
#include "common/build_profile.h"
#include "common/crc_code.h"
#include "common/paths.h"
#include "common/text.h"
#include "platform/signature_check.h"
#include "platform/whole_file.h"
#include "release/authenticode.h"
#include "release/release_error.h"
#include "release/release_folder.h"
#include "release/signing_key.h"
#include "release/version_page_answer.h"
#include "update/update_signature.h"
#include "update/version_order.h"

namespace release {

namespace {

namespace fs = std::filesystem;

// Printed alone on err when the command is missing or unknown, and on out, followed by kHelp, when
// help is asked for.
constexpr const char* kUsage =
    "usage: launcher-release keygen <private key file>\n"
    "       launcher-release sign <file> <private key file> <version text>\n"
    "       launcher-release version <file> <version text> <address> [restart mode] [reserved] "
    "[server-info address]\n"
    "       launcher-release verify <file> <public key> <version text>\n"
    "       launcher-release verify <Windows program> --certificate <certificate>\n"
    "       launcher-release authenticode <Windows program> <certificate> <private key> "
    "[time-stamp address]\n"
    "       launcher-release publish [--key <private key file>] [--page <path>] <folder> <file> "
    "<version text> <address> [restart mode] [reserved] [server-info address]\n"
    "       launcher-release --help | --version\n";

constexpr const char* kHelp =
    "\n"
    "The operators' release tool of the fast login client.\n"
    "\n"
    "  keygen        makes the update-signing key pair: the private key into a new file of\n"
    "                mode 0600, the public key (for -DUPDATE_SIGNING_KEY) on standard output\n"
    "  sign          writes <file>.sig, the signature the launcher checks\n"
    "  version       prints the version page's answer for a new build\n"
    "  verify        says whether <file>.sig signs the file as that version; with --certificate, "
    "whether the\n"
    "                Windows program's Authenticode signature holds for that certificate\n"
    "  authenticode  signs a Windows program with Authenticode (through osslsigncode)\n"
    "  publish       writes a release folder any web server serves as the update host: the\n"
    "                version page's answer at its path, the build and its .sig at the\n"
    "                address's path\n"
    "\n"
    "Exit codes: 0 done (or the signature holds), 1 the signature does not hold, 2 refused\n"
    "input or a failure.\n";

// The numbers are the process's exit codes. authenticodeVerify's 0 and 1 are passed on unchanged
// by verifyAny, and publishRelease compares sign's result with its own 0, so these values must not
// be renumbered alone.
enum ExitCode { kDone = 0, kDoesNotHold = 1, kRefused = 2 };

// A build the launcher would take: a file of its own, not empty, no larger
// than the launcher downloads.
platform::Bytes readBuild(const std::string& path) {
  // The overloads taking an error_code do not throw; a path that cannot be examined counts as
  // absent and is refused just below.
  std::error_code error;
  if (!fs::exists(launcher::toPath(path), error)) throw ReleaseError("no such file: " + path);
  if (!fs::is_regular_file(launcher::toPath(path), error))
    throw ReleaseError("not a plain file: " + path);
  const std::int64_t limit = launcher::EditionConstants{}.updateDownloadLimit;
  platform::Bytes bytes;
  try {
    // A read failure arrives as a std::runtime_error and is rethrown as ReleaseError, the one type
    // runReleaseCommand turns into a refusal.
    bytes = launcher::readFileBytes(launcher::toPath(path), limit);
  } catch (const std::runtime_error& failure) {
    throw ReleaseError("cannot read " + path + " (the launcher takes at most " +
                       std::to_string(limit) + " bytes): " + failure.what());
  }
  if (bytes.empty()) throw ReleaseError(path + " is empty");
  return bytes;
}

// The suffix is appended, not swapped for the extension: setup.exe gives setup.exe.sig.
// publishRelease builds the same name itself, so the two must change together.
std::string signaturePath(const std::string& file) { return file + ".sig"; }

// What the signature covers: the build's bytes bound to its version text.
platform::Bytes signedMessage(const platform::Bytes& build, const std::string& version) {
  const std::optional<platform::Sha256Digest> digest = platform::sha256Of(build);
  if (!digest) throw ReleaseError("the system's SHA-256 failed");
  return launcher::signedUpdateMessage(version, *digest);
}

// A version text that a launcher with a signing key can weigh: it refuses
// a build whose version it cannot compare with its own.
void checkSignedVersion(const std::string& version) {
  // Comparing the text with itself only asks whether it can be parsed; the order that comes back
  // is not used.
  if (!launcher::compareVersions(version, version))
    throw ReleaseError("the version text is not numbers separated by dots (as 1.0.9.0): " +
                       version);
}

int keygen(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 1) throw ReleaseError("keygen takes one argument, the private key file");
  const SigningKey key = SigningKey::generate();
  // Saved before the public key is printed: if saving throws, no key appears on out for a private
  // key that was not kept.
  key.savePrivate(args[0]);
  out << hexText(key.publicKeyDer()) << '\n';
  err << "wrote the private key to " << args[0]
      << " (mode 0600; keep it off shared folders and out of the build tree).\n"
         "The line above is the public key: build with -DUPDATE_SIGNING_KEY=<that line>.\n";
  return kDone;
}

int sign(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 3)
    throw ReleaseError("sign takes three arguments, the file, the key file and the version text");
  // The version, the build and the key are all checked before the .sig is written, so refused
  // input leaves an earlier signature file as it was.
  checkSignedVersion(args[2]);
  const platform::Bytes build = readBuild(args[0]);
  const SigningKey key = SigningKey::loadPrivate(args[1]);
  const platform::Bytes message = signedMessage(build, args[2]);
  const platform::Bytes signature = key.sign(message);
  // Checked as the launcher checks it before it is published.
  if (!platform::verifyP256Signature(message, signature, key.publicKeyDer()))
    throw ReleaseError("the new signature does not verify; nothing was written");
  const std::string path = signaturePath(args[0]);
  const fs::path file = launcher::toPath(path);
  // Stored as one line of hexadecimal text, which verify turns back into bytes with hexBytes.
  if (platform::writeWholeFile(file, hexText(signature) + "\n") != platform::WholeFileResult::Ok)
    throw ReleaseError("cannot write " + path);
  // The site serves it: readable by all, as the build beside it.
  std::error_code error;
  // Mode 0644. The error is not consulted, so a file system that does not take the mode does not
  // make signing fail.
  fs::permissions(file,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                      fs::perms::others_read,
                  error);
  out << path << '\n';
  err << "signed " << args[0] << " (" << build.size() << " bytes) as version " << args[2]
      << " with the key of " << args[1] << "\n";
  return kDone;
}

int version(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // The optional fields are positional: to give a server-info address, the restart mode and the
  // reserved field must be given too, making six arguments.
  if (args.size() < 3 || args.size() > 6)
    throw ReleaseError(
        "version takes the file, the version text, the address, and at most a restart mode, a "
        "reserved field and a server-info address");
  const platform::Bytes build = readBuild(args[0]);
  ReleaseFields fields;
  fields.version = args[1];
  // A CRC-32 over the whole build, computed here so that the checksum in the answer always belongs
  // to the bytes just read.
  fields.checksum = launcher::checksumText(launcher::bufferCrc32(build.data(), build.size()).value);
  fields.downloadUrl = args[2];
  fields.restartMode = args.size() > 3 ? args[3] : "1";
  if (args.size() > 4) fields.reserved = args[4];
  if (args.size() > 5) fields.serverInfoUrl = args[5];
  const std::string answer = composeVersionAnswer(fields);
  // Only the answer goes to out, so it can be redirected straight into the page's file; the
  // description below is derived from that finished text, not from fields.
  out << answer << '\n';
  err << "The launcher reads this answer as:\n" << describeVersionAnswer(answer);
  std::error_code error;
  // A missing signature is only a remark: the exit code stays 0, as a launcher built without a
  // signing key does not need one.
  if (!fs::exists(launcher::toPath(signaturePath(args[0])), error))
    err << "note: " << signaturePath(args[0])
        << " does not exist; a launcher built with a signing key refuses the download without "
           "it (launcher-release sign)\n";
  return kDone;
}

int verify(const std::vector<std::string>& args, std::ostream& out, std::ostream&) {
  if (args.size() != 3)
    throw ReleaseError(
        "verify takes three arguments, the file, the public key and the version text");
  // An unusable build or key throws and ends in exit code 2; only questions about the signature
  // itself, including a .sig that cannot be read, answer with 1.
  const platform::Bytes build = readBuild(args[0]);
  const SigningKey key = SigningKey::loadPublic(args[1]);
  const std::string path = signaturePath(args[0]);
  platform::Bytes signatureText;
  try {
    // At most 65536 bytes are accepted; a larger .sig lands in the catch like a missing one.
    signatureText = launcher::readFileBytes(launcher::toPath(path), 64 * 1024);
  } catch (const std::runtime_error&) {
    out << "no signature: cannot read " << path << '\n';
    return kDoesNotHold;
  }
  // Read as the launcher reads what the site serves.
  const platform::Bytes signature =
      launcher::hexBytes(std::string(signatureText.begin(), signatureText.end()));
  // The message is rebuilt from the build and the version text given now, so a changed file,
  // another version or another key all end in the same answer.
  if (!platform::verifyP256Signature(signedMessage(build, args[2]), signature,
                                     key.publicKeyDer())) {
    out << "the signature does not hold: " << path << " is not a signature of " << args[0]
        << " as version " << args[2] << " by this key\n";
    return kDoesNotHold;
  }
  out << "the signature holds: " << path << " signs " << args[0] << " as version " << args[2]
      << '\n';
  return kDone;
}

// verify: the detached signature beside the file, or with --certificate
// the Windows program's Authenticode signature.
int verifyAny(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // For "app.exe --certificate publisher.pem", args[0] is the program and args[2] the certificate.
  // Anything else, a wrong count included, falls through to verify, which reports it.
  if (args.size() == 3 && args[1] == "--certificate")
    return authenticodeVerify(args[0], args[2], out, err);
  return verify(args, out, err);
}

int publish(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // The lambda packs the callback's three texts in the order sign expects: file, key, version. A
  // ReleaseError thrown by sign passes through publishRelease and is reported under the name
  // publish.
  return publishRelease(
      args, out, err,
      [](const std::string& file, const std::string& key, const std::string& versionText,
         std::ostream& signOut, std::ostream& signErr) {
        return sign({file, key, versionText}, signOut, signErr);
      });
}

}  // namespace

int runReleaseCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  using Command = std::function<int(const std::vector<std::string>&, std::ostream&, std::ostream&)>;
  const std::map<std::string, Command> commands{
      {"keygen", keygen},    {"sign", sign},       {"version", version},
      {"verify", verifyAny}, {"publish", publish}, {"authenticode", authenticodeSign}};
  // Recognised only as the sole argument; with more arguments the first one must name a command.
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    out << kUsage << kHelp;
    return kDone;
  }
  if (args.size() == 1 && args[0] == "--version") {
    out << "launcher-release " << launcher::currentEdition().constants.currentVersion
        << " (edition " << launcher::currentEdition().profile.operatorTag << ")\n";
    return kDone;
  }
  // An empty args takes the unknown-command path without touching args[0]; past this check args
  // has at least one element, so begin() + 1 below is valid.
  const auto command = args.empty() ? commands.end() : commands.find(args[0]);
  if (command == commands.end()) {
    err << kUsage;
    return kRefused;
  }
  try {
    return command->second(std::vector<std::string>(args.begin() + 1, args.end()), out, err);
  } catch (const ReleaseError& refusal) {
    // For "sign" with too few arguments this prints "launcher-release sign: " and the refusal's
    // text, and returns 2.
    err << "launcher-release " << args[0] << ": " << refusal.what() << '\n';
    return kRefused;
  }
}

}  // namespace release
