/*
 * Signs Windows programs with Authenticode and checks such signatures by running osslsigncode.
 * Both commands first read the program and look at its PE header, so a wrong file is refused
 * before the tool starts. Signing writes to a temporary file beside the program, confirms that it
 * carries a signature, and only then renames it over the original. Verifying hands the program and
 * the certificate to the tool and turns its exit code into a verdict. Unusable input and failed
 * steps are thrown as ReleaseError, while a signature that is absent or refused is a return value.
 */
#include "release/authenticode.h"

#include <sys/stat.h>

#include <filesystem>
#include <optional>

#include "base/file_bytes.h"
#include "common/paths.h"
#include "common/text.h"
#include "common/text_controls.h"
#include "release/program_run.h"
#include "release/release_error.h"

namespace release {

namespace {

namespace fs = std::filesystem;

constexpr int kDone = 0;
// A completed check with a negative answer, kept apart from the ReleaseError thrown when the check
// could not be made.
constexpr int kDoesNotHold = 1;
// The largest Windows program read here to look at its header.
constexpr std::int64_t kProgramLimit = 512LL * 1024 * 1024;

// Does no bounds check: the caller must make sure that at + 4 bytes exist. The bytes 80 00 00 00
// give 128. Each byte is widened to unsigned before its shift, since a high top byte would not fit
// a signed int.
std::uint32_t little32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// Offset of the PE header's data directories, or nullopt when the bytes are
// no Windows program.
std::optional<std::size_t> dataDirectories(const std::vector<std::uint8_t>& bytes) {
  // 0x40 bytes is the least that holds the four-byte field at 0x3C, which is read next.
  if (bytes.size() < 0x40 || bytes[0] != 'M' || bytes[1] != 'Z') return std::nullopt;
  const std::size_t pe = little32(bytes, 0x3C);
  // The first test keeps the subtraction from wrapping below zero. The 26 bytes are the signature
  // (4), the COFF header (20) and the magic number (2), all read below.
  if (pe > bytes.size() || bytes.size() - pe < 24 + 2) return std::nullopt;
  if (bytes[pe] != 'P' || bytes[pe + 1] != 'E' || bytes[pe + 2] != 0 || bytes[pe + 3] != 0)
    return std::nullopt;
  const std::size_t optional = pe + 24;
  const unsigned magic = bytes[optional] | bytes[optional + 1] << 8;
  // With the PE header at 128 the optional header starts at 152, so the directories start at 248
  // for PE32 and at 264 for PE32+.
  if (magic == 0x10B) return optional + 96;   // PE32
  if (magic == 0x20B) return optional + 112;  // PE32+
  return std::nullopt;
}

std::vector<std::uint8_t> readProgram(const std::string& path) {
  std::error_code error;
  if (!fs::is_regular_file(launcher::toPath(path), error))
    throw ReleaseError("no such file, or not a plain file: " + path);
  try {
    // The limit goes along with the read, and a runtime_error from it becomes a ReleaseError that
    // names the path.
    return launcher::readFileBytes(launcher::toPath(path), kProgramLimit);
  } catch (const std::runtime_error& failure) {
    throw ReleaseError("cannot read " + path + ": " + failure.what());
  }
}

std::string osslsigncode() {
  if (const std::optional<std::string> found = findProgram("osslsigncode")) return *found;
  throw ReleaseError(
      "osslsigncode is not installed (on Debian and Ubuntu: apt-get install osslsigncode)");
}

void requireFile(const std::string& path, const std::string& what) {
  std::error_code error;
  if (!fs::is_regular_file(launcher::toPath(path), error))
    throw ReleaseError("no " + what + " file: " + path);
}

// The lines of osslsigncode's report an operator reads: the signers and the
// outcome.
std::string reportLines(const std::string& output) {
  std::string kept;
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    // A last line without a newline still counts; start then moves past the end and the loop
    // stops.
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(start, end - start);
    if (line.find("Subject:") != std::string::npos ||
        line.find("Signature verification") != std::string::npos ||
        line.find("error") != std::string::npos || line.find("No signature") != std::string::npos)
      kept += "  " + launcher::trim(line) + "\n";
    start = end + 1;
  }
  return kept;
}

}  // namespace

bool isWindowsProgram(const std::vector<std::uint8_t>& bytes) {
  return dataDirectories(bytes).has_value();
}

bool carriesAuthenticode(const std::vector<std::uint8_t>& bytes) {
  const std::optional<std::size_t> directories = dataDirectories(bytes);
  // The fifth directory is the certificate table: file offset and size.
  if (!directories || bytes.size() < *directories + 5 * 8) return false;
  // The fifth entry lies 32 bytes in: directories at 248 put the offset field at 280 and the size
  // field at 284.
  const std::uint32_t offset = little32(bytes, *directories + 4 * 8);
  const std::uint32_t size = little32(bytes, *directories + 4 * 8 + 4);
  // Shows only that a table is present and lies within the file, not that its signature is valid.
  // Eight bytes is the length of a certificate entry's own header. Testing offset first keeps the
  // subtraction from wrapping.
  return offset != 0 && size >= 8 && offset <= bytes.size() && size <= bytes.size() - offset;
}

int authenticodeSign(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() < 3 || args.size() > 4)
    throw ReleaseError(
        "authenticode takes the program, the certificate file, the private key file and at most "
        "a time-stamp address");
  const std::string& exe = args[0];
  if (!isWindowsProgram(readProgram(exe))) throw ReleaseError(exe + " is not a Windows program");
  requireFile(args[1], "certificate");
  requireFile(args[2], "private key");
  std::vector<std::string> arguments{"sign", "-certs", args[1], "-key", args[2], "-h", "sha256"};
  if (args.size() == 4) {
    const std::string& address = args[3];
    if (!(address.starts_with("http://") || address.starts_with("https://")) ||
        launcher::holdsAsciiControls(address))
      throw ReleaseError("the time-stamp address is not an http or https address: " + address);
    arguments.insert(arguments.end(), {"-ts", address});
  }
  // Signed into a file beside the program, which takes its place only once
  // it is complete and signed.
  const std::string signing = exe + ".authenticode.tmp";
  std::error_code error;
  // Clears what an interrupted run may have left under this name; a missing file is no error here.
  fs::remove(launcher::toPath(signing), error);
  arguments.insert(arguments.end(), {"-in", exe, "-out", signing});
  const ProgramResult result = runProgram(osslsigncode(), arguments);
  // Uses an error code of its own, so the one from a failed rename is still there for the message
  // after the cleanup.
  const auto discard = [&signing] {
    std::error_code ignored;
    fs::remove(launcher::toPath(signing), ignored);
  };
  if (result.exitCode != 0) {
    discard();
    throw ReleaseError("osslsigncode could not sign " + exe + ":\n" + result.output);
  }
  // An exit code of 0 is not enough: the output is read back and must carry a certificate table
  // before it may replace the program.
  if (!carriesAuthenticode(readProgram(signing))) {
    discard();
    throw ReleaseError("osslsigncode wrote no signature into " + exe + "; it is left as it was");
  }
  // The rename puts a new file in the program's place, so the old mode, such as the execute bit,
  // is copied first. A failure here does not stop the signing, and the rename sets error afresh.
  const fs::perms mode = fs::status(launcher::toPath(exe), error).permissions();
  if (!error) fs::permissions(launcher::toPath(signing), mode, error);
  // Both names are in the same folder, so this is a rename within one file system and not a copy.
  fs::rename(launcher::toPath(signing), launcher::toPath(exe), error);
  if (error) {
    discard();
    throw ReleaseError("cannot put the signed program in place of " + exe + ": " + error.message());
  }
  // Only the path goes to out, so a script can read it; the words for the operator go to err.
  out << exe << '\n';
  err << "signed " << exe << " with the certificate " << args[1]
      << (args.size() == 4 ? " and a time stamp of " + args[3] : std::string(" (no time stamp)"))
      << "\nCheck it with: launcher-release verify " << exe << " --certificate <certificate>\n";
  return kDone;
}

int authenticodeVerify(const std::string& exe, const std::string& certificate, std::ostream& out,
                       std::ostream& err) {
  requireFile(certificate, "certificate");
  const std::vector<std::uint8_t> bytes = readProgram(exe);
  if (!isWindowsProgram(bytes)) throw ReleaseError(exe + " is not a Windows program");
  // An unsigned program gets its own answer without the tool being run.
  if (!carriesAuthenticode(bytes)) {
    out << "no Authenticode signature: " << exe << " is not signed\n";
    return kDoesNotHold;
  }
  // The given certificate is the root the signer's chain must lead to, so an authority's
  // certificate works as well as the signer's own.
  const ProgramResult result =
      runProgram(osslsigncode(), {"verify", "-in", exe, "-CAfile", certificate});
  err << reportLines(result.output);
  if (result.exitCode != 0) {
    out << "the Authenticode signature does not hold: " << exe << " is not signed by "
        << certificate << " or an authority it names\n";
    return kDoesNotHold;
  }
  out << "the Authenticode signature holds: " << exe << " is signed by " << certificate << '\n';
  return kDone;
}

}  // namespace release
