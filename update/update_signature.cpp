#include "update/update_signature.h"

namespace launcher {

namespace {
constexpr std::string_view kPrefix = "launcher-update-signature-1";
}

platform::Bytes signedUpdateMessage(std::string_view versionText,
                                    const platform::Sha256Digest& buildDigest) {
  platform::Bytes message(kPrefix.begin(), kPrefix.end());
  message.push_back(0);
  message.insert(message.end(), versionText.begin(), versionText.end());
  message.push_back(0);
  message.insert(message.end(), buildDigest.begin(), buildDigest.end());
  return message;
}

}  // namespace launcher
