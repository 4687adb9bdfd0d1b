#include "update/version_order.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(VersionOrderTest, VersionsComparePieceByPieceAsNumbers) {
  struct Case {
    const char* a;
    const char* b;
    std::optional<int> order;
  };
  const Case cases[] = {
      {"1.0.9.0", "1.0.8.0", 1},
      {"1.0.8.0", "1.0.9.0", -1},
      {"1.0.10.0", "1.0.9.0", 1},  // numbers, not texts
      {"1.0.9.0", "1.0.9.0", 0},
      {"1.0.9", "1.0.9.0", 0},  // a missing piece is 0
      {"1.0.9.1", "1.0.9", 1},
      {"2", "1.99.99.99", 1},
      {"01.0", "1.0", 0},
      {"4294967296.0", "4294967295.9", 1},  // beyond 32 bits
      {"1.0.9.0", "", std::nullopt},
      {"1.0.9.0-beta", "1.0.8.0", std::nullopt},
      {"1..9", "1.0.8", std::nullopt},
      {"1.0.", "1.0", std::nullopt},
      {".1", "0.1", std::nullopt},
      {"+1.0", "1.0", std::nullopt},
      {"-1.0", "1.0", std::nullopt},
      {" 1.0", "1.0", std::nullopt},
      {"1.0", "1.0 ", std::nullopt},
      {"1.0.9.0", "9999999999999999999.0", std::nullopt},  // a piece too long to be a number
  };
  for (const Case& c : cases) {
    EXPECT_EQ(launcher::compareVersions(c.a, c.b), c.order) << c.a << " / " << c.b;
    // Newer only when it is a version and above.
    EXPECT_EQ(launcher::isNewerVersion(c.a, c.b), c.order == 1) << c.a << " / " << c.b;
  }
}

}  // namespace
