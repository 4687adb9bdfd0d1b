/*
 * Checks P-256 signature verification against one genuine key, payload and signature, then against
 * inputs that each differ from that set in a single part. The same hex decoder that supplies the
 * key and signature is tested separately, including its result for malformed text.
 */
#include "platform/signature_check.h"

#include <gtest/gtest.h>

#include "common/text.h"
#include "tests/unit/signature_test_keys.h"

namespace {

platform::Bytes bytes(const std::string& s) { return platform::Bytes(s.begin(), s.end()); }

TEST(SignatureCheckTest, OnlyTheKeysSignatureOverTheSameBytesPasses) {
  const platform::Bytes key = launcher::hexBytes(testkeys::kPublicKeyHex);
  const platform::Bytes signature = launcher::hexBytes(testkeys::kSignatureHex);
  const platform::Bytes payload = bytes(testkeys::kSignedPayload);
  // The flipped copy keeps its full length of 64 bytes, so this case reaches a wrong value and not
  // merely a wrong size.
  platform::Bytes flipped = signature;
  flipped[10] ^= 0x01;
  platform::Bytes wrongKey = key;
  wrongKey.back() ^= 0x01;  // no longer a point of the curve, or another key

  struct Case {
    const char* name;
    platform::Bytes data, signature, key;
    bool valid;
  };
  const Case cases[] = {
      {"genuine", payload, signature, key, true},
      {"tampered data", bytes("signed new build of the launcher!\n"), signature, key, false},
      {"tampered signature", payload, flipped, key, false},
      {"short signature", payload, platform::Bytes(signature.begin(), signature.end() - 1), key,
       false},
      {"other key", payload, signature, wrongKey, false},
      {"no key", payload, signature, {}, false},
      {"garbage key", payload, signature, bytes("not a key"), false},
  };
  // An empty or unparsable key must give false like a wrong signature, not an exception.
  for (const Case& c : cases)
    EXPECT_EQ(platform::verifyP256Signature(c.data, c.signature, c.key), c.valid) << c.name;
}

TEST(SignatureCheckTest, HexBytes) {
  // Digits pair up across either letter case, and blanks and line ends are skipped; an odd digit
  // count or a non-hex character yields an empty result.
  EXPECT_EQ(launcher::hexBytes("0aFf 10\r\n"), (platform::Bytes{0x0a, 0xff, 0x10}));
  EXPECT_TRUE(launcher::hexBytes("abc").empty());
  EXPECT_TRUE(launcher::hexBytes("zz").empty());
}

}  // namespace
