// The frame reader, the request parser and the reply and policy encodings.
#include "service/frame.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace hbnhelper {
namespace {

// The body after its length (four bytes, least significant first).
Bytes frame(std::string_view body) {
  const auto n = static_cast<std::uint32_t>(body.size());
  Bytes out(4 + body.size());
  // A body of 300 bytes gives 2C 01 00 00.
  for (std::size_t i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(n >> (8 * i));
  std::copy(body.begin(), body.end(), out.begin() + 4);
  return out;
}

// A length with no body behind it, for values the reader must refuse on sight. It is signed so
// that cases can pass negatives: -1 becomes FF FF FF FF.
Bytes lengthOnly(std::int32_t length) {
  const auto n = static_cast<std::uint32_t>(length);
  return {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
          static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)};
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

// The text has 22 characters; the explicit 23 takes in the zero byte, at which a view built from
// the bare literal would stop.
const Bytes kPolicyRequest = text(std::string_view("<policy-file-request/>\0", 23));

// Events as "P" (policy request), "F:<body>" and "E".
std::vector<std::string> read(const Bytes& input, std::size_t pieceSize) {
  FrameReader reader;
  std::vector<std::string> events;
  for (std::size_t at = 0; at < input.size(); at += pieceSize) {
    reader.push(input.data() + at, std::min(pieceSize, input.size() - at));
    // Emptied after each push, because one piece can complete several frames and a frame can need
    // several pieces.
    while (reader.hasEvent()) {
      const auto e = reader.pop();
      events.push_back(e.kind == FrameReader::Kind::PolicyRequest ? "P"
                       : e.kind == FrameReader::Kind::Frame       ? "F:" + e.text
                                                                  : "E");
    }
  }
  return events;
}

struct ReaderCase {
  const char* name;
  Bytes input;
  std::vector<std::string> events;
};

TEST(FrameReaderTest, SplitsBytesIntoEventsWhateverThePieces) {
  // 1024 is the longest body accepted; the case with length 1025 below is its counterpart just
  // past the limit.
  const std::string longest(1024, 'x');
  // In "policy only first" the request comes after a frame, where its first four bytes "<pol"
  // count as a length: 0x6C6F703C, far above the limit, hence "E". The 24-byte policy case shows
  // that the first request may differ in text and size from the usual one.
  const std::vector<ReaderCase> cases = {
      {"one frame", frame("getfile,a,b"), {"F:getfile,a,b"}},
      {"two frames", concat({frame("a"), frame("bc")}), {"F:a", "F:bc"}},
      {"empty body", frame(""), {"F:"}},
      {"longest body", frame(longest), {"F:" + longest}},
      {"policy then frame", concat({kPolicyRequest, frame("x")}), {"P", "F:x"}},
      {"policy of 24 bytes",
       concat({text(std::string_view("<pol12345678901234567890", 24)), frame("x")}),
       {"P", "F:x"}},
      {"policy only first", concat({frame("a"), kPolicyRequest}), {"F:a", "E"}},
      {"length too long", lengthOnly(1025), {"E"}},
      {"negative length", lengthOnly(-1), {"E"}},
      {"nothing after error", concat({lengthOnly(-5), frame("a")}), {"E"}},
  };
  for (const auto& c : cases) {
    // Pieces of 1 and 3 bytes cut through the four length bytes as well as the body. 4096 exceeds
    // the longest input (4 + 1024 bytes), so there everything arrives in a single push.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{4096}}) {
      EXPECT_EQ(read(c.input, piece), c.events) << c.name << ", pieces of " << piece;
    }
  }
}

TEST(FrameReaderTest, KnowsWhenAFrameIsCutShort) {
  FrameReader reader;
  const Bytes input = frame("getfile,a,b");
  // Six bytes are the whole length and the first two of the body's eleven, so the reader stops
  // inside the body. The rest completes the frame, and midFrame must turn false although the event
  // has not been popped yet.
  reader.push(input.data(), 6);
  EXPECT_TRUE(reader.midFrame());
  reader.push(input.data() + 6, input.size() - 6);
  EXPECT_FALSE(reader.midFrame());
  EXPECT_TRUE(reader.hasEvent());
}

TEST(RequestParserTest, AcceptsTheFourCommandsWithTheirFieldCounts) {
  struct Case {
    std::string body;
    Command command;
    std::string path, prefix, url;
  };
  const std::vector<Case> cases = {
      {"getfile,ui/a.swf,http://cdn/r/", Command::GetFile, "ui/a.swf", "http://cdn/r/", ""},
      {"getfile,,", Command::GetFile, "", "", ""},
      {"initmd5,http://cdn/list.dat", Command::InitMd5, "", "", "http://cdn/list.dat"},
      {"delfile,ui/a.swf", Command::DeleteFile, "ui/a.swf", "", ""},
      {"delpath,ui", Command::DeletePath, "ui", "", ""},
      {"getfile,ui/a.swf", Command::Ignored, "", "", ""},
      {"getfile,a,b,c", Command::Ignored, "", "", ""},
      {"getfile,a,b,c,d,e", Command::Ignored, "", "", ""},
      {"delpath,a,,,,", Command::Ignored, "", "", ""},
      {"initmd5", Command::Ignored, "", "", ""},
      {"delfile,a,b", Command::Ignored, "", "", ""},
      {"GETFILE,a,b", Command::Ignored, "", "", ""},
      {"", Command::Ignored, "", "", ""},
      {"getfile,\xff\xfe,b", Command::Ignored, "", "", ""},
  };
  for (const auto& c : cases) {
    const Request r = parseRequest(c.body);
    EXPECT_EQ(r.command, c.command) << c.body;
    EXPECT_EQ(r.path, c.path) << c.body;
    EXPECT_EQ(r.prefix, c.prefix) << c.body;
    EXPECT_EQ(r.url, c.url) << c.body;
  }
}

TEST(ReplyTest, EncodesNameAndDataWithLittleEndianLengths) {
  EXPECT_EQ(encodeReply("ab", Bytes{1, 2, 3}), (Bytes{2, 0, 'a', 'b', 3, 0, 0, 0, 1, 2, 3}));
  // A name longer than 255 bytes needs both bytes of its length: 300 is 0x012C, so 2C comes first
  // and then 01.
  const std::string name(300, 'n');
  const Bytes reply = encodeReply(name, failureData());
  // Name length, name, data length and the single data byte 0xFF that stands for failure: 307
  // bytes.
  ASSERT_EQ(reply.size(), 2u + 300 + 4 + 1);
  EXPECT_EQ(reply[0], 300 & 0xFF);
  EXPECT_EQ(reply[1], 300 >> 8);
  EXPECT_EQ(reply.back(), 0xFF);
}

TEST(PolicyTest, IsTheDocumentWithItsDomainAndAZeroByte) {
  // The zero byte is appended as its own string because one written inside the literal would end
  // the expected text there.
  EXPECT_EQ(policyText("res.example.test"),
            std::string("<?xml version=\"1.0\"?><cross-domain-policy>"
                        "<site-control permitted-cross-domain-policies=\"all\"/>"
                        "<allow-access-from domain=\"res.example.test\" to-ports=\"*\"/>"
                        "</cross-domain-policy>") +
                std::string(1, '\0'));
}

}  // namespace
}  // namespace hbnhelper
