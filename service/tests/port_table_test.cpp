// The port table and the command line.
#include "service/port_table.h"

#include <gtest/gtest.h>

namespace hbnhelper {
namespace {

// An unknown product name gives nullopt and no default pair.
TEST(PortTableTest, RowsAndCommandLine) {
  EXPECT_EQ(portsOfProduct("HBN"), (Ports{8484, 8585}));
  EXPECT_EQ(portsOfProduct("ZQX"), (Ports{8485, 8586}));
  EXPECT_EQ(portsOfProduct("WYT"), (Ports{8486, 8587}));
  EXPECT_EQ(portsOfProduct("XYZ"), std::nullopt);

  struct Case {
    std::vector<std::string> arguments;
    std::optional<Ports> ports;
  };
  // With fewer than two arguments the pair is 8485 and 8586, even when the single one is valid. A
  // third argument is ignored. One bad value fails the whole pair: 70000 is above 65535, the
  // highest port number.
  const std::vector<Case> cases = {
      {{}, Ports{8485, 8586}},
      {{"9000"}, Ports{8485, 8586}},
      {{"9000", "9001"}, Ports{9000, 9001}},
      {{"9000", "9001", "extra"}, Ports{9000, 9001}},
      {{"x", "9001"}, std::nullopt},
      {{"9000", "70000"}, std::nullopt},
      {{"-1", "9001"}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(portsFromCommandLine(c.arguments), c.ports) << c.arguments.size();
  }
}

}  // namespace
}  // namespace hbnhelper
