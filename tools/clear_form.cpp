#include "tools/clear_form.h"

#include <cmath>
#include <filesystem>
#include <random>
#include <system_error>

#include "base/file_bytes.h"
#include "base/profile_file.h"
#include "base/window_context.h"
#include "common/paths.h"
#include "common/text.h"

namespace launcher {
namespace {

// Form resource: dialog frame, client area 318 x 231, button-face colour.
constexpr const char* kClassName = "Tclearfrm";
constexpr const char* kCaption = "清理缓存";
constexpr platform::Rect kDesignBounds{0, 0, 318, 231};

constexpr platform::Rect kChkclearIEBounds{24, 16, 129, 17};
constexpr platform::Rect kChkclearFlashBounds{176, 16, 121, 17};
// The warning's three lines take what lies above the word box: with a
// system font a little taller than the one the layout was drawn with (or a
// larger scale) its last line, which names the word to type, stays whole.
constexpr platform::Rect kLblHittBounds{24, 49, 264, 58};
constexpr platform::Rect kEdtYesBounds{24, 111, 121, 21};
constexpr platform::Rect kBtnclearBounds{176, 111, 97, 32};
constexpr platform::Rect kMmoLogBounds{2, 149, 313, 79};

// The game window's size and place that "SIZE" puts back when none is saved.
constexpr int kDefaultGameWidth = 1030;
constexpr int kDefaultGameHeight = 590;

constexpr const char* kGameSourceFile = "gamesrcsave.html";
constexpr const char* kLoginSourceFile = "loginsrcsave.html";

platform::FormStyle formStyle() {
  platform::FormStyle style;
  style.className = kClassName;
  style.caption = kCaption;
  style.bounds = kDesignBounds;
  style.dialog = true;
  return style;
}

// Nearest integer, a half going to the even neighbour.
int roundHalfEven(double value) { return static_cast<int>(std::nearbyint(value)); }

// A page source goes out as UTF-8 without a byte-order mark, replacing the
// file in the program's current folder.
void saveSource(const std::string& fileName, const std::string& html) {
  writeFileBytes(std::filesystem::path(".") / fileName, platform::Bytes(html.begin(), html.end()),
                 "./" + fileName);
}

}  // namespace

Tclearfrm::Tclearfrm(WindowContext& runtime) : LauncherForm(runtime, formStyle()) {
  platform::Form& form = *form_;

  chkclearIE = form.createCheckBox(kChkclearIEBounds);
  chkclearIE->setChecked(false);
  chkclearFlash = form.createCheckBox(kChkclearFlashBounds);
  chkclearFlash->setChecked(true);
  lblHitt = form.createLabel(kLblHittBounds);
  lblHitt->setAutoSize(false);
  edtYes = form.createEdit(kEdtYesBounds);
  btnclear = form.createButton(kBtnclearBounds);
  btnclear->setEnabled(false);
  mmoLog = form.createMemo(kMmoLogBounds);

  edtYes->setOnChange([this] { edtYesChange(); });
  btnclear->setOnClick([this] { btnclearClick(); });
  platform::FormEvents events;
  events.onShow = [this] { FormShow(); };
  form.setEvents(std::move(events));

  FormCreate();
}

Tclearfrm::~Tclearfrm() = default;

void Tclearfrm::FormCreate() {
  const platform::Size screen = runtime_.system.screenSize();
  platform::Rect bounds = form_->bounds();
  // Integer division drops a half pixel: on a 1920 x 1080 screen the 318 x 231 dialog lands at
  // left 801 and top 424.
  bounds.left = (screen.width - bounds.width) / 2;
  bounds.top = (screen.height - bounds.height) / 2;
  form_->setBounds(bounds);

  const UiTexts& texts = runtime_.texts;
  chkclearIE->setCaption(texts[UiText::ClearBrowserCacheCheck]);
  chkclearFlash->setCaption(texts[UiText::ClearFlashCacheCheck]);
  lblHitt->setCaption(texts[UiText::ClearWarning]);
  btnclear->setCaption(texts[UiText::ClearDialogCaption]);
}

void Tclearfrm::FormShow() {
  btnclear->setEnabled(false);
  edtYes->setText("");
}

void Tclearfrm::edtYesChange() {
  const std::string word = asciiUpper(edtYes->text());
  if (word == "YES") {
    btnclear->setEnabled(true);
  } else if (word == "SRC") {
    edtYes->setText("");
    saveSources();
  } else if (word == "SIZE") {
    if (!runtime_.flow.gameInPlay()) return;
    edtYes->setText("");
    restoreGameSize();
  } else if (word == "DEBUG") {
    edtYes->setText("");
    runtime_.shared.debug = !runtime_.shared.debug;
  } else if (word == "DNS") {
    edtYes->setText("");
    runtime_.system.shellExecute("runas", "notepad", runtime_.system.hostsFilePath(), "",
                                 platform::ShowMode::Normal, form_->handle());
  } else if (word == "TMP") {
    edtYes->setText("");
    runtime_.system.shellExecute("open", "Explorer.exe", runtime_.system.tempPath(), "",
                                 platform::ShowMode::Normal, form_->handle());
  }
}

// The in-game flag decides which page is saved, so at most one file is
// written.
void Tclearfrm::saveSources() {
  runtime_.flow.playerPageSource([](bool gamePage, const platform::Text& html) {
    saveSource(gamePage ? kGameSourceFile : kLoginSourceFile, html);
  });
}

// The saved place is taken as it is: unlike the game window's own placing,
// no saved value is refused here.
void Tclearfrm::restoreGameSize() {
  const platform::Size screen = runtime_.system.screenSize();
  const ProfileValues param = ProfileFile(runtime_.system, runtime_.update.paramFilePath())
                                  .read("param", {"gx", "gy", "gw", "gh"});
  const auto read = [&param](const char* key, int fallback) {
    return static_cast<int>(param.readInteger(key, fallback));
  };
  const platform::Rect bounds{read("gx", roundHalfEven((screen.width - kDefaultGameWidth) / 2.0)),
                              read("gy", roundHalfEven((screen.height - kDefaultGameHeight) / 4.0)),
                              read("gw", kDefaultGameWidth), read("gh", kDefaultGameHeight)};
  runtime_.flow.setGameBounds(bounds);
}

std::uint32_t Tclearfrm::emptyUrlCache() {
  // The list is complete before the first deletion, so deleting does not disturb the enumeration.
  // A missing list counts as zero entries.
  const std::optional<std::vector<platform::Text>> entries = runtime_.system.urlCacheEntries();
  if (!entries) return 0;
  std::uint32_t count = 0;
  for (const platform::Text& url : *entries) {
    // Counted without regard to the deletion's outcome: the total is the number of entries listed.
    ++count;
    runtime_.system.deleteUrlCacheEntry(url);
  }
  return count;
}

// The dialog's progress lines go to its memo and to the diagnostic log.
void Tclearfrm::logLine(const std::string& line) {
  mmoLog->addLine(line);
  runtime_.log.write(line);
}

void Tclearfrm::btnclearClick() {
  const UiTexts& texts = runtime_.texts;
  std::uniform_int_distribution<std::int32_t> below(0, 2147483646);
  platform::CacheScriptRequest request;
  // The tick count and the random number keep the names of separate runs apart. The name is
  // appended directly, so tempPath has to end in a separator.
  request.pathStem = runtime_.system.tempPath() + "aa" + "_" +
                     std::to_string(runtime_.app.tickCount()) + "_" +
                     std::to_string(below(runtime_.random)) + "_kestro_clear_cache";
  request.browserCache = chkclearIE->checked();
  request.flashObjects = chkclearFlash->checked();

  // Another run needs the confirmation word typed again. The check boxes were read above, so later
  // changes to them do not affect this request.
  btnclear->setEnabled(false);
  edtYes->setText("");

  if (request.browserCache) {
    logLine(texts[UiText::ClearLogBrowserCache]);
    std::uint32_t count = 0;
    // A cache that cannot be listed does not stop the run: the error is logged, the count line
    // then reports 0, and the script is still made and started.
    try {
      count = emptyUrlCache();
    } catch (const std::exception& error) {
      logLine(texts[UiText::ClearLogApiError] + error.what());
    }
    logLine(texts[UiText::ClearLogApi] + std::to_string(count));
  }
  const platform::CacheScript script = runtime_.system.cacheScript(request);
  if (request.flashObjects) logLine(texts[UiText::ClearLogFlashCache]);
  // Parts the platform left out of the script are named in the memo, so the user can see what will
  // not be cleared.
  for (const platform::Text& omitted : script.omitted) logLine("left out: " + omitted);
  logLine(texts[UiText::ClearLogDnsCache]);

  // The file has to be complete before shellExecute below opens it.
  writeFileBytes(toPath(script.path), script.content, script.path);
  runtime_.log.write("clear cache script: " + script.path);
  if (!runtime_.system.shellExecute("open", script.path, "", script.workingFolder,
                                    platform::ShowMode::Hidden)) {
    // A script that never ran cannot delete itself.
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing; the leftover file is then
    // simply accepted.
    std::filesystem::remove(toPath(script.path), ignored);
    runtime_.log.write("clear cache script did not start: " + script.path);
  }
}

}  // namespace launcher
