// The proxy the player set for the current user in Internet Options, which
// the IE control and so the pages use: automatic detection (WPAD), a
// configuration script (PAC) or a named proxy with its bypass list.
// Kept apart from every file that includes wininet.h.
#pragma once

#include <string>

namespace platform::win32 {

// How a WinHTTP session reaches one address: directly (proxy empty) or
// through the named proxy, with the hosts that bypass it.
struct ProxyRoute {
  std::wstring proxy;
  std::wstring bypass;
  friend bool operator==(const ProxyRoute&, const ProxyRoute&) = default;
};

// The route for url by the current user's settings. A script or detection
// that gives no answer (no WPAD server, a script that fails) falls back to
// the named proxy, as the IE control does; without any setting the route is
// direct. Blocks while a script is fetched and run.
ProxyRoute userProxyRoute(const std::wstring& url);

}  // namespace platform::win32
