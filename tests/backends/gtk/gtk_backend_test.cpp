// The GTK back end for real, inside an X server (the test runs under
// xvfb-run), beyond the platform contract (tests/backends/contract): the
// window messages synthesised from mouse and keys, the layered picture's
// outline, image button faces, and the WebKit browser's events against the
// development site started in-process.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "devsite/dev_site.h"
#include "platform/gtk/gtk_application.h"
#include "platform/gtk/gtk_platform.h"
#include "platform/gtk/x11_window.h"
#include "tests/backends/gtk/glib_spin.h"
#include "tests/backends/gtk/other_x_client.h"

namespace {

using platform::Message;
namespace msg = platform::msg;

// Acts on real forms and browsers, then turns the GLib loop until the effect shows, because input,
// page events and element answers reach their callbacks through that loop. GtkBackendTest owns the
// platform and makes forms; GtkBrowserTest extends it with a local site and a browser whose events
// are written as text lines to a log that the tests compare. The window walk test uses neither and
// sets a second X client against the class search. Pictures come from the source tree's resources
// folder, and main() stops early when there is no display.
platform::Bytes readResource(const std::string& name) {
  std::ifstream in(std::string(LAUNCHER_SOURCE_DIR) + "/resources/" + name, std::ios::binary);
  return platform::Bytes(std::istreambuf_iterator<char>(in), {});
}

using gtk_test::spinUntil;

// Keeps the loop turning for a fixed time, for effects with no condition to wait on. spinUntil's
// default deadline also applies, so a wait above 15 s would be cut short.
void spinFor(int milliseconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  spinUntil([&] { return std::chrono::steady_clock::now() > end; });
}

// Blocks until the command has ended, and the loop does not turn meanwhile: the events it injects
// are handled at the next spin. Zero means the command succeeded.
int runTool(const std::string& command) { return std::system(command.c_str()); }

class GtkBackendTest : public ::testing::Test {
 protected:
  GtkBackendTest() : platform_({}) {}

  // The cast gives access to what the general interface lacks, such as handles(), which leads from
  // a window handle to its GTK widget.
  platform::gtk::GtkApp& app() {
    return static_cast<platform::gtk::GtkApp&>(platform_.application());
  }

  std::unique_ptr<platform::Form> makeForm(platform::Rect bounds) {
    platform::FormStyle style;
    style.className = "TBackendTestForm";
    style.bounds = bounds;
    // Without borders the client area starts at the bounds, so a client point plus the form's left
    // and top is its screen point.
    style.borderless = true;
    return platform_.windows().createForm(style);
  }

  // Held in the base class, so it outlives the forms and browser that a derived fixture owns.
  platform::gtk::GtkPlatform platform_;
};

TEST_F(GtkBackendTest, MouseAndKeysReachTheFilterAsWindowMessages) {
  auto form = makeForm({100, 100, 400, 300});
  auto label = form->createLabel({40, 30, 200, 40});
  // Keeps the label at 200 by 40 whatever its caption, so the click point below surely falls
  // inside it.
  label->setAutoSize(false);
  label->setCaption("title");
  std::vector<Message> seen;
  app().setMessageFilter([&](Message& m, bool&) { seen.push_back(m); });
  form->show();
  ASSERT_TRUE(spinUntil([&] { return form->showing(); }));
  // xdotool clicks on whatever is at that screen position, so the form gets extra time to settle
  // there first.
  spinFor(300);

  // A double click at client point (50, 40) of the form: 10, 10 inside the label.
  ASSERT_EQ(runTool("xdotool mousemove 150 140 click --repeat 2 --delay 80 1"), 0);
  ASSERT_TRUE(spinUntil([&] {
    for (const Message& m : seen)
      if (m.message == msg::LButtonDblClk) return true;
    return false;
  }));
  // The filter has recorded other messages too, such as those of the first click; only double
  // clicks are checked.
  for (const Message& m : seen) {
    if (m.message != msg::LButtonDblClk) continue;
    EXPECT_EQ(m.window, label->handle());
    // lParam packs x in the low word and y in the high word, relative to the label: 150 - 100 - 40
    // = 10 across and 140 - 100 - 30 = 10 down. The pt field keeps screen coordinates.
    EXPECT_EQ(m.lParam & 0xFFFF, 10);
    EXPECT_EQ((m.lParam >> 16) & 0xFFFF, 10);
    EXPECT_EQ(m.pt, (platform::Point{150, 140}));
  }
  EXPECT_EQ(app().parentWindow(label->handle()), form->handle());

  // Drops the mouse messages so that the wait below starts from an empty list.
  seen.clear();
  ASSERT_EQ(runTool("xdotool key F5"), 0);
  ASSERT_TRUE(spinUntil([&] {
    for (const Message& m : seen)
      if (m.message == msg::KeyDown && m.wParam == platform::vk::F5) return true;
    return false;
  }));
}

TEST_F(GtkBackendTest, LayeredPictureGivesTheFormItsSizeAndOutline) {
  platform::FormStyle style;
  style.className = "TLayeredTest";
  style.bounds = {50, 40, 967, 599};
  style.borderless = true;
  style.layered = true;
  auto form = platform_.windows().createForm(style);
  // Bytes that are no picture give 0 by 0, and the form still accepts a proper picture afterwards.
  EXPECT_EQ(form->setLayeredPicture(platform::Bytes{1, 2, 3}, 255), (platform::Size{0, 0}));
  EXPECT_EQ(form->setLayeredPicture(readResource("dlqbg.png"), 255), (platform::Size{1199, 703}));
  // The picture's size replaces the 967 by 599 asked for in the style, while the position stays.
  EXPECT_EQ(form->bounds(), (platform::Rect{50, 40, 1199, 703}));
  form->show();
  ASSERT_TRUE(spinUntil([&] { return form->showing(); }));
  spinFor(200);
  EXPECT_EQ(app().findWindowByClass("TLayeredTest"), form->handle());

  // The input shape leaves the transparent corner out and keeps the panel.
  const auto* entry = app().handles().find(form->handle());
  ASSERT_NE(entry, nullptr);
  // A widget has its GdkWindow only once realised, so this lookup has to come after show().
  GdkWindow* window = gtk_widget_get_window(entry->widget);
  EXPECT_FALSE(platform::gtk::inputShapeContains(window, 2, 2));
  EXPECT_TRUE(platform::gtk::inputShapeContains(window, 700, 400));
}

// A title label of a fixed size keeps it, and so does its window, whatever
// the text: a long one is cut with an ellipsis.
TEST_F(GtkBackendTest, AnEllipsizedLabelNeverWidensItsWindow) {
  auto form = makeForm({100, 100, 400, 100});
  auto label = form->createLabel({10, 10, 200, 20});
  label->setAutoSize(false);
  label->setEllipsis(true);
  label->setCaption(std::string(30000, 'W') + "\n\t\xE2\x80\xAE" + std::string(3000, 'x'));
  form->show();
  ASSERT_TRUE(spinUntil([&] { return form->showing(); }));
  spinFor(300);
  const auto* window = app().handles().find(form->handle());
  const auto* text = app().handles().find(label->handle());
  ASSERT_NE(window, nullptr);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(gtk_widget_get_allocated_width(window->widget), 400);
  EXPECT_EQ(gtk_widget_get_allocated_width(text->widget), 200);
  EXPECT_EQ(label->bounds(), (platform::Rect{10, 10, 200, 20}));
}

TEST_F(GtkBackendTest, ImageButtonTakesItsNormalFaceSize) {
  auto form = makeForm({0, 0, 300, 300});
  auto button = form->createImageButton({20, 30, 10, 10});
  using Face = platform::ImageButton::Face;
  EXPECT_FALSE(button->setFace(Face::Normal, platform::Bytes{'n', 'o', 't'}));
  EXPECT_TRUE(button->setFace(Face::Down, readResource("CLOSEDOWN.png")));
  EXPECT_TRUE(button->setFace(Face::Normal, readResource("CLOSEUP.png")));
  // Both faces are loaded, but with automatic sizing off the bounds stay as created.
  EXPECT_EQ(button->bounds(), (platform::Rect{20, 30, 10, 10}));
  // Switching it on applies the normal face already loaded at once; no further setFace() is
  // needed.
  button->setAutoSize(true);
  EXPECT_EQ(button->bounds(), (platform::Rect{20, 30, 29, 55}));
}

// Another client's windows come and go while the launcher walks the window
// tree for a class (as the desktop animation does at start): a window that
// vanishes between two requests about it is skipped, and the walk neither
// ends the process with an X error nor misses a window that stays.
TEST(X11WindowWalkTest, WindowsVanishingDuringTheWalkAreSkipped) {
  gtk_test::OtherXClient other;
  ASSERT_TRUE(other.connected());
  // Shown before the churn starts and left up throughout, so every walk has to find it.
  const platform::WindowHandle stays = other.showWindow("TWalkTarget");
  other.startChurn("TWalkChurn");
  int found = 0;
  for (int walk = 0; walk < 400; ++walk) {
    // The comparison adds 1 for a hit and 0 for a miss, so a single missed walk leaves the total
    // below 400.
    found += platform::gtk::findX11WindowByClass("TWalkTarget") == stays;
    // No match can end this walk early, so it passes through the changing windows in full.
    EXPECT_EQ(platform::gtk::findX11WindowByClass("TNoSuchClass"), 0u);
  }
  other.stopChurn();
  EXPECT_EQ(found, 400);
}

class GtkBrowserTest : public GtkBackendTest {
 protected:
  void SetUp() override {
    devsite::Options options;
    options.port = 0;
    site_ = std::make_unique<devsite::DevSite>(options);
    ASSERT_TRUE(site_->start());
    form_ = makeForm({0, 0, 900, 600});
    browser_ = form_->createBrowser({10, 10, 847, 487});
    platform::BrowserEvents events;
    events.onBeforeNavigate2 = [this](platform::NavigationRequest& r) {
      log_.push_back("before " + r.url);
      r.cancel = r.url.find("cancelme") != std::string::npos;
    };
    events.onNavigateError = [this](platform::NavigationError& e) {
      log_.push_back((e.topLevel ? "error " : "frame error ") + std::to_string(e.status) + " " +
                     e.url);
    };
    events.onDownloadBegin = [this] { log_.push_back("begin"); };
    events.onDownloadComplete = [this] { log_.push_back("complete"); };
    events.onDocumentComplete = [this](const std::string& url, bool topLevel) {
      log_.push_back((topLevel ? "document " : "frame document ") + url);
    };
    events.onNewWindow3 = [this](platform::NewWindowRequest& r) {
      log_.push_back("newwindow " + r.url);
      r.cancel = true;
    };
    browser_->setEvents(events);
    form_->show();
  }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(site_->port()) + path;
  }
  bool logged(const std::string& line) const {
    return std::find(log_.begin(), log_.end(), line) != log_.end();
  }

  // Members are destroyed in reverse order: the browser goes before its form, and both before the
  // site that serves them.
  std::unique_ptr<devsite::DevSite> site_;
  std::unique_ptr<platform::Form> form_;
  std::unique_ptr<platform::Browser> browser_;
  std::vector<std::string> log_;
};

TEST_F(GtkBrowserTest, APageLoadRaisesItsEventsInOrder) {
  const std::string page = url("/mini/login.html?");
  browser_->navigate(page);
  // The document event comes last, so once it is logged the whole sequence can be compared.
  ASSERT_TRUE(spinUntil([&] { return logged("document " + page); }));
  EXPECT_EQ(log_,
            (std::vector<std::string>{"before " + page, "begin", "complete", "document " + page}));
  EXPECT_EQ(browser_->readyState(), platform::ReadyState::Complete);
  EXPECT_EQ(browser_->locationUrl(), page);

  std::string value;
  bool found = false;
  // The answer arrives later through the loop. A flag of its own is needed because found == false
  // is also a valid answer, as the missing field below shows.
  bool answered = false;
  browser_->elementValue("username", [&](bool f, const std::string& v) {
    found = f;
    value = v;
    answered = true;
  });
  ASSERT_TRUE(spinUntil([&] { return answered; }));
  EXPECT_TRUE(found);
  EXPECT_EQ(value, "player01");
  answered = false;
  browser_->elementValue("nosuchfield", [&](bool f, const std::string&) {
    found = f;
    answered = true;
  });
  ASSERT_TRUE(spinUntil([&] { return answered; }));
  EXPECT_FALSE(found);
  std::string html;
  browser_->pageSource([&](const std::string& h) { html = h; });
  // An empty string stands for "not answered yet" here, since this page's source is not empty.
  ASSERT_TRUE(spinUntil([&] { return !html.empty(); }));
  EXPECT_NE(html.find("id=\"loginform\""), std::string::npos);
}

TEST_F(GtkBrowserTest, FailuresBecomeNavigationErrors) {
  struct Case {
    std::string address;
    std::string expected;
  };
  // A port that was free a moment ago: the connection is refused.
  devsite::Options closed;
  closed.port = 0;
  auto gone = std::make_unique<devsite::DevSite>(closed);
  ASSERT_TRUE(gone->start());
  const std::string refused = "http://127.0.0.1:" + std::to_string(gone->port()) + "/";
  // Stopping the site frees its port, while the address built from it is kept.
  gone.reset();
  // HTTP failures are reported with their status. The refused connection has none, and its code is
  // read as a signed 32-bit number, so the log line begins "error -2146697208 ".
  const std::vector<Case> cases = {
      {url("/mini/login.html?scenario=notfound"), "error 404 "},
      {url("/kestro_gameboot.php?scenario=fail"), "error 500 "},
      {refused, "error " + std::to_string(static_cast<std::int32_t>(0x800C0008)) + " "},
  };
  for (const Case& c : cases) {
    // Without this, a line from an earlier case could satisfy the wait.
    log_.clear();
    browser_->navigate(c.address);
    ASSERT_TRUE(spinUntil([&] { return logged(c.expected + c.address); })) << c.address;
  }
}

// A navigation asked for while a page still loads replaces it: the page it
// replaced never completes, and no document completes under an address
// before that address was navigated to.
TEST_F(GtkBrowserTest, APageReplacedWhileLoadingNeverCompletes) {
  const std::string slow = url("/mini/login.html?scenario=slow");
  const std::string next = url("/mini/login.html?next=1");
  browser_->navigate(slow);
  ASSERT_TRUE(spinUntil([&] { return logged("begin"); }));
  browser_->navigate(next);
  ASSERT_TRUE(spinUntil([&] { return logged("document " + next); }));
  EXPECT_FALSE(logged("document " + slow));
  const auto at = [&](const std::string& line) {
    return std::find(log_.begin(), log_.end(), line) - log_.begin();
  };
  EXPECT_LT(at("before " + next), at("document " + next)) << ::testing::PrintToString(log_);
}

TEST_F(GtkBrowserTest, CancelledNavigationsAndNewWindowsDoNotLoad) {
  const std::string page = url("/mini/login.html?cancelme=1");
  browser_->navigate(page);
  ASSERT_TRUE(spinUntil([&] { return logged("before " + page); }));
  // No event announces that nothing will load, so half a second is allowed for a wrong "begin" to
  // appear.
  spinFor(500);
  EXPECT_FALSE(logged("begin")) << ::testing::PrintToString(log_);

  // A game page that sends a client command with window.open as it loads.
  log_.clear();
  // %3D is an encoded equals sign: the page receives screen=full and passes it on in the address
  // it opens.
  const std::string game = url("/kestro_gameboot.php?zoneid=3&command=screen%3Dfull");
  browser_->navigate(game);
  ASSERT_TRUE(spinUntil([&] {
    return logged("newwindow " + url("/client_command.html?screen=full"));
  })) << ::testing::PrintToString(log_);
  // Refusing the new window must not stop the page that asked for it.
  EXPECT_TRUE(spinUntil([&] { return logged("document " + game); }));
}

WebKitHardwareAccelerationPolicy policyOf(platform::gtk::GtkApp& app,
                                          const platform::Browser& browser) {
  const platform::gtk::HandleTable::Entry* entry = app.handles().find(browser.handle());
  return webkit_settings_get_hardware_acceleration_policy(
      webkit_web_view_get_settings(WEBKIT_WEB_VIEW(entry->widget)));
}

// The launcher's three views (login, Flash check, game) share one web
// process. The first, the login page's, draws without accelerated
// compositing and the others as WebKit draws; every page loads and still
// answers after the others have loaded (a later view of the process drawn
// without compositing ended the shared web process, the login page's too).
TEST_F(GtkBrowserTest, OnlyTheViewThatStartsTheWebProcessDrawsWithoutCompositing) {
  std::unique_ptr<platform::Browser> check = form_->createBrowser({10, 500, 40, 40});
  std::unique_ptr<platform::Browser> game = form_->createBrowser({60, 500, 40, 40});
  EXPECT_EQ(policyOf(app(), *browser_), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  WebKitSettings* fresh = webkit_settings_new();
  const WebKitHardwareAccelerationPolicy webkitDefault =
      webkit_settings_get_hardware_acceleration_policy(fresh);
  g_object_unref(fresh);
  EXPECT_EQ(policyOf(app(), *check), webkitDefault);
  EXPECT_EQ(policyOf(app(), *game), webkitDefault);

  const std::string page = url("/mini/login.html?");
  const std::vector<platform::Browser*> views = {browser_.get(), check.get(), game.get()};
  for (platform::Browser* view : views) view->navigate(page);
  for (platform::Browser* view : views)
    ASSERT_TRUE(spinUntil([&] { return view->readyState() == platform::ReadyState::Complete; }));
  spinFor(500);
  for (platform::Browser* view : views) {
    bool answered = false;
    std::string value;
    view->elementValue("username", [&](bool found, const std::string& v) {
      value = found ? v : "not found";
      answered = true;
    });
    ASSERT_TRUE(spinUntil([&] { return answered; }));
    EXPECT_EQ(value, "player01");
  }
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // gtk_init_check() reports a missing display by its result, where gtk_init() would end the
  // program itself; this leaves room for the hint and a failing exit code.
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "no X display: run under xvfb-run\n");
    return 1;
  }
  return RUN_ALL_TESTS();
}
