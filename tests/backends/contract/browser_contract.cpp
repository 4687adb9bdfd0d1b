// The browser cases of the platform contract: what the core relies on when
// it decides from a browser's events (the hand-over, the client commands,
// the page monitor, the Flash check): a cancel that holds, for the page and
// for a frame; a new window with its address; a document complete and a
// navigation error told apart for the page and its frames; and the address
// the core sees for each.
#include <algorithm>
#include <string>
#include <vector>

#include "tests/backends/contract/platform_contract.h"

namespace contract {
namespace {

// One event as the core saw it.
struct Seen {
  std::string event;  // before, complete, error, newwindow2, newwindow3
  std::string url;
  bool topLevel = true;
  std::int32_t status = 0;
};

// A browser in a shown form, with the core's side of its events: every event
// is recorded, and the navigations and new windows the test names are
// cancelled.
class BrowserUnderTest {
 public:
  explicit BrowserUnderTest(platform::Form& form) : browser_(form.createBrowser({0, 0, 400, 300})) {
    platform::BrowserEvents events;
    events.onBeforeNavigate2 = [this](platform::NavigationRequest& request) {
      seen_.push_back({"before", request.url, request.topLevel, 0});
      if (request.url == cancelNavigation) request.cancel = true;
    };
    events.onDocumentComplete = [this](const platform::Text& url, bool topLevel) {
      seen_.push_back({"complete", url, topLevel, 0});
    };
    events.onNavigateError = [this](platform::NavigationError& error) {
      seen_.push_back({"error", error.url, error.topLevel, error.status});
    };
    events.onNewWindow2 = [this](platform::NewWindowRequest&) {
      seen_.push_back({"newwindow2", {}, true, 0});
    };
    events.onNewWindow3 = [this](platform::NewWindowRequest& request) {
      seen_.push_back({"newwindow3", request.url, true, 0});
      request.cancel = cancelNewWindow;
    };
    browser_->setEvents(events);
  }

  platform::Browser& browser() { return *browser_; }
  const std::vector<Seen>& seen() const { return seen_; }
  // The events of one kind for one address.
  std::vector<Seen> of(const std::string& event, const std::string& url) const {
    std::vector<Seen> found;
    for (const Seen& s : seen_)
      if (s.event == event && s.url == url) found.push_back(s);
    return found;
  }
  bool has(const std::string& event, const std::string& url) const {
    return !of(event, url).empty();
  }
  // Where in the order the first such event came; -1 for none.
  long indexOf(const std::string& event, const std::string& url, bool topLevel) const {
    for (std::size_t i = 0; i < seen_.size(); ++i)
      if (seen_[i].event == event && seen_[i].url == url && seen_[i].topLevel == topLevel)
        return static_cast<long>(i);
    return -1;
  }

  std::string cancelNavigation;
  bool cancelNewWindow = false;

 private:
  std::unique_ptr<platform::Browser> browser_;
  std::vector<Seen> seen_;
};

bool contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

// The core cancels a navigation of the page and one of a frame (the
// hand-over does both): neither leaves the browser, and the page around a
// cancelled frame still completes. The core sees the address asked for.
TEST_P(PlatformContract, ACancelledNavigationNeverLeavesTheBrowser) {
  struct Case {
    const char* what;
    Page load;
    Page cancel;
  };
  for (const Case& c : {Case{"the page's", Page::Plain, Page::Plain},
                        Case{"a frame's", Page::Framed, Page::Inner}}) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    auto form = makeForm("TContractBrowserCancel", {100, 100, 420, 320});
    form->show();
    BrowserUnderTest under(*form);
    const std::string page = driver().address(c.load);
    const std::string cancelled = driver().address(c.cancel);
    const bool frame = c.load != c.cancel;
    under.cancelNavigation = cancelled;

    ASSERT_TRUE(driver().load(under.browser(), c.load, [&] {
      return frame ? under.has("complete", page)
                   : under.has("before", page) && !under.browser().busy();
    }));
    EXPECT_EQ(under.of("before", cancelled).size(), 1u);
    EXPECT_FALSE(under.has("complete", cancelled));
    EXPECT_FALSE(contains(driver().requested(), cancelled));
    if (frame) {
      EXPECT_TRUE(contains(driver().requested(), page));
      EXPECT_EQ(under.indexOf("complete", page, true), static_cast<long>(under.seen().size()) - 1)
          << "the page did not complete last";
    }
  }
}

// Whose navigation it is: the page's own, or its frame's.
TEST_P(PlatformContract, ANavigationTellsThePageFromItsFrame) {
  REQUIRE_CAPABILITY(Capability::NavigationFrame);
  auto form = makeForm("TContractBrowserFrames", {100, 100, 420, 320});
  form->show();
  BrowserUnderTest under(*form);
  const std::string page = driver().address(Page::Framed);
  const std::string inner = driver().address(Page::Inner);
  ASSERT_TRUE(driver().load(under.browser(), Page::Framed,
                            [&] { return under.indexOf("complete", page, true) >= 0; }));
  const std::vector<Seen> ofPage = under.of("before", page);
  const std::vector<Seen> ofFrame = under.of("before", inner);
  ASSERT_EQ(ofPage.size(), 1u);
  ASSERT_EQ(ofFrame.size(), 1u);
  EXPECT_TRUE(ofPage[0].topLevel);
  EXPECT_FALSE(ofFrame[0].topLevel);
}

// A page opens a new window: the core sees its address, and the window is
// opened unless the core cancels it (client commands are cancelled new
// windows).
TEST_P(PlatformContract, ANewWindowCarriesItsAddressAndACancelHolds) {
  for (const bool cancel : {true, false}) {
    SCOPED_TRACE(cancel ? "cancelled" : "let through");
    TearDown();
    SetUp();
    auto form = makeForm("TContractBrowserNewWindow", {100, 100, 420, 320});
    form->show();
    BrowserUnderTest under(*form);
    under.cancelNewWindow = cancel;
    const std::string page = driver().address(Page::Opener);
    const std::string popup = driver().address(Page::Popup);

    ASSERT_TRUE(driver().load(under.browser(), Page::Opener, [&] {
      return under.has("newwindow3", popup) && under.has("complete", page);
    }));
    EXPECT_EQ(under.of("newwindow3", popup).size(), 1u);
    EXPECT_EQ(driver().opened(), cancel ? std::vector<std::string>{} : std::vector{popup});
  }
}

// A page with a frame: the frame's document completes first, told apart
// from the page's, each with its own address.
TEST_P(PlatformContract, DocumentCompleteTellsThePageFromItsFrame) {
  auto form = makeForm("TContractBrowserComplete", {100, 100, 420, 320});
  form->show();
  BrowserUnderTest under(*form);
  const std::string page = driver().address(Page::Framed);
  const std::string inner = driver().address(Page::Inner);

  ASSERT_TRUE(driver().load(under.browser(), Page::Framed,
                            [&] { return under.indexOf("complete", page, true) >= 0; }));
  const long frameDone = under.indexOf("complete", inner, false);
  const long pageDone = under.indexOf("complete", page, true);
  EXPECT_GE(frameDone, 0) << "the frame's document complete never came";
  EXPECT_LT(frameDone, pageDone);
  EXPECT_EQ(under.indexOf("complete", inner, true), -1) << "the frame counted as the page";
  EXPECT_EQ(under.indexOf("complete", page, false), -1) << "the page counted as a frame";
  EXPECT_EQ(under.of("complete", page).size(), 1u);
}

// An address that fails, as the page and inside a frame: the error names
// the failed address and its status, and whose document it was; the page
// around a failed frame still completes, and no error is the page's then.
TEST_P(PlatformContract, NavigationErrorsTellThePageFromItsFrame) {
  auto form = makeForm("TContractBrowserError", {100, 100, 420, 320});
  form->show();
  BrowserUnderTest under(*form);
  const std::string missing = driver().address(Page::Missing);

  ASSERT_TRUE(
      driver().load(under.browser(), Page::Missing, [&] { return under.has("error", missing); }));
  std::vector<Seen> errors = under.of("error", missing);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].status, 404);
  EXPECT_TRUE(errors[0].topLevel);

  const std::string page = driver().address(Page::FramedMissing);
  ASSERT_TRUE(driver().load(under.browser(), Page::FramedMissing,
                            [&] { return under.indexOf("complete", page, true) >= 0; }));
  errors = under.of("error", missing);
  ASSERT_EQ(errors.size(), 2u) << "the frame's error never came";
  EXPECT_EQ(errors[1].status, 404);
  EXPECT_FALSE(errors[1].topLevel);
  for (const Seen& s : under.seen())
    EXPECT_FALSE(s.event == "error" && s.url != missing) << "an error for " << s.url;
}

}  // namespace contract
