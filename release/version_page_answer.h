// The version page's answer for a release, written so that the update worker
// reads back exactly the fields it was given (update/version_answer.h).
#pragma once

#include <string>
#include <vector>

namespace release {

struct ReleaseFields {
  std::string version;        // the version text the launchers take on
  std::string checksum;       // CRC-32 of the new build, 8 hexadecimal digits
  std::string restartMode;    // "2" at once, "1" ask to update now, "0" ask to run the new version
  std::string downloadUrl;    // where the new build is fetched; its signature is beside it
  std::string reserved;       // optional; read and ignored by the launcher
  std::string serverInfoUrl;  // optional; the launchers' server-info address from then on
};

// The answer's text, one line. Throws ReleaseError, naming the field, when
// the launcher would refuse the answer or read a field differently: an empty
// field (it would move the later ones forward), a separator or quote in one,
// a control character, text that is not UTF-8, an address that is not http
// or https, a restart mode other than 0, 1 or 2, a server-info address
// without the reserved field before it.
std::string composeVersionAnswer(const ReleaseFields& fields);

// The answer's fields as the update worker reads them, one line each:
// position, name, value and what the launcher does with it.
std::string describeVersionAnswer(const std::string& answer);

}  // namespace release
