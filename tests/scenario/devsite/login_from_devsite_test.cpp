// The login screen's workers against the development site on a loopback
// port, through the real HTTP client and the real XML reader: each of the
// site's server-info answers, and the ad report's answer.
#include <gtest/gtest.h>

#include "devsite/dev_site.h"
#include "login/ad_report_worker.h"
#include "login/server_info_worker.h"
#include "platform/posix/curl_http.h"

namespace {

// Starts a development site inside the test process and sends it real HTTP requests over loopback.
// The constructor starts the site and throws if it can't, get() builds the address from the port
// the site reports, and the tests hand the returned body to the launcher's own readers and rules.
// The destructor stops the site, so a new test begins with a new one.
class LoginFromDevSiteTest : public ::testing::Test {
 protected:
  LoginFromDevSiteTest() {
    devsite::Options options;
    // Port 0 lets the system choose a free port, which is why get() has to ask the site for the
    // number.
    options.port = 0;
    site = std::make_unique<devsite::DevSite>(options);
    if (!site->start()) throw std::runtime_error("the development site did not start");
  }
  ~LoginFromDevSiteTest() override { site->stop(); }

  platform::HttpResult get(const std::string& path) {
    platform::HttpOptions options;
    options.maxBodyBytes = 64 * 1024;
    options.connectTimeoutMs = 5000;
    options.inactivityTimeoutMs = 5000;
    return curl.get("http://127.0.0.1:" + std::to_string(site->port()) + path, options, {});
  }

  std::unique_ptr<devsite::DevSite> site;
  platform::posix::CurlHttp curl{platform::posix::CurlHttp::Proxy::None};
};

TEST_F(LoginFromDevSiteTest, EachServerInfoAnswerIsJudgedAsTheTitleRuleSays) {
  struct Case {
    const char* answer;
    const char* zone;
    bool titled;  // accepted with a name to show
  } cases[] = {
      {"accepted", "12", true}, {"zone", "12", true},       {"refused", "12", false},
      {"nested", "12", true},   {"emptyname", "12", false}, {"malformed", "12", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    const platform::HttpResult result =
        get(std::string("/serverinfo.xml?zoneid=") + c.zone + "&answer=" + c.answer);
    ASSERT_TRUE(result.ok) << result.error;
    const auto answer = launcher::readServerInfoAnswer(result.body);
    // The order guards the dereferences: an unreadable body gives no answer, and an answer may
    // lack a code. An accepted code with an empty name still counts as untitled.
    const bool titled = answer && answer->code &&
                        launcher::serverInfoAccepted(*answer->code, c.zone) &&
                        !answer->serverName.empty();
    EXPECT_EQ(titled, c.titled);
    if (titled) {
      EXPECT_EQ(answer->serverName, std::string("盐泽 ") + c.zone + "区 · 开发服");
    }
  }
}

TEST_F(LoginFromDevSiteTest, TheAdReportAnswersWhatItGot) {
  const platform::HttpResult result = get("/adreport.php?mac=00AA&pmid=7");
  ASSERT_TRUE(result.ok);
  const std::string body(result.body.begin(), result.body.end());
  EXPECT_EQ(launcher::adReportLogLine("u", body), "sendad:u:ok mac=00AA pmid=7");
}

// The three requests are identical, so only their order decides the answer; another request for
// this page before them would shift the count.
TEST_F(LoginFromDevSiteTest, TheFlakyLoginPageFailsTwiceThenServes) {
  EXPECT_EQ(get("/mini/login.html?scenario=flakylogin").status, 503);
  EXPECT_EQ(get("/mini/login.html?scenario=flakylogin").status, 503);
  const platform::HttpResult third = get("/mini/login.html?scenario=flakylogin");
  EXPECT_TRUE(third.ok);
}

}  // namespace
