/*
 * Checks P-256 signature verification against a fixed key, payload and signature from the test
 * keys header. Each refused case spoils one input of the genuine triple, so a failure points to
 * that input. The same check is then run over a SHA-256 digest gathered piece by piece, and the
 * hex decoder that supplies the key and signature is tested by itself.
 */
#include "platform/signature_check.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/text.h"
#include "tests/unit/signature_test_keys.h"

namespace {

platform::Bytes bytes(const std::string& s) { return platform::Bytes(s.begin(), s.end()); }

TEST(SignatureCheckTest, OnlyTheKeysSignatureOverTheSameBytesPasses) {
  const platform::Bytes key = launcher::hexBytes(testkeys::kPublicKeyHex);
  const platform::Bytes signature = launcher::hexBytes(testkeys::kSignatureHex);
  const platform::Bytes payload = bytes(testkeys::kSignedPayload);
  platform::Bytes flipped = signature;
  // One flipped bit keeps the signature at its full length, so the refusal has to come from the
  // signature arithmetic; the short signature below covers the length.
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
  for (const Case& c : cases)
    EXPECT_EQ(platform::verifyP256Signature(c.data, c.signature, c.key), c.valid) << c.name;
}

// A download's digest is taken as it arrives, in pieces of whatever size
// the transfer hands over; the check over it is the check over the bytes.
TEST(SignatureCheckTest, ADigestTakenInPiecesChecksLikeTheWholeData) {
  const platform::Bytes key = launcher::hexBytes(testkeys::kPublicKeyHex);
  const platform::Bytes signature = launcher::hexBytes(testkeys::kSignatureHex);
  const platform::Bytes payload = bytes(testkeys::kSignedPayload);
  // The payload is 33 bytes long. Pieces of 7 give four full ones and a last one of 5, which is
  // why std::min caps the final add; without it the read would run past the end.
  for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, payload.size()}) {
    SCOPED_TRACE(piece);
    platform::Sha256 sha;
    for (std::size_t at = 0; at < payload.size(); at += piece)
      sha.add(payload.data() + at, std::min(piece, payload.size() - at));
    const auto digest = sha.finish();
    // finish() returns an optional, so it must be checked before the digest is dereferenced.
    ASSERT_TRUE(digest.has_value());
    EXPECT_TRUE(platform::verifyP256Digest(*digest, signature, key));
    auto other = *digest;
    other[0] ^= 0x01;
    EXPECT_FALSE(platform::verifyP256Digest(other, signature, key));
  }
  // The digest of nothing is SHA-256's own.
  platform::Sha256 empty;
  const auto none = empty.finish();
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ((*none)[0], 0xe3);
  EXPECT_EQ((*none)[31], 0x55);
}

TEST(SignatureCheckTest, HexBytes) {
  // Both letter cases are accepted, and blanks and line ends are skipped. An odd number of digits
  // or a character that is not hex yields no bytes at all, not the part decoded so far.
  EXPECT_EQ(launcher::hexBytes("0aFf 10\r\n"), (platform::Bytes{0x0a, 0xff, 0x10}));
  EXPECT_TRUE(launcher::hexBytes("abc").empty());
  EXPECT_TRUE(launcher::hexBytes("zz").empty());
}

}  // namespace
