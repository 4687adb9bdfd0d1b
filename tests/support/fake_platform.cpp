/*
 * Wires the parts together in the order their members are declared, and chooses the HTTP client
 * anew at each http() call.
 */
#include "tests/support/fake_platform.h"

#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace fake {

FakePlatform::FakePlatform()
    : application_(clock_, desktop_), windows_(application_), system_(clock_, folder_.path()) {}

FakePlatform::~FakePlatform() = default;

platform::Http& FakePlatform::http() {
  if (realHttp_) return *realHttp_;
  return http_;
}

}  // namespace fake
