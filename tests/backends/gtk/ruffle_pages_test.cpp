// Ruffle in the launcher's views (platform/gtk/ruffle_pages.h): every frame
// gets the launcher's script at document start, and the kestro-ruffle:
// scheme serves Ruffle's own files to the pages and nothing else. A folder
// of stand-in files plays Ruffle: its ruffle.js records what a page sees and
// asks the scheme for files. Also the views' languages of a locale.
#include "platform/gtk/ruffle_pages.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/gtk/gtk_platform.h"
#include "platform/gtk/page_languages.h"
#include "tests/backends/gtk/contract_site.h"
#include "tests/backends/gtk/glib_spin.h"

namespace {

namespace fs = std::filesystem;
using gtk_test::spinUntil;

TEST(PageLanguagesTest, LocaleNamesBecomeLanguageTags) {
  struct Case {
    std::vector<std::string> names;
    std::vector<std::string> tags;
  };
  const std::vector<Case> cases = {
      // What GLib lists for LANG=zh_CN.UTF-8, most precise first.
      {{"zh_CN.UTF-8", "zh_CN", "zh.UTF-8", "zh", "C"}, {"zh-CN", "zh"}},
      {{"en_US.UTF-8", "en_US", "en.UTF-8", "en", "C"}, {"en-US", "en"}},
      // LANGUAGE with two languages.
      {{"de_AT", "de", "en_GB", "en", "C"}, {"de-AT", "de", "en-GB", "en"}},
      {{"sr_RS@latin", "sr_RS", "sr@latin", "sr", "C"}, {"sr-RS", "sr"}},
      // The C and POSIX locales name no language: Simplified Chinese.
      {{"C"}, {"zh-CN"}},
      {{"C.UTF-8", "C"}, {"zh-CN"}},
      {{"POSIX"}, {"zh-CN"}},
      {{}, {"zh-CN"}},
      // What is not a locale name is left out.
      {{"x", "en_USA", "12_34", "zh-Hans", "ja_JP"}, {"ja-JP"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::gtk::pageLanguages(c.names), c.tags) << ::testing::PrintToString(c.names);
}

TEST(RuffleFilesTest, OnlyRuffleKindsOfFileAreServed) {
  struct Case {
    const char* name;
    bool served;
  };
  const std::vector<Case> cases = {
      {"ruffle.js", true},
      {"core.ruffle.c80159b526e567babaf5.js", true},
      {"72a20ef1c0b8ceb37720.wasm", true},
      {"core.ruffle.c80159b526e567babaf5.js.map", false},
      {"ruffle.js.map", false},
      {"core.ruffle..js", false},
      {"core.ruffle.../x.js", false},
      {".wasm", false},
      {"../72a20ef1c0b8ceb37720.wasm", false},
      {"72A20EF1.wasm", false},
      {"package.json", false},
      {"LICENSE_MIT", false},
      {"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::gtk::isRuffleFileName(c.name), c.served) << c.name;
}

// A folder of stand-ins for Ruffle's files, and files beside them that the
// scheme must not serve.
class StandInRuffle {
 public:
  StandInRuffle()
      : folder_(fs::temp_directory_path() / ("ruffle-pages-" + std::to_string(getpid()))) {
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "sub");
    write("core.ruffle.0123abcd.js", "core");
    write("0a1b2c.wasm", "wasm");
    write("secret.txt", "secret");
    write("core.ruffle.0123abcd.js.map", "map");
    write("sub/ruffle.js", "sub");
    fs::create_symlink(folder_ / "secret.txt", folder_ / "4567.wasm");
    // In every frame at document start: the frame's address goes to the top
    // document; the top document, once loaded, asks the scheme for each case
    // and leaves the answers in a field.
    write("ruffle.js", R"JS(
(function(){
  var top = window.top;
  (top.__frames = top.__frames || []).push(location.pathname);
  if (window !== top) return;
  var config = JSON.stringify(window.RufflePlayer && window.RufflePlayer.config);
  var base = "kestro-ruffle://player/";
  function get(address, method) {
    return fetch(address, {method: method || "GET"}).then(function(r) {
      return r.text().then(function(t) {
        return r.status + " " + r.headers.get("content-type") + " " + t;
      });
    }, function() { return "refused"; });
  }
  window.addEventListener("load", function() {
    var lang = navigator.language, valid;
    try { Intl.getCanonicalLocales(lang); valid = "valid"; } catch (e) { valid = "invalid"; }
    var asked = [get(base + "core.ruffle.0123abcd.js"), get(base + "0a1b2c.wasm"),
                 get(base + "secret.txt"), get(base + "../secret.txt"),
                 get(base + "core.ruffle.0123abcd.js.map"), get(base + "sub/ruffle.js"),
                 get(base + "4567.wasm"), get("kestro-ruffle://other/0a1b2c.wasm"),
                 get(base + "0a1b2c.wasm", "POST"), get(base)];
    Promise.all(asked).then(function(answers) {
      var field = document.createElement("input");
      field.id = "ruffle-result";
      field.value = JSON.stringify({config: config, frames: top.__frames.join(","),
                                    language: lang + " " + valid, answers: answers});
      document.body.appendChild(field);
    });
  });
})();
)JS");
  }
  ~StandInRuffle() { fs::remove_all(folder_); }
  const fs::path& folder() const { return folder_; }

 private:
  void write(const std::string& name, const std::string& text) {
    std::ofstream(folder_ / name, std::ios::binary) << text;
  }
  fs::path folder_;
};

class RuffleViewTest : public ::testing::Test {
 protected:
  RuffleViewTest() : platform_({}, ruffle_.folder()) {}

  std::string resultOf(const std::string& address) {
    platform::FormStyle style;
    style.className = "TRuffleTestForm";
    style.bounds = {0, 0, 600, 400};
    style.borderless = true;
    std::unique_ptr<platform::Form> form = platform_.windows().createForm(style);
    std::unique_ptr<platform::Browser> browser = form->createBrowser({0, 0, 600, 400});
    form->show();
    browser->navigate(address);
    std::string result;
    bool asking = false;
    spinUntil([&] {
      if (!asking) {
        asking = true;
        browser->elementValue("ruffle-result", [&](bool found, const std::string& value) {
          asking = false;
          if (found) result = value;
        });
      }
      return !result.empty();
    });
    return result;
  }

  StandInRuffle ruffle_;
  platform::gtk::GtkPlatform platform_;
  gtk_test::ContractSite site_;
};

TEST_F(RuffleViewTest, EveryFrameGetsThePlayerAndTheSchemeServesOnlyItsFiles) {
  ASSERT_TRUE(site_.running());
  ASSERT_TRUE(platform_.playsFlash());
  const std::string result = resultOf(site_.address(contract::Page::Framed));
  ASSERT_FALSE(result.empty()) << "the page never reported";
  const auto has = [&](const std::string& part) {
    EXPECT_NE(result.find(part), std::string::npos) << part << "\nin " << result;
  };
  // The page and its frame, each at document start.
  has(R"("frames":"/contract/framed.html,/contract/inner.html")");
  // The launcher's configuration.
  for (const char* item :
       {R"(\"autoplay\":\"on\")", R"(\"unmuteOverlay\":\"hidden\")", R"(\"splashScreen\":false)",
        R"(\"contextMenu\":\"off\")", R"(\"publicPath\":\"kestro-ruffle://player/\")"})
    has(item);
  has(R"("language":")");
  has(R"( valid")");
  // The page's origin reads Ruffle's own files, with their types; nothing
  // else is there for it (no other file, folder, host, method or listing).
  has(R"("answers":["200 text/javascript core","200 application/wasm wasm",)"
      R"("refused","refused","refused","refused","refused","refused","refused","refused"])");
}

TEST(RuffleFilesTest, AFolderWithoutRuffleGivesNoPlayer) {
  const fs::path empty = fs::temp_directory_path() / ("no-ruffle-" + std::to_string(getpid()));
  fs::create_directories(empty);
  EXPECT_FALSE(platform::gtk::RuffleFiles::load(empty));
  EXPECT_FALSE(platform::gtk::RuffleFiles::load(empty / "missing"));
  platform::gtk::GtkPlatform without({}, empty);
  EXPECT_FALSE(without.playsFlash());
  fs::remove_all(empty);
}

}  // namespace
