// The development site in-process on a free loopback port: its pages carry
// what the launcher and the tests rely on, its scenario switches work, and
// the content server's checksum list matches its files.
#include <gtest/gtest.h>
#include <httplib.h>
#include <zlib.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/checksum.h"
#include "common/checksum_list_codec.h"
#include "devsite/dev_site.h"

namespace {

// Every fixture test gets a site of its own on a port the system picks and asks it over real HTTP,
// so statuses and bodies are judged as a client receives them. Tests that need another scenario,
// or two sites, build theirs themselves. The site remembers things between requests, such as the
// last key count, whether the first login page was given and whether the gate is open, so the
// order of the requests is part of what is tested. The checksum list is read with the launcher's
// decoder and compared with the files the same site serves.
class DevSiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    devsite::Options options;
    options.port = 0;
    // The page test expects this text back unchanged from loginver2.html, so the two must be
    // edited together.
    options.versionAnswer = "1.0.9.0|0a1b2c3d|2|http://127.0.0.1/download/x.exe";
    site_ = std::make_unique<devsite::DevSite>(options);
    // A fatal failure here ends SetUp, and GoogleTest then skips the test body, so no test meets a
    // null client_.
    ASSERT_TRUE(site_->start());
    client_ = std::make_unique<httplib::Client>("127.0.0.1", site_->port());
    // In seconds: a site that stops answering fails the test instead of hanging the run.
    client_->set_connection_timeout(5);
    client_->set_read_timeout(5);
  }

  // (status, body); status 0 when no answer came.
  std::pair<int, std::string> get(const std::string& path) {
    const auto result = client_->Get(path.c_str());
    // A result without an answer must not be dereferenced. Status 0 equals none of the expected
    // statuses, so a lost connection fails the comparison in the page test.
    if (!result) return {0, {}};
    return {result->status, result->body};
  }

  // The pages write absolute addresses with the port in them, and the port differs from run to
  // run, so expected links are built from this.
  std::string host() const { return "127.0.0.1:" + std::to_string(site_->port()); }

  // Declared before client_, so it is destroyed after it: the client closes its connection while
  // the site still exists.
  std::unique_ptr<devsite::DevSite> site_;
  std::unique_ptr<httplib::Client> client_;
};

TEST_F(DevSiteTest, PagesCarryWhatTheLauncherUses) {
  struct Case {
    std::string path;
    int status;
    // Pieces that must each occur somewhere in the body, in no fixed order. An empty list leaves
    // only the status to be checked.
    std::vector<std::string> contains;
  };
  const std::string h = host();
  // The rows run in this order against one site, and some depend on the row before.
  // "/keycount?n=3" stores the 3 that the plain "/keycount" then returns; "/typed" and "/where"
  // work the same way, and "focused=1" on keys is what makes "id=focused" answer "keys". Keep such
  // rows together when adding others.
  const std::vector<Case> cases = {
      {"/mini/login.html?",
       200,
       {"action=\"http://" + h + "/kestro_gameboot.php\"", "name=\"zoneid\"", "name=\"pid\"",
        "name=\"qid\"", "id=\"username\""}},
      {"/mini/login.html?scenario=auto", 200, {".submit()"}},
      {"/kestro_gameboot.php?zoneid=2&pid=p&qid=q",
       200,
       {"http://" + h + "/client_command.html?", "window.open(",
        "href=\"http://" + h + "/mini/login.html?\"", "data-zone=\"2\""}},
      {"/kestro_gameboot.php?zoneid=1&command=screen%3Dfull", 200, {"send('screen=full')"}},
      // The login page's ways to the game and the AIR client.
      {"/mini/login.html?",
       200,
       {"id=\"boot12\" href=\"http://" + h + "/kestro_gameboot.php?zoneid=12&amp;pid=orvu",
        "inFrame('http://" + h + "/kestro_gameboot.php?zoneid=12%26pid=orvu%26qid=1001')",
        "/kestro_airgameboot.php?pid=orvu&amp;qid=1001&amp;thisdomain="}},
      {"/mini/bootframe.html?to=http%3A%2F%2Fg%2Fkestro_gameboot.php%3Fzoneid%3D12",
       200,
       {"location.href='http://g/kestro_gameboot.php?zoneid=12'"}},
      // The game page's commands, new window, key counter, timed command and return.
      {"/kestro_gameboot.php?zoneid=12&command=screen%3D1024*768&delay=1500&back=4000",
       200,
       {"send('screen=1024*768');},1500)", "/mini/login.html?';},4000)", "send('screen=0*0')",
        "send('restart=1')", "target=\"_blank\"", "id=\"keys\"", "id=\"count\""}},
      {"/kestro_airgameboot.php?zoneid=12", 200, {"AIR client"}},
      // The AIR login page: its ways to the AIR client and, passed through, to the game.
      {"/mini/airlogin.html?mac=00AA",
       200,
       {"action=\"http://" + h + "/kestro_airgameboot.php\"", "name=\"thisdomain\" value=\"" + h,
        "id=\"air12\" href=\"http://" + h +
            "/kestro_airgameboot.php?pid=orvu&amp;qid=1001&amp;thisdomain=" + h +
            "&amp;zoneid=12&amp;agent=dev\"",
        "id=\"web12\" href=\"http://" + h +
            "/kestro_gameboot.php?zoneid=12&amp;pid=orvu&amp;qid=1001&amp;iswd=1\""}},
      {"/mini/airlogin.html?scenario=boot", 200, {"getElementById('air12').href"}},
      {"/mini/airlogin.html?scenario=passthrough", 200, {"getElementById('web12').href"}},
      {"/help.html", 200, {"help page"}},
      {"/keycount?n=3", 200, {"3"}},
      {"/keycount", 200, {"3"}},
      {"/typed?account=%E7%8E%A9%E5%AE%B6%207", 200, {"玩家 7"}},
      {"/typed", 200, {"玩家 7"}},
      {"/where?id=keys&x=5&y=6&w=70&h=80", 200, {"5 6 70 80"}},
      {"/where?id=keys", 200, {"5 6 70 80"}},
      {"/where?id=keys&focused=1", 200, {}},
      {"/where?id=focused", 200, {"keys"}},
      {"/zqxloginexeweb/orvu/loginver2.html?cldver=1_2",
       200,
       {"1.0.9.0|0a1b2c3d|2|http://127.0.0.1/download/x.exe"}},
      {"/serverinfo.xml?zoneid=7", 200, {"<code>1</code>", "<server_name>", "7区"}},
      {"/checkflashver/zqx_checkflashver.php?agent=orvu&scenario=oldflash",
       200,
       {"/flashplayer/download.html?fls_v=11.2&fls_rv="}},
      {"/adreport.php?pid=1", 200, {"ok"}},
      {"/mini/login.html?scenario=fail", 500, {}},
      {"/kestro_gameboot.php?zoneid=1&scenario=notfound", 404, {}},
      {"/download/../CMakeCache.txt", 404, {}},
      {"/content/no/such/file", 404, {}},
  };
  for (const Case& c : cases) {
    const auto [status, body] = get(c.path);
    EXPECT_EQ(status, c.status) << c.path;
    for (const std::string& text : c.contains)
      EXPECT_NE(body.find(text), std::string::npos) << c.path << " lacks " << text;
  }
  // The Flash check page leaves at once only in the "oldflash" scenario;
  // else it judges the plug-in the browser presents (tests/e2e/flash_e2e.sh).
  EXPECT_EQ(get("/checkflashver/zqx_checkflashver.php?agent=orvu").second.find("fls_v=11.2"),
            std::string::npos);
  // Without a scenario the AIR login page must wait for the player, so no script in it may set an
  // address.
  EXPECT_EQ(get("/mini/airlogin.html?").second.find("location.href"), std::string::npos);
}

// The boot scenarios send the player on from the run's first login page only.
TEST(DevSiteBoot, OnlyTheFirstLoginPageOfTheRunGoesOnToTheGame) {
  // A new site for each scenario: the page that goes on is given once per site, so a shared one
  // would have spent it on the first scenario.
  for (const char* scenario : {"boot", "bootframe", "bootgated"}) {
    devsite::Options options;
    options.port = 0;
    options.scenario = scenario;
    // Added to the end of the game's address: "...&qid=1001" becomes "...&qid=1001&back=10", which
    // is the address looked for below.
    options.gameQuery = "back=10";
    devsite::DevSite site(options);
    ASSERT_TRUE(site.start());
    httplib::Client client("127.0.0.1", site.port());
    client.set_read_timeout(5);
    const std::string address = "http://127.0.0.1:" + std::to_string(site.port()) +
                                "/kestro_gameboot.php?zoneid=12&pid=orvu&qid=1001&back=10";
    const auto first = client.Get("/mini/login.html?");
    ASSERT_TRUE(first);
    EXPECT_NE(first->body.find(address), std::string::npos) << scenario;
    // The same request as before, so only what the site remembers can make the answer differ.
    const auto second = client.Get("/mini/login.html?");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->body.find(address), std::string::npos) << scenario;
  }
}

// The gated login page asks the gate until it opens; the gate stays open.
TEST(DevSiteBoot, TheBootGateOpensOnceAskedAndStaysOpen) {
  devsite::Options options;
  options.port = 0;
  options.scenario = "bootgated";
  devsite::DevSite site(options);
  ASSERT_TRUE(site.start());
  httplib::Client client("127.0.0.1", site.port());
  client.set_read_timeout(5);
  const auto page = client.Get("/mini/login.html?");
  ASSERT_TRUE(page);
  EXPECT_NE(page->body.find("/bootgate?t="), std::string::npos);
  // The order matters: a plain ask and "open=0" leave the gate closed, "open=1" is already
  // answered with "open", and the last plain ask shows that the gate kept that state.
  for (const auto& [ask, expected] :
       std::vector<std::pair<std::string, std::string>>{{"/bootgate", "closed"},
                                                        {"/bootgate?open=0", "closed"},
                                                        {"/bootgate?open=1", "open"},
                                                        {"/bootgate", "open"}}) {
    const auto answer = client.Get(ask);
    ASSERT_TRUE(answer) << ask;
    EXPECT_EQ(answer->body, expected) << ask;
  }
}

// The entries of a checksum list as the resource cache service reads them.
std::map<std::string, std::string> decodeList(const std::string& packed) {
  // Built from iterators rather than a C string, so zero bytes within the packed list are kept.
  return launcher::decodeChecksumList(launcher::Bytes(packed.begin(), packed.end()));
}

TEST_F(DevSiteTest, ChecksumListMatchesTheContentFiles) {
  const auto [status, packed] = get("/content/updatelist.dat");
  ASSERT_EQ(status, 200);
  const auto entries = decodeList(packed);
  // An empty list would pass the loop below without a single file being compared.
  ASSERT_FALSE(entries.empty());
  for (const auto& [path, sum] : entries) {
    const auto [fileStatus, body] = get("/content/" + path);
    ASSERT_EQ(fileStatus, 200) << path;
    // The inner call, with a null buffer, gives zlib's starting value; the outer one runs the
    // whole body through it. The list holds text, so the number goes through checksumText before
    // it is compared.
    const auto crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(body.data()),
                           static_cast<uInt>(body.size()));
    EXPECT_EQ(sum, launcher::checksumText(static_cast<std::uint32_t>(crc))) << path;
  }
}

// What the site encodes must come back whole from the launcher's decoder. The pair with the empty
// value shows that a record of length zero still yields an entry.
TEST(DevSiteEncoding, RecordsAreLengthPrefixedKeyThenValue) {
  const std::string packed = devsite::encodeChecksumList({{"a/b", "0123abcd"}, {"c", ""}});
  EXPECT_EQ(decodeList(packed),
            (std::map<std::string, std::string>{{"a/b", "0123abcd"}, {"c", ""}}));
}

TEST(DevSitePort, ASecondSiteOnTheSamePortDoesNotStart) {
  devsite::Options options;
  options.port = 0;
  devsite::DevSite first(options);
  ASSERT_TRUE(first.start());
  // The first site's real port, known only once it has started. That site lives to the end of the
  // test and so keeps the port taken; with 0 left here the second would be given a free port of
  // its own.
  options.port = first.port();
  devsite::DevSite second(options);
  EXPECT_FALSE(second.start());
}

}  // namespace
