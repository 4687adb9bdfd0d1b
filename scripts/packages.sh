# Debian packages the build and the tests need (sourced by the scripts).
BUILD_PACKAGES=(cmake ninja-build g++ pkg-config zlib1g-dev)
TEST_PACKAGES=(googletest libgtest-dev libgmock-dev libbenchmark-dev)
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64)
