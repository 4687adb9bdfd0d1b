// The launcher's HTTP client takes the proxy the player set, as the pages in
// its browser do: on Windows the current user's Internet Options (a named
// proxy and its bypass list, or a configuration script), on Linux the
// http_proxy and no_proxy variables. The test's own server plays the proxy:
// it answers the absolute address a client sends to a proxy. The resource
// service's client goes direct whatever is set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "test_http_server.h"

#ifdef _WIN32
// clang-format off
#include <windows.h>
// clang-format on
#include "platform/win32/winhttp_http.h"
#else
#include "platform/posix/curl_http.h"
#endif

namespace testing_http {
namespace {

// An address no resolver knows: only a proxy can answer for it.
constexpr char kFarAddress[] = "http://update.invalid/ver.txt";
// The request line a proxy gets for it names the address whole; WinHTTP
// writes the port out.
constexpr char kAsProxied[] =
#ifdef _WIN32
    "http://update.invalid:80/ver.txt";
#else
    "http://update.invalid/ver.txt";
#endif

#ifdef _WIN32
using UserHttp = platform::win32::WinHttpHttp;

constexpr wchar_t kConnections[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";
constexpr wchar_t kSettings[] = L"DefaultConnectionSettings";

// Internet Options' record of the connection settings: version, counter,
// flags (1 direct, 2 named proxy, 4 configuration script, 8 detection),
// then the proxy, its bypass list and the script's address, each a length
// and its characters.
std::vector<BYTE> connectionSettings(DWORD flags, const std::string& proxy,
                                     const std::string& bypass, const std::string& script) {
  std::vector<BYTE> record;
  const auto word = [&](DWORD value) {
    for (int i = 0; i < 4; ++i) record.push_back(static_cast<BYTE>(value >> (8 * i)));
  };
  const auto text = [&](const std::string& value) {
    word(static_cast<DWORD>(value.size()));
    record.insert(record.end(), value.begin(), value.end());
  };
  word(0x46);
  word(1);
  word(flags);
  text(proxy);
  text(bypass);
  text(script);
  record.resize(record.size() + 32, 0);
  return record;
}

class UserProxyTest : public ::testing::Test {
 protected:
  UserProxyTest() {
    RegCreateKeyExW(HKEY_CURRENT_USER, kConnections, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                    &key_, nullptr);
    DWORD size = 0;
    if (RegQueryValueExW(key_, kSettings, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
      saved_.emplace(size);
      RegQueryValueExW(key_, kSettings, nullptr, nullptr, saved_->data(), &size);
    }
  }
  ~UserProxyTest() override {
    if (saved_)
      RegSetValueExW(key_, kSettings, 0, REG_BINARY, saved_->data(),
                     static_cast<DWORD>(saved_->size()));
    else
      RegDeleteValueW(key_, kSettings);
    RegCloseKey(key_);
  }
  void setProxy(const std::string& proxy, const std::string& bypass) {
    set(connectionSettings(1 | 2, proxy, bypass, ""));
  }
  void setScript(const std::string& address) { set(connectionSettings(1 | 4, "", "", address)); }
  void setDirect() { set(connectionSettings(1, "", "", "")); }

  TestHttpServer server;

 private:
  void set(const std::vector<BYTE>& record) {
    ASSERT_EQ(RegSetValueExW(key_, kSettings, 0, REG_BINARY, record.data(),
                             static_cast<DWORD>(record.size())),
              ERROR_SUCCESS);
  }
  HKEY key_ = nullptr;
  std::optional<std::vector<BYTE>> saved_;
};
#else
using UserHttp = platform::posix::CurlHttp;

class UserProxyTest : public ::testing::Test {
 protected:
  UserProxyTest() {
    for (const char* name : kNames)
      if (const char* value = std::getenv(name)) saved_.emplace_back(name, value);
  }
  ~UserProxyTest() override {
    for (const char* name : kNames) unsetenv(name);
    for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
  }
  void setProxy(const std::string& proxy, const std::string& bypass) {
    setDirect();
    setenv("http_proxy", ("http://" + proxy).c_str(), 1);
    if (!bypass.empty()) setenv("no_proxy", bypass.c_str(), 1);
  }
  void setDirect() {
    for (const char* name : kNames) unsetenv(name);
  }

  TestHttpServer server;

 private:
  static constexpr const char* kNames[] = {"http_proxy", "HTTP_PROXY", "no_proxy",
                                           "NO_PROXY",   "all_proxy",  "ALL_PROXY"};
  std::vector<std::pair<std::string, std::string>> saved_;
};
#endif

platform::HttpOptions shortOptions() {
  platform::HttpOptions options;
  options.connectTimeoutMs = 5000;
  options.inactivityTimeoutMs = 5000;
  return options;
}

std::string bodyOf(const platform::HttpResult& result) {
  return std::string(result.body.begin(), result.body.end());
}

TEST_F(UserProxyTest, TheNamedProxyCarriesTheRequestAndItsBypassListGoesDirect) {
  server.setBody(kAsProxied, "1.0.9.0 through the proxy");
  const std::string proxy = "127.0.0.1:" + std::to_string(server.port());
  struct Case {
    const char* name;
    std::string bypass;
    bool throughProxy;
  };
  const Case cases[] = {
      {"no bypass list", "", true},
      {"another host bypasses", "example.invalid", true},
      {"the host bypasses", "update.invalid", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setProxy(proxy, c.bypass);
    const int before = server.requests(kAsProxied);
    const platform::HttpResult result = UserHttp().get(kFarAddress, shortOptions(), {});
    EXPECT_EQ(result.ok, c.throughProxy) << result.error;
    EXPECT_EQ(server.requests(kAsProxied) - before, c.throughProxy ? 1 : 0);
    if (c.throughProxy) {
      EXPECT_EQ(bodyOf(result), "1.0.9.0 through the proxy");
    }
  }
}

TEST_F(UserProxyTest, WithoutAProxyAndForTheServiceTheRequestGoesDirect) {
  server.setBody("/ver.txt", "direct");
  setDirect();
  EXPECT_EQ(bodyOf(UserHttp().get(server.url("/ver.txt"), shortOptions(), {})), "direct");

  // The service talks to its content server directly whatever the player set.
  server.setBody(kAsProxied, "through the proxy");
  setProxy("127.0.0.1:" + std::to_string(server.port()), "");
  const platform::HttpResult result =
      UserHttp(UserHttp::Proxy::None).get(kFarAddress, shortOptions(), {});
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(server.requests(kAsProxied), 0);
}

#ifdef _WIN32
// A configuration script (PAC) decides per address, as it does for the page.
TEST_F(UserProxyTest, AConfigurationScriptNamesTheProxyForTheAddress) {
  const std::string proxy = "127.0.0.1:" + std::to_string(server.port());
  server.setAnswer("/proxy.pac", 200,
                   "function FindProxyForURL(url, host) {\n"
                   "  if (host == \"update.invalid\") return \"PROXY " +
                       proxy +
                       "\";\n"
                       "  return \"DIRECT\";\n"
                       "}\n");
  server.setBody(kAsProxied, "scripted");
  setScript(server.url("/proxy.pac"));
  const platform::HttpResult result = UserHttp().get(kFarAddress, shortOptions(), {});
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(bodyOf(result), "scripted");
  EXPECT_GE(server.requests("/proxy.pac"), 1);
}
#endif

}  // namespace
}  // namespace testing_http
