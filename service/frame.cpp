/*
 * Turns a connection's byte stream into queued events, a frame's body into a request, and a reply
 * into bytes. push feeds a small state machine whose state_, pending_ and remaining_ survive
 * between calls, so a length or body may be cut anywhere. Finished frames, the policy request and
 * a length error join one queue in stream order, and pop takes them out. parseRequest and the
 * reply builders share no state with the reader.
 */
#include "service/frame.h"

#include <algorithm>
#include <array>

#include "common/text.h"

namespace hbnhelper {

// Frames queued before the error stay in the queue and can still be taken. Clearing the partial
// bytes makes midFrame() false, so a failed reader does not look like one awaiting more.
void FrameReader::fail(std::string reason) {
  failed_ = true;
  pending_.clear();
  remaining_ = 0;
  emit(Kind::Error, std::move(reason));
}

void FrameReader::emit(Kind kind, std::string text) {
  events_.push_back({kind, std::move(text)});
  ++eventCount_;
}

void FrameReader::push(const std::uint8_t* data, std::size_t length) {
  std::size_t at = 0;
  while (!failed_ && at < length) {
    switch (state_) {
      case State::First:
      case State::Length: {
        // pending_ holds fewer than four bytes here, so at least one is taken; a length that
        // arrives as 1 + 3 bytes is put together over two calls.
        const std::size_t take = std::min<std::size_t>(4 - pending_.size(), length - at);
        pending_.insert(pending_.end(), data + at, data + at + take);
        at += take;
        if (pending_.size() < 4) break;
        // Read as a length, "<pol" would be 1819242556, far above kMaxFrameBody, so the test takes
        // no valid frame away.
        if (state_ == State::First &&
            std::string_view(reinterpret_cast<const char*>(pending_.data()), 4) ==
                kPolicyRequestStart) {
          pending_.clear();
          state_ = State::PolicyRest;
          remaining_ = kPolicyRequestRest;
          break;
        }
        // The first byte is the lowest: 05 01 00 00 gives 5 + 256 = 261, and four FF bytes give -1
        // after the cast, which is refused below.
        const std::uint32_t raw = std::uint32_t{pending_[0]} | std::uint32_t{pending_[1]} << 8 |
                                  std::uint32_t{pending_[2]} << 16 |
                                  std::uint32_t{pending_[3]} << 24;
        const auto size = static_cast<std::int32_t>(raw);
        pending_.clear();
        if (size < 0 || static_cast<std::size_t>(size) > kMaxFrameBody) {
          fail("frame length " + std::to_string(size) + " out of range");
          break;
        }
        // An empty frame must be emitted here: the Body state would report it only once a further
        // byte had arrived.
        if (size == 0) {
          state_ = State::Length;
          emit(Kind::Frame, {});
          break;
        }
        state_ = State::Body;
        remaining_ = static_cast<std::size_t>(size);
        break;
      }
      case State::PolicyRest: {
        // The request ends at its zero byte, at the latest after 20 bytes.
        const bool terminator = data[at++] == 0;
        --remaining_;
        if (terminator || remaining_ == 0) {
          // The usual rest is 18 characters and a zero, which leaves remaining_ at 1; without this
          // reset midFrame() would stay true.
          remaining_ = 0;
          state_ = State::Length;
          emit(Kind::PolicyRequest, {});
        }
        break;
      }
      case State::Body: {
        const std::size_t take = std::min(remaining_, length - at);
        pending_.insert(pending_.end(), data + at, data + at + take);
        at += take;
        remaining_ -= take;
        if (remaining_ == 0) {
          state_ = State::Length;
          emit(Kind::Frame, std::string(pending_.begin(), pending_.end()));
          pending_.clear();
        }
        break;
      }
    }
  }
}

// Call only when hasEvent() is true, as front() needs an element. eventCount_ does not go down.
FrameReader::Event FrameReader::pop() {
  Event event = std::move(events_.front());
  events_.pop_front();
  return event;
}

Request parseRequest(std::string_view body) {
  Request request;
  if (!launcher::isValidUtf8(body)) return request;
  // No request has more than three fields: the fourth's start is enough to
  // tell that a body has too many, and nothing is copied before the command
  // is known.
  std::array<std::string_view, 4> fields;
  std::size_t count = 0;
  for (std::size_t start = 0; count < fields.size();) {
    const std::size_t comma = body.find(',', start);
    // An empty field counts too: "getfile,a," has three fields, the last one empty, and is
    // accepted. "getfile,a,b,c" reaches a count of 4 and matches no command.
    fields[count++] = body.substr(start, comma == std::string_view::npos ? comma : comma - start);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  const std::string_view command = fields[0];
  if (command == CMD_GETFILE && count == 3) {
    request.command = Command::GetFile;
    request.path = fields[1];
    request.prefix = fields[2];
  } else if (command == CMD_INITMD5 && count == 2) {
    request.command = Command::InitMd5;
    request.url = fields[1];
  } else if (command == CMD_DELETEFILE && count == 2) {
    request.command = Command::DeleteFile;
    request.path = fields[1];
  } else if (command == CMD_DELETEPATH && count == 2) {
    request.command = Command::DeletePath;
    request.path = fields[1];
  }
  return request;
}

// For the name "a.txt" and 300 data bytes the header is 05 00, the name, then 2C 01 00 00. A name
// over 65535 bytes is cut so that its length field still matches the bytes that follow.
Bytes replyHeader(std::string_view name, std::size_t dataLength) {
  Bytes out;
  out.reserve(6 + name.size());
  const auto nameLength = static_cast<std::uint16_t>(std::min<std::size_t>(name.size(), 0xFFFF));
  out.push_back(static_cast<std::uint8_t>(nameLength & 0xFF));
  out.push_back(static_cast<std::uint8_t>(nameLength >> 8));
  out.insert(out.end(), name.begin(), name.begin() + nameLength);
  const auto length = static_cast<std::uint32_t>(dataLength);
  for (int shift = 0; shift < 32; shift += 8) {
    out.push_back(static_cast<std::uint8_t>((length >> shift) & 0xFF));
  }
  return out;
}

Bytes encodeReply(std::string_view name, const Bytes& data) {
  Bytes out = replyHeader(name, data.size());
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

const Bytes& failureData() {
  static const Bytes failure{0xFF};
  return failure;
}

std::string policyText(std::string_view domain) {
  std::string text =
      "<?xml version=\"1.0\"?><cross-domain-policy>"
      "<site-control permitted-cross-domain-policies=\"all\"/>"
      "<allow-access-from domain=\"";
  text += domain;
  text += "\" to-ports=\"*\"/></cross-domain-policy>";
  // Added on its own because a zero inside the literal would end the text appended there.
  text.push_back('\0');
  return text;
}

}  // namespace hbnhelper
