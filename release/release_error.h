// What the release tool refuses, with the message the operator reads.
#pragma once

#include <stdexcept>

namespace release {

class ReleaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace release
