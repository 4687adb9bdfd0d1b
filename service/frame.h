// The main port's wire format: length-prefixed request frames in, reply
// frames out, and the Flash policy request that may open a connection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace hbnhelper {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::size_t kMaxFrameBody = 1024;
// A connection that opens with "<pol" sent the Flash policy request; its
// rest ("icy-file-request/>") ends with a zero byte, read up to 20 bytes.
inline constexpr std::string_view kPolicyRequestStart = "<pol";
inline constexpr std::size_t kPolicyRequestRest = 20;

// Splits the bytes of one connection into events, whatever pieces they
// arrive in. Only the first four bytes of a connection may be a policy
// request. After an error the reader takes nothing more.
class FrameReader {
 public:
  enum class Kind { PolicyRequest, Frame, Error };
  struct Event {
    Kind kind;
    std::string text;  // the frame's body, or the error's description
  };

  void push(const std::uint8_t* data, std::size_t length);
  bool hasEvent() const { return !events_.empty(); }
  Event pop();
  bool failed() const { return failed_; }
  // True while a frame (or the policy request) has begun but is not whole.
  bool midFrame() const { return !pending_.empty() || remaining_ != 0; }
  // How many events the reader has made so far (taken or not).
  std::uint64_t eventCount() const { return eventCount_; }

 private:
  enum class State { First, PolicyRest, Length, Body };
  void fail(std::string reason);
  void emit(Kind kind, std::string text);

  State state_ = State::First;
  Bytes pending_;
  std::size_t remaining_ = 0;
  std::deque<Event> events_;
  std::uint64_t eventCount_ = 0;
  bool failed_ = false;
};

enum class Command { Ignored, GetFile, InitMd5, DeleteFile, DeletePath };

inline constexpr std::string_view CMD_GETFILE = "getfile";
inline constexpr std::string_view CMD_INITMD5 = "initmd5";
inline constexpr std::string_view CMD_DELETEFILE = "delfile";
inline constexpr std::string_view CMD_DELETEPATH = "delpath";

struct Request {
  Command command = Command::Ignored;
  std::string path;    // getfile, delfile, delpath
  std::string prefix;  // getfile: the content server prefix
  std::string url;     // initmd5: the list address
};

// A frame's body split at commas; a command with the wrong number of fields,
// an unknown command or text that is not UTF-8 is Ignored.
Request parseRequest(std::string_view body);

// Reply frame: 2-byte name length, name, 4-byte data length, data (all
// lengths little-endian).
Bytes encodeReply(std::string_view name, const Bytes& data);
// The part of a reply frame before its data.
Bytes replyHeader(std::string_view name, std::size_t dataLength);
// The data of a failure reply: one 0xFF byte.
const Bytes& failureData();

// The cross-domain policy document and its terminating zero byte.
std::string policyText(std::string_view domain);

}  // namespace hbnhelper
