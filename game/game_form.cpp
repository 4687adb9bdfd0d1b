#include "game/game_form.h"

#include "app/runtime.h"

namespace launcher {
namespace {

// Form resource (design left, top, width x height in client pixels).
constexpr const char* kClassName = "Tpxwgamefrm";
constexpr platform::Rect kDesignBounds{0, 0, 1024, 600};
constexpr platform::Size kMinimumSize{130, 50};
constexpr std::uint32_t kBackgroundColor = 0x00161A1C;  // red 28, green 26, blue 22

constexpr platform::Rect kTitleimageBounds{0, 0, 24, 24};

constexpr platform::Rect kStlbrTitleBounds{48, 3, 801, 13};
constexpr const char* kStlbrTitleCaption = "title";
constexpr const char* kFontFace = "Tahoma";
constexpr int kFontPointSize = 8;
constexpr std::uint32_t kStlbrTitleFontColor = 0x005B98B8;  // red 184, green 152, blue 91

constexpr platform::Rect kSmgbtnmenuBounds{910, 2, 18, 18};
constexpr platform::Rect kSmgbtncloseBounds{1003, 2, 18, 18};
constexpr platform::Rect kSmgbtntuopanBounds{934, 2, 18, 18};
constexpr platform::Rect kSmgbtnminBounds{950, 2, 18, 18};
constexpr platform::Rect kSmgbtnmaxBounds{966, 2, 18, 18};
constexpr platform::Rect kSmgbtnhuifuBounds{982, 2, 18, 18};

constexpr platform::Rect kWbrwsrwthGameBounds{50, 57, 920, 504};

platform::FormStyle formStyle() {
  platform::FormStyle style;
  style.className = kClassName;
  style.bounds = kDesignBounds;
  style.borderless = true;
  style.resizable = true;
  style.color = kBackgroundColor;
  style.minimumSize = kMinimumSize;
  return style;
}

}  // namespace

Tpxwgamefrm::Tpxwgamefrm(Runtime& runtime) : LauncherForm(runtime, formStyle()) {
  platform::Form& form = *form_;

  titleimage = form.createImage(kTitleimageBounds);

  stlbr_title = form.createLabel(kStlbrTitleBounds);
  stlbr_title->setAutoSize(false);
  stlbr_title->setTransparent(true);
  stlbr_title->setFont(platform::Font{
      .face = kFontFace, .pointSize = kFontPointSize, .bold = true, .color = kStlbrTitleFontColor});
  stlbr_title->setCaption(kStlbrTitleCaption);

  smgbtnmenu = form.createImageButton(kSmgbtnmenuBounds);
  smgbtnclose = form.createImageButton(kSmgbtncloseBounds);
  smgbtntuopan = form.createImageButton(kSmgbtntuopanBounds);
  smgbtnmin = form.createImageButton(kSmgbtnminBounds);
  smgbtnmax = form.createImageButton(kSmgbtnmaxBounds);
  smgbtnhuifu = form.createImageButton(kSmgbtnhuifuBounds);

  const UiTexts& texts = runtime_.texts;
  smgbtntuopan->setHint(texts[UiText::TrayButtonHint]);

  // Scroll bars on, flat scroll bars off, context menu on, 3-D border on:
  // the UISettings defaults.
  wbrwsrwth_game = std::make_unique<TWebBrowserWithUI>(form, kWbrwsrwthGameBounds);

  pm1 = form.createPopupMenu();
  mniNreloadweb = pm1->addItem(texts[UiText::MenuReload], {});
  mniNShowHide = pm1->addItem(texts[UiText::MenuShowHide], {});
  mniNclear = pm1->addItem(texts[UiText::MenuClearCache], {});
  mniNHosts = pm1->addItem(texts[UiText::MenuOpenHosts], {});
  mniN1 = pm1->addItem({}, {}, true);
  mniNresetwin = pm1->addItem(texts[UiText::MenuResetWindow], {});
  mniN2 = pm1->addItem({}, {}, true);
  mniNclose = pm1->addItem(texts[UiText::MenuQuit], {});
}

Tpxwgamefrm::~Tpxwgamefrm() = default;

void Tpxwgamefrm::NavigateGame(const std::string& address) {
  FGameUrl = address;
  wbrwsrwth_game->browser().navigate(address);
}

void Tpxwgamefrm::ApplicationMessage(platform::Message& /*msg*/, bool& /*handled*/) {}

}  // namespace launcher
