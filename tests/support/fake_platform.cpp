/*
 * Wires the fake parts together and gives them a private folder on disk. The members are built in
 * their declaration order, so the folder, clock and desktop exist before the parts that take them.
 */
#include "tests/support/fake_platform.h"

#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace fake {

TempFolder::TempFolder() {
  std::random_device random;
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path candidate = base / ("fake-platform-" + std::to_string(random()));
    // False means the name is already taken, so another random one is tried; other errors throw.
    if (std::filesystem::create_directory(candidate)) {
      path_ = std::move(candidate);
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder under " + base.string());
}

TempFolder::~TempFolder() {
  // The error code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

FakePlatform::FakePlatform()
    : application_(clock_, desktop_), windows_(application_), system_(clock_, folder_.path()) {}

FakePlatform::~FakePlatform() = default;

platform::Http& FakePlatform::http() {
  if (realHttp_) return *realHttp_;
  return http_;
}

}  // namespace fake
