// The embedded IE control as the Win32 back end hosts it, against a server
// on 127.0.0.1. Pages never render under Wine (no HTML engine there), so
// the events of a rendered page (DocumentComplete, NewWindow3 and the rest)
// are raised through the browser's event sink in the contract's browser
// cases and client_command_test.cpp; the navigation events before rendering
// are real here.
#include <ole2.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/ui/browser_emulation.h"
#include "platform/win32/ui/web_browser.h"
#include "platform/win32/ui/win32_platform.h"
#include "platform/win32/wide.h"
#include "tests/backends/win32/ui_test_support.h"
#include "tests/support/fake_http.h"
#include "tests/support/fake_system.h"
#include "tests/unit/test_files.h"

namespace {

using win32_test::NotFoundServer;

// Both answers are plain fields, so a test can change them between two questions to the same
// handler.
class UiHost final : public platform::BrowserUiHost {
 public:
  std::uint32_t flags = 0;
  bool menu = true;
  std::uint32_t hostInfoFlags() const override { return flags; }
  bool browserShowsContextMenu() const override { return menu; }
};

class BrowserTest : public win32_test::UiTest {
 protected:
  // OLE has to be running on this thread before the control is created, and the browser needs an
  // existing form to sit in.
  BrowserTest() {
    OleInitialize(nullptr);
    form = windows.createForm(style("BrowserHost"));
    browser = std::make_unique<platform::win32::Win32Browser>(
        static_cast<platform::win32::Win32Form&>(*form), platform::Rect{0, 0, 200, 150});
  }
  ~BrowserTest() override {
    // The control goes before the form that hosts it, and both before OLE shuts down. Left to the
    // member destructors, they would be released only after OleUninitialize.
    browser.reset();
    form.reset();
    OleUninitialize();
  }

  std::unique_ptr<platform::Form> form;
  std::unique_ptr<platform::win32::Win32Browser> browser;
};

TEST_F(BrowserTest, BeforeNavigate2FiresInsideNavigateAndACancelledRequestNeverLeaves) {
  ASSERT_TRUE(browser->hosted());
  NotFoundServer server;
  std::vector<platform::NavigationRequest> seen;
  platform::BrowserEvents events;
  events.onBeforeNavigate2 = [&](platform::NavigationRequest& request) {
    // The copy is taken before cancel is set, so seen[0].cancel still shows the value the request
    // arrived with, which is false.
    seen.push_back(request);
    request.cancel = true;
  };
  browser->setEvents(events);

  browser->navigate(server.url("/mini/login.html?a=1"));
  ASSERT_EQ(seen.size(), 1u);  // synchronously, before navigate returned
  EXPECT_EQ(seen[0].url, server.url("/mini/login.html?a=1"));
  EXPECT_TRUE(seen[0].topLevel);
  EXPECT_FALSE(seen[0].cancel);

  // Runs the message loop for 500 ms so that a request which left in spite of the cancel has time
  // to reach the server. Reading the connection count straight after navigate could miss it.
  auto settle = app.createTimer();
  settle->setInterval(500);
  settle->setOnTimer([&] { app.terminate(); });
  ASSERT_TRUE(runUntilTerminated());
  EXPECT_EQ(server.connections(), 0);
}

// Without an HTML engine a second error (class not registered) follows the
// 404 at once; the first one is the page's.
TEST_F(BrowserTest, NotFoundPageRaisesNavigateErrorWithItsStatus) {
  ASSERT_TRUE(browser->hosted());
  NotFoundServer server;
  browser->setSilent(true);
  std::vector<std::string> order;
  std::vector<std::string> errorUrls;
  std::vector<std::int32_t> statuses;
  platform::BrowserEvents events;
  events.onBeforeNavigate2 = [&](platform::NavigationRequest&) { order.push_back("before"); };
  events.onDownloadBegin = [&] { order.push_back("begin"); };
  events.onNavigateError = [&](platform::NavigationError& error) {
    order.push_back("error");
    errorUrls.push_back(error.url);
    statuses.push_back(error.status);
    EXPECT_TRUE(error.topLevel);
    app.terminate();
  };
  browser->setEvents(events);
  browser->navigate(server.url("/missing.html"));
  ASSERT_TRUE(runUntilTerminated(20000));
  ASSERT_FALSE(statuses.empty());
  EXPECT_EQ(statuses.front(), 404);
  EXPECT_EQ(errorUrls.front(), server.url("/missing.html"));
  ASSERT_GE(order.size(), 3u);
  EXPECT_EQ(order[0], "before");
  EXPECT_EQ(order[1], "begin");
  EXPECT_EQ(order[2], "error");
  EXPECT_EQ(server.connections(), 1);
}

TEST_F(BrowserTest, RefusedConnectionRaisesNavigateErrorWithTheDownloadFailure) {
  ASSERT_TRUE(browser->hosted());
  const std::string url = "http://127.0.0.1:" + std::to_string(win32_test::refusedPort()) + "/";
  std::int32_t status = 0;
  platform::BrowserEvents events;
  events.onNavigateError = [&](platform::NavigationError& error) {
    status = error.status;
    app.terminate();
  };
  browser->setEvents(events);
  browser->navigate(url);
  ASSERT_TRUE(runUntilTerminated(20000));
  EXPECT_EQ(static_cast<std::uint32_t>(status), 0x800C0008u);  // INET_E_DOWNLOAD_FAILURE
}

// The control asks its client site for IDocHostUIHandler; the answers come
// from the core's host at the moment of each question.
TEST_F(BrowserTest, HostUiQuestionsAreAnsweredByTheCoresHost) {
  UiHost host;
  browser->setUiHost(&host);
  platform::win32::ComPtr<IDocHostUIHandler> handler;
  ASSERT_EQ(browser->clientSite()->QueryInterface(IID_IDocHostUIHandler, handler.putVoid()), S_OK);

  struct Case {
    std::uint32_t flags;
    bool menu;
    HRESULT contextMenu;
  };
  // The handler is fetched once and the host's fields change on each pass, so an answer remembered
  // from an earlier pass would fail. S_FALSE lets the control show its own context menu; S_OK
  // tells it that the host has dealt with the request, so with menu = false none appears.
  for (const Case& c :
       {Case{0x0, true, S_FALSE}, Case{0xC, false, S_OK}, Case{0x88, true, S_FALSE}}) {
    host.flags = c.flags;
    host.menu = c.menu;
    DOCHOSTUIINFO info{};
    // A non-zero marker in a field the handler has no answer for; if GetHostInfo cleared the whole
    // structure, the 7 would be lost.
    info.dwDoubleClick = 7;
    ASSERT_EQ(handler->GetHostInfo(&info), S_OK);
    EXPECT_EQ(info.dwFlags, c.flags);
    EXPECT_EQ(info.cbSize, sizeof(DOCHOSTUIINFO));
    EXPECT_EQ(info.dwDoubleClick, 7u);  // untouched
    POINT at{1, 1};
    EXPECT_EQ(handler->ShowContextMenu(0, &at, nullptr, nullptr), c.contextMenu);
  }
  // Null out-pointers must be accepted. S_FALSE from the other three means the host replaces
  // nothing and the control keeps its own drop target, data object and URL.
  EXPECT_EQ(handler->GetExternal(nullptr), S_OK);
  EXPECT_EQ(handler->GetDropTarget(nullptr, nullptr), S_FALSE);
  EXPECT_EQ(handler->FilterDataObject(nullptr, nullptr), S_FALSE);
  EXPECT_EQ(handler->TranslateUrl(0, nullptr, nullptr), S_FALSE);
  // Starts as a non-null pointer that is never dereferenced, so the null found afterwards must
  // have been written by GetExternal.
  IDispatch* external = reinterpret_cast<IDispatch*>(1);
  EXPECT_EQ(handler->GetExternal(&external), S_OK);
  EXPECT_EQ(external, nullptr);
}

TEST_F(BrowserTest, ClicksAreNoAcceleratorsAndOtherWindowsMessagesPassTheDialogStep) {
  ASSERT_TRUE(browser->hosted());
  // The click is aimed at the browser's own window, so it is turned down for its kind and not for
  // its target.
  platform::Message click{browser->handle(), WM_LBUTTONDOWN, 0, 0, {}};
  EXPECT_FALSE(browser->translateAccelerator(click));
  // F5 is a key the browser would act on, but this one is addressed to the form, so here the
  // target window decides.
  platform::Message elsewhere{form->handle(), WM_KEYDOWN, VK_F5, 0, {}};
  EXPECT_FALSE(browser->dialogMessage(elsewhere));
}

// Without a document (nothing loaded, or no HTML engine) the page source is
// empty and no element is found; both answers still arrive.
TEST_F(BrowserTest, WithoutADocumentThereIsNoSourceAndNoElement) {
  ASSERT_TRUE(browser->hosted());
  std::vector<std::string> sources;
  browser->pageSource([&](const platform::Text& html) { sources.push_back(html); });
  // No message loop runs in this test, so the callback must have been called before pageSource
  // returned. The list also shows that it came exactly once.
  EXPECT_EQ(sources, (std::vector<std::string>{""}));
  int answers = 0;
  browser->elementValue("username", [&](bool found, const platform::Text& value) {
    ++answers;
    EXPECT_FALSE(found);
    EXPECT_EQ(value, "");
  });
  // Counted outside the callback, because the expectations inside it would pass unnoticed if it
  // were never called.
  EXPECT_EQ(answers, 1);
  EXPECT_FALSE(browser->busy());
}

// The document mode is the edition's: the platform writes the value it
// names, and with none (the default) takes away the value earlier builds
// wrote (11001), never another program's value under the same name.
TEST(BrowserEmulation, ThePlatformWritesTheEditionsModeOrNone) {
  fake::VirtualClock clock;
  const testfiles::ScratchFolder scratch("browser-emulation");
  fake::FakeSystem system(clock, scratch.path());
  fake::FakeHttp http;
  // The platform names the executable as its system services give it.
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  system.setExecutablePath(platform::win32::narrow(path));
  const std::wstring name = L"win32_ui_tests.exe";
  struct Case {
    std::uint32_t before;  // 0: no value
    std::uint32_t mode;
    std::uint32_t after;
  };
  for (const Case& c : {Case{0, 11001, 11001}, Case{11001, 0, 0}, Case{0, 0, 0},
                        Case{11001, 10000, 10000}, Case{10000, 0, 10000}, Case{9999, 0, 9999}}) {
    SCOPED_TRACE(c.mode);
    ASSERT_TRUE(platform::win32::removeBrowserEmulation(name));
    if (c.before != 0) {
      ASSERT_TRUE(platform::win32::setBrowserEmulation(name, c.before));
    }
    platform::win32::Win32Platform platform(GetModuleHandleW(nullptr), system, http, c.mode);
    EXPECT_EQ(platform::win32::browserEmulation(name), c.after);
  }
  EXPECT_TRUE(platform::win32::removeBrowserEmulation(name));
}

}  // namespace
