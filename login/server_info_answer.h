// The server-info service's answer and its request address, as plain
// functions: the XML answer's code and server_name, whether a code is
// accepted for a zone, and the address asked with the zone in it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/types.h"
#include "platform/xml_reader.h"

namespace launcher {

struct ServerInfoAnswer {
  std::optional<std::int64_t> code;  // nullopt: no code element, or not a number
  std::string serverName;
};

// The first element of that name below the root, in document order (each
// child before its own descendants, then the next child).
const platform::XmlElement* findElement(const platform::XmlElement& root, const std::string& name);

// Reads the answer's code and server_name; nullopt when the body is not an
// XML document.
std::optional<ServerInfoAnswer> readServerInfoAnswer(const platform::Bytes& body);

// Code 1 is accepted for any zone; otherwise the code must equal the zone
// read as a whole number. An empty or non-numeric zone takes only code 1.
bool serverInfoAccepted(std::int64_t code, const std::string& zone);

// The request address: the override when it is not blank, else the
// profile's pattern; its "%s" takes the zone (percent-encoded, so that the
// zone stays one query value). Empty when there is no address to ask.
std::string serverInfoAddress(const std::string& override, const std::string& pattern,
                              const std::string& zone);

}  // namespace launcher
