// Authenticode, the code signature Windows shows as a program's publisher,
// for the Windows builds an operator releases: signed and checked through
// osslsigncode (Debian's package of that name). A code-signed launcher takes
// only updates signed by the same publisher, so each release is signed so.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace release {

// authenticode <exe> <certificate> <private key> [time-stamp address]:
// signs the Windows program in place (SHA-256; the previous signature, if
// any, is replaced), with a time stamp from that address when given.
int authenticodeSign(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Whether the Authenticode signature of exe holds for a chain to the
// certificate (the publisher's, or the authority's that issued it): 0 it
// holds, 1 it does not or there is none.
int authenticodeVerify(const std::string& exe, const std::string& certificate, std::ostream& out,
                       std::ostream& err);

// Whether the bytes are a Windows program (PE) that carries a signature: a
// certificate table in its header.
bool carriesAuthenticode(const std::vector<std::uint8_t>& bytes);

// Whether the bytes start as a Windows program: an MZ header leading to a
// PE header.
bool isWindowsProgram(const std::vector<std::uint8_t>& bytes);

}  // namespace release
