// The login screen's plain rules: placeholders, whole numbers of the
// settings texts, web addresses, machine identity, runtime key names, the
// server-info answer and its acceptance, the ad report's log line and the
// Flash verdict.
#include <gtest/gtest.h>

#include "common/text.h"
#include "login/ad_report_worker.h"
#include "login/flash_check.h"
#include "login/local_programs.h"
#include "login/promotion_settings.h"
#include "login/server_info_worker.h"

namespace {

// Copies the characters one to one, without a closing zero byte.
platform::Bytes bytes(const std::string& s) { return platform::Bytes(s.begin(), s.end()); }

// A placeholder without its closing brace stays as plain text, and an empty value simply removes
// the placeholder, so x={@mac} becomes x=.
TEST(Placeholders, CaseIgnoredAndReplacedTextNotSearchedAgain) {
  struct Case {
    const char* text;
    const char* mac;
    const char* pmid;
    const char* expected;
  } cases[] = {
      {"http://h/?m={@mac}", "AABB", "7", "http://h/?m=AABB"},
      {"http://h/?m={@MAC}&p={@PmId}", "AABB", "7", "http://h/?m=AABB&p=7"},
      {"{@mac}{@mac}", "1", "", "11"},
      // The promotion id holds a placeholder: it is not replaced again.
      {"a={@pmid}", "AABB", "{@mac}", "a={@mac}"},
      // The identity is filled first; a pmid placeholder it would form is not.
      {"{@mac}pmid}", "{@", "X", "{@pmid}"},
      {"no placeholder", "AABB", "7", "no placeholder"},
      {"{@mac", "AABB", "7", "{@mac"},
      {"x={@mac}", "", "", "x="},
  };
  for (const Case& c : cases)
    EXPECT_EQ(launcher::fillPlaceholders(c.text, c.mac, c.pmid), c.expected) << c.text;
}

// A filled text may not pass kMaxFilledBytes; a text without placeholders is
// never refused, whatever its length.
TEST(Placeholders, AFilledTextOverTheLimitIsRefused) {
  const std::size_t limit = launcher::kMaxFilledBytes;
  const std::string mac = "000C29AABBCC";
  struct Case {
    std::string text;
    bool filled;
  } cases[] = {
      {std::string(limit - mac.size(), 'a') + "{@mac}", true},  // exactly at the limit
      {std::string(limit - mac.size() + 1, 'a') + "{@mac}", false},
      {std::string(limit * 2, 'a'), true},
      {std::string(100000 * 6, ' ').replace(0, 6, "{@mac}"), false},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> filled = launcher::fillPlaceholders(c.text, mac, "");
    EXPECT_EQ(filled.has_value(), c.filled) << c.text.size();
    if (filled) {
      EXPECT_LE(filled->size(), std::max(limit, c.text.size()));
    }
  }
}

// The whole text must be a number that fits an int: 2147483647 is kept, one more gives 0 instead
// of wrapping or stopping at the limit. A caller cannot tell a real "0" from an unreadable text. A
// leading $ makes the digits hexadecimal, so $10 is 16.
TEST(WholeNumbers, NotANumberOrOverflowReadsAsZero) {
  const std::pair<const char*, int> cases[] = {
      {"299", 299},      {"-1", -1},         {"0", 0},
      {"", 0},           {"12px", 0},        {"2147483647", 2147483647},
      {"2147483648", 0}, {"-2147483649", 0}, {"99999999999999999999999", 0},
      {"$10", 16},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(launcher::readWholeNumber(text), expected) << text;
}

TEST(WebAddresses, OnlyHttpAndHttpsWithSomethingAfterTheScheme) {
  const std::pair<const char*, bool> cases[] = {
      {"http://127.0.0.1/a", true},  {"HTTPS://host", true},         {"http://", false},
      {"file:///etc/passwd", false}, {"javascript:alert(1)", false}, {"", false},
      {" http://host", false},       {"ftp://host", false},          {"{@pmid}", false},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(launcher::isWebAddress(text), expected) << text;
}

TEST(MachineIdentity, SortedUpperCaseHexJoinedWithoutSeparators) {
  using platform::NetworkAdapter;
  // The address of eth1 comes first because 000C sorts before 001A; the result does not depend on
  // the order in which the adapters are listed.
  EXPECT_EQ(launcher::machineIdentityText({{"eth0", {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}},
                                           {"eth1", {0x00, 0x0C, 0x29, 0xAA, 0xBB, 0xCC}}}),
            "000C29AABBCC001A2B3C4D5E");
  // The same address twice appears twice; an adapter without one is left out.
  EXPECT_EQ(launcher::machineIdentityText({{"a", {0xDE, 0xAD}}, {"b", {}}, {"c", {0xDE, 0xAD}}}),
            "DEADDEAD");
  // Without adapters the identity is empty, a value that fillPlaceholders accepts as well.
  EXPECT_EQ(launcher::machineIdentityText({}), "");
}

// From v2.0.50727 the three characters 2.0 are read and the rest is ignored. In v4x the x falls
// within those three, so the text is no number and gives 0, the answer for every key that names no
// version.
TEST(RuntimeKeys, UpToThreeCharactersAfterALowerCaseV) {
  const std::pair<const char*, double> cases[] = {
      {"v2.0.50727", 2.0}, {"v3.5", 3.5}, {"v4", 4}, {"v4.0", 4.0}, {"v1.1.4322", 1.1},
      {"V4", 0},           {"4.0", 0},    {"vx", 0}, {"v", 0},      {"CDF", 0},
      {"v4x", 0},          {"v.5", 0.5},
  };
  for (const auto& [key, expected] : cases)
    EXPECT_DOUBLE_EQ(launcher::runtimeVersionOfKey(key), expected) << key;
}

// Code 1 is accepted for every zone listed here. Another code must equal the zone read as a
// number, so 12 matches "012" but not "12a". An empty zone does not match code 0, although
// readWholeNumber would read it as 0, and a negative code is refused even for the zone "-1".
TEST(ServerInfo, AcceptedForCodeOneOrTheZoneItWasAskedFor) {
  struct Case {
    std::int64_t code;
    const char* zone;
    bool accepted;
  } cases[] = {
      {1, "12", true},  {12, "12", true},  {0, "12", false},   {13, "12", false},
      {1, "", true},    {-1, "", false},   {0, "", false},     {-1, "abc", false},
      {1, "abc", true}, {12, "012", true}, {12, "12a", false}, {-1, "-1", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(launcher::serverInfoAccepted(c.code, c.zone), c.accepted)
        << c.code << " for zone '" << c.zone << "'";
}

// Three outcomes are kept apart: no answer at all when the body is refused, an answer without a
// code when none can be read as a number, and an answer with its code. Blanks around the number
// are ignored, so " 12 " gives 12.
TEST(ServerInfo, AnswersAreReadSafely) {
  struct Case {
    const char* body;
    bool document;
    std::optional<std::int64_t> code;
    const char* name;
  } cases[] = {
      {"<r><code>1</code><server_name>East</server_name></r>", true, 1, "East"},
      {"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<r><code> 12 </code>"
       "<server_name>东区</server_name></r>",
       true, 12, "东区"},
      {"<r><result><code>7</code><server_name>Deep</server_name></result></r>", true, 7, "Deep"},
      // Each child before its descendants: the outer code wins over a deeper one.
      {"<r><a><code>3</code></a><code>4</code></r>", true, 3, ""},
      {"<r><code>1</code><server_name></server_name></r>", true, 1, ""},
      {"<r><code>one</code></r>", true, std::nullopt, ""},
      {"<r><code>1</code>", false, std::nullopt, ""},
      {"not xml", false, std::nullopt, ""},
      {"", false, std::nullopt, ""},
      // The root itself is not searched.
      {"<code>1</code>", true, std::nullopt, ""},
      // A document type declaration is refused, with its entities.
      {"<!DOCTYPE r [<!ENTITY x \"1\">]><r><code>&x;</code></r>", false, std::nullopt, ""},
      {"<!DOCTYPE r SYSTEM \"file:///etc/passwd\"><r><code>1</code></r>", false, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    const auto answer = launcher::readServerInfoAnswer(bytes(c.body));
    ASSERT_EQ(answer.has_value(), c.document) << c.body;
    // A refused body has no fields to compare.
    if (!answer) continue;
    EXPECT_EQ(answer->code, c.code) << c.body;
    EXPECT_EQ(answer->serverName, c.name) << c.body;
  }
}

// The text is well formed, so its 200 levels are the only ground for refusing it.
TEST(ServerInfo, DeepNestingIsRefused) {
  std::string deep;
  for (int i = 0; i < 200; ++i) deep += "<a>";
  deep += "<code>1</code>";
  for (int i = 0; i < 200; ++i) deep += "</a>";
  EXPECT_FALSE(launcher::readServerInfoAnswer(bytes(deep)).has_value());
}

// The zone is percent-encoded before it replaces %s, so characters such as & and # cannot start
// another field: 1&x=2#f becomes 1%26x%3D2%23f.
TEST(ServerInfo, AddressFromTheOverrideOrThePatternWithTheZoneAsOneValue) {
  EXPECT_EQ(launcher::serverInfoAddress("", "http://h/i?z=%s", "12"), "http://h/i?z=12");
  EXPECT_EQ(launcher::serverInfoAddress("http://o/?z=%s", "http://h/?z=%s", "12"),
            "http://o/?z=12");
  // An override of blanks counts as none; when the pattern is blank too, the address is empty and
  // nothing is thrown.
  EXPECT_EQ(launcher::serverInfoAddress("  ", "http://h/?z=%s", "3"), "http://h/?z=3");
  EXPECT_EQ(launcher::serverInfoAddress("", " ", "3"), "");
  EXPECT_EQ(launcher::serverInfoAddress("", "http://h/?z=%s", "1&x=2#f"),
            "http://h/?z=1%26x%3D2%23f");
  // A pattern with another conversion than %s is an error, not an address without a zone.
  EXPECT_THROW(launcher::serverInfoAddress("", "http://h/?z=%d", "1"), launcher::FormatError);
}

// The limit counts the answer alone, not the prefix or the address. A CR LF pair turns into one
// blank, just as a lone CR or LF does.
TEST(AdReport, LogLineCarriesAtMost200CharactersOnOneLine) {
  EXPECT_EQ(launcher::adReportLogLine("http://a/r", "ok"), "sendad:http://a/r:ok");
  EXPECT_EQ(launcher::adReportLogLine("", ""), "sendad::");
  EXPECT_EQ(launcher::adReportLogLine("u", "a\r\nb\nc\rd"), "sendad:u:a b c d");
  EXPECT_EQ(launcher::adReportLogLine("u", std::string(500, 'x')),
            "sendad:u:" + std::string(200, 'x'));
  // Characters, not bytes: 201 Chinese characters keep 200 whole ones.
  std::string chinese;
  // The character takes three bytes in UTF-8, so 200 of them are the first 600 bytes of the text.
  for (int i = 0; i < 201; ++i) chinese += "区";
  EXPECT_EQ(launcher::adReportLogLine("u", chinese), "sendad:u:" + chinese.substr(0, 600));
}

// The two fields may come in either order, and a missing one gives an empty text. Only %20 is
// decoded: a%20b%2Cc becomes "a b%2Cc", with %2C left as it stands.
TEST(FlashVerdict, VersionTextsFromTheAddress) {
  struct Case {
    const char* address;
    const char* version;
    const char* full;
  } cases[] = {
      {"http://dl/flash?fls_v=10&fls_rv=WIN%2010,1,2", "10", "WIN 10,1,2"},
      {"http://dl/flash?fls_v=9.0&fls_rv=a%20b%2Cc", "9.0", "a b%2Cc"},
      {"http://dl/flash", "", ""},
      {"http://dl/?fls_rv=%20%20&fls_v=11", "11", "  "},
  };
  for (const Case& c : cases) {
    const launcher::FlashVerdict v = launcher::readFlashVerdict(c.address);
    EXPECT_EQ(v.version, c.version) << c.address;
    EXPECT_EQ(v.fullVersion, c.full) << c.address;
  }
  // An empty address is no verdict, while about:blank is one without naming the page. The page
  // name is compared without regard to case, and it is not enough that the address merely contains
  // it, as the second address does.
  EXPECT_FALSE(launcher::isFlashVerdict("", "checkflashver.php"));
  EXPECT_FALSE(
      launcher::isFlashVerdict("http://m/x/zqx_checkflashver.php?agent=orvu", "checkflashver.php"));
  EXPECT_TRUE(launcher::isFlashVerdict("http://m/x/CheckFlashVer.php", "checkflashver.php"));
  EXPECT_TRUE(launcher::isFlashVerdict("about:blank", "checkflashver.php"));
}

}  // namespace
