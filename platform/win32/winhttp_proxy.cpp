#include "platform/win32/winhttp_proxy.h"

// clang-format off
#include <windows.h>
#include <winhttp.h>
// clang-format on

#include <memory>
#include <optional>

namespace platform::win32 {
namespace {

// A string WinHTTP allocated for the caller.
struct GlobalText {
  LPWSTR text = nullptr;
  ~GlobalText() {
    if (text != nullptr) GlobalFree(text);
  }
  std::wstring value() const { return text != nullptr ? std::wstring(text) : std::wstring(); }
};

struct SessionCloser {
  void operator()(void* handle) const { WinHttpCloseHandle(handle); }
};

// What a configuration script or automatic detection gives for url;
// nullopt when neither answers.
std::optional<ProxyRoute> scriptedRoute(const std::wstring& url, bool detect,
                                        const std::wstring& script) {
  // A session of its own, synchronous: the lookup blocks until it has an
  // answer (the transfer's session is asynchronous).
  const std::unique_ptr<void, SessionCloser> session(
      WinHttpOpen(L"Mozilla/4.0", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                  WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) return std::nullopt;
  WINHTTP_AUTOPROXY_OPTIONS options{};
  if (!script.empty()) {
    options.dwFlags |= WINHTTP_AUTOPROXY_CONFIG_URL;
    options.lpszAutoConfigUrl = script.c_str();
  }
  if (detect) {
    options.dwFlags |= WINHTTP_AUTOPROXY_AUTO_DETECT;
    options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
  }
  options.fAutoLogonIfChallenged = TRUE;
  WINHTTP_PROXY_INFO info{};
  if (!WinHttpGetProxyForUrl(session.get(), url.c_str(), &options, &info)) return std::nullopt;
  const GlobalText proxy{info.lpszProxy};
  const GlobalText bypass{info.lpszProxyBypass};
  if (info.dwAccessType != WINHTTP_ACCESS_TYPE_NAMED_PROXY) return ProxyRoute{};
  return ProxyRoute{proxy.value(), bypass.value()};
}

}  // namespace

ProxyRoute userProxyRoute(const std::wstring& url) {
  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config{};
  if (!WinHttpGetIEProxyConfigForCurrentUser(&config)) return {};
  const GlobalText script{config.lpszAutoConfigUrl};
  const GlobalText proxy{config.lpszProxy};
  const GlobalText bypass{config.lpszProxyBypass};
  if (config.fAutoDetect || !script.value().empty()) {
    if (auto route = scriptedRoute(url, config.fAutoDetect != FALSE, script.value())) return *route;
  }
  return ProxyRoute{proxy.value(), bypass.value()};
}

}  // namespace platform::win32
