// Shared pieces of the Win32 back end's tests: a fresh application and
// window factory per test, a bounded run of the real message loop, PNG
// pictures made on the spot, and a tiny HTTP server on 127.0.0.1.
#pragma once

// clang-format off
#include <winsock2.h>
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>
// clang-format on

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/types.h"
#include "platform/win32/ui/com_ptr.h"
#include "platform/win32/ui/win32_application.h"
#include "platform/win32/ui/win32_form.h"

namespace win32_test {

// Right after a fresh Wine prefix starts its desktop on a new display,
// top-level windows cannot be created for a moment; waits (at most 60 s)
// until one can.
inline bool desktopReady() {
  for (int attempt = 0; attempt < 600; ++attempt) {
    HWND probe = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    if (probe) {
      DestroyWindow(probe);
      return true;
    }
    Sleep(100);
  }
  return false;
}

// The message box of this thread that is up, or null.
inline HWND openMessageBox() {
  HWND box = nullptr;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM data) -> BOOL {
        wchar_t name[16] = {};
        GetClassNameW(window, name, 16);
        if (std::wstring(name) != L"#32770" || !IsWindowVisible(window)) return TRUE;
        *reinterpret_cast<HWND*>(data) = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&box));
  return box;
}

class UiTest : public ::testing::Test {
 protected:
  UiTest() : ready_(desktopReady()), app(GetModuleHandleW(nullptr)), windows(app) {}
  void SetUp() override { ASSERT_TRUE(ready_) << "no top-level window can be created"; }

  // Runs the real loop until something terminates it or the bound passes
  // (a safety net, not a timing assertion); false when the bound ended it.
  bool runUntilTerminated(std::uint32_t boundMs = 10000) {
    bool timedOut = false;
    auto bound = app.createTimer();
    bound->setInterval(boundMs);
    bound->setOnTimer([&] {
      timedOut = true;
      app.terminate();
    });
    app.run();
    return !timedOut;
  }

  // Runs the real loop through the steps in order: each is tried every
  // 10 ms until it returns true (a step that acts returns true at once, one
  // that waits returns its condition). Ends with the last step, or when the
  // bound passes first; returns how many steps were done.
  std::size_t runSteps(const std::vector<std::function<bool()>>& steps,
                       std::uint32_t boundMs = 10000) {
    std::size_t done = 0;
    bool inStep = false;  // a step may run a loop of its own (a menu, a modal form)
    auto tick = app.createTimer();
    tick->setInterval(10);
    tick->setOnTimer([&] {
      if (inStep) return;
      inStep = true;
      while (done < steps.size() && steps[done]()) ++done;
      inStep = false;
      if (done == steps.size()) app.terminate();
    });
    runUntilTerminated(boundMs);
    return done;
  }

  platform::FormStyle style(const std::string& className) {
    platform::FormStyle s;
    s.className = className;
    s.caption = className;
    s.bounds = {40, 30, 300, 200};
    s.borderless = true;
    return s;
  }

  bool ready_;
  platform::win32::Win32Application app;
  platform::win32::Win32WindowFactory windows;
};

struct Pixel {
  BYTE a, r, g, b;
};

// Encodes a width×height picture, row by row from the top, as PNG. GDI+
// must be started (the window factory does it).
inline platform::Bytes makePng(int width, int height, const std::vector<Pixel>& pixels) {
  Gdiplus::Bitmap bitmap(width, height, PixelFormat32bppARGB);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const Pixel& p = pixels[static_cast<std::size_t>(y * width + x)];
      bitmap.SetPixel(x, y, Gdiplus::Color(p.a, p.r, p.g, p.b));
    }
  platform::win32::ComPtr<IStream> stream;
  CreateStreamOnHGlobal(nullptr, TRUE, stream.put());
  const CLSID png = {0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
  if (bitmap.Save(stream.get(), &png, nullptr) != Gdiplus::Ok) return {};
  HGLOBAL memory = nullptr;
  GetHGlobalFromStream(stream.get(), &memory);
  STATSTG stat{};
  stream->Stat(&stat, STATFLAG_NONAME);
  const auto* data = static_cast<const std::uint8_t*>(GlobalLock(memory));
  platform::Bytes bytes(data, data + stat.cbSize.QuadPart);
  GlobalUnlock(memory);
  return bytes;
}

// A one-request-at-a-time HTTP server on 127.0.0.1 that answers every
// request with 404 and counts the connections it accepted.
class NotFoundServer {
 public:
  NotFoundServer() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    int length = sizeof(address);
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    listen(listener_, 8);
    thread_ = std::thread([this] { serve(); });
  }
  ~NotFoundServer() {
    stop_ = true;
    thread_.join();
    closesocket(listener_);
    WSACleanup();
  }
  int port() const { return port_; }
  int connections() const { return connections_; }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  void serve() {
    while (!stop_) {
      fd_set readable;
      FD_ZERO(&readable);
      FD_SET(listener_, &readable);
      timeval wait{0, 100000};
      if (select(0, &readable, nullptr, nullptr, &wait) <= 0) continue;
      SOCKET client = accept(listener_, nullptr, nullptr);
      if (client == INVALID_SOCKET) continue;
      ++connections_;
      std::string request;
      char buffer[1024];
      while (request.find("\r\n\r\n") == std::string::npos) {
        const int got = recv(client, buffer, sizeof(buffer), 0);
        if (got <= 0) break;
        request.append(buffer, static_cast<std::size_t>(got));
      }
      const std::string answer =
          "HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: 9\r\n"
          "Connection: close\r\n\r\nnot found";
      send(client, answer.data(), static_cast<int>(answer.size()), 0);
      shutdown(client, SD_SEND);
      closesocket(client);
    }
  }

  SOCKET listener_ = INVALID_SOCKET;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::thread thread_;
};

// A port on 127.0.0.1 that nothing listens on.
inline int refusedPort() {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  int length = sizeof(address);
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  closesocket(s);
  WSACleanup();
  return ntohs(address.sin_port);
}

}  // namespace win32_test
