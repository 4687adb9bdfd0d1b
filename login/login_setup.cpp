// The login window's set-up at creation: its size from the background
// picture, the layout from the built-in settings text, the button faces,
// the hidden upper buttons and the browsers' starting places.
#include <string>

#include "app/runtime.h"
#include "common/ini_document.h"
#include "common/profile_file.h"
#include "common/text.h"
#include "login/login_form.h"

namespace launcher {

namespace {

// A key of section iesetup as a whole number; missing or not a number is 0.
int layoutValue(const IniDocument& ini, const char* key) {
  std::int64_t value = 0;
  return parseInteger(ini.value("iesetup", key, "0"), value) ? static_cast<int>(value) : 0;
}

}  // namespace

void Tpxwloginfrm::FormCreate() {
  const platform::Size background = runtime_.shared.backgroundImageSize;
  if (background.width > 0 && background.height > 0) {
    platform::Rect bounds = form_->bounds();
    bounds.width = background.width;
    bounds.height = background.height;
    form_->setBounds(bounds);
  }
  runtime_.log.writef("app param:(%s):(%s)", runtime_.shared.clientFolder,
                      runtime_.shared.machineIdentity);

  try {
    applyBuiltInLayout();
    loadFaces(*smgbtnclose, "CLOSEDOWN", "CLOSEOVER", "CLOSEUP");
    loadFaces(*smgbtnmini, "MINIDOWN", "MINIOVER", "MINIUP");
  } catch (const std::exception&) {
    // The remaining layout and faces keep their design values.
  }

  for (platform::ImageButton* button : {smgbtnmainweb.get(), smgbtnkefu.get(), smgbtnbbs.get(),
                                        smgbtnchongzhi.get(), smgbtnother.get()})
    button->setVisible(false);

  loginBrowserRect = wbrwsrwth1->browser().bounds();
  runtime_.log.writef("back web window size:%d,%d,%d,%d", loginBrowserRect.left,
                      loginBrowserRect.top, loginBrowserRect.width, loginBrowserRect.height);

  form_->setDoubleBuffered(true);
  platform::Rect check = wbrwsrwthcheckflashver->browser().bounds();
  check.left = 0;
  check.width = 0;
  wbrwsrwthcheckflashver->browser().setBounds(check);

  FNavCount = 0;
  stackWindows();
}

void Tpxwloginfrm::applyBuiltInLayout() {
  const auto bytes = runtime_.system.resource("MEMCONFIG");
  if (!bytes) return;
  const std::string text(bytes->begin(), bytes->end());
  if (text.empty() || !isValidUtf8(text)) return;
  runtime_.log.writef("config ini:%s", text);
  const IniDocument ini = IniDocument::parse(text);

  const int x = layoutValue(ini, "x"), y = layoutValue(ini, "y");
  const int w = layoutValue(ini, "w"), h = layoutValue(ini, "h");
  if (x != 0 && y != 0 && w != 0 && h != 0) wbrwsrwth1->browser().setBounds({x, y, w, h});

  const int verx = layoutValue(ini, "verx"), very = layoutValue(ini, "very");
  if (verx != 0 && very != 0) {
    if (verx < 0 || very < 0) {
      lblVer->setVisible(false);
    } else {
      platform::Rect r = lblVer->bounds();
      r.left = verx;
      r.top = very;
      lblVer->setBounds(r);
    }
  }

  const auto moveTo = [&](platform::Control& control, const char* keyX, const char* keyY) {
    const int left = layoutValue(ini, keyX), top = layoutValue(ini, keyY);
    if (left == 0 || top == 0) return;
    platform::Rect r = control.bounds();
    r.left = left;
    r.top = top;
    control.setBounds(r);
  };
  moveTo(*smgbtnclose, "closex", "closey");
  moveTo(*smgbtnmini, "minx", "miny");
}

// Loads the pressed, hover and normal faces in this order; a face that is
// neither a bitmap nor a PNG ends the loading there.
void Tpxwloginfrm::loadFaces(platform::ImageButton& button, const char* down, const char* over,
                             const char* up) {
  using Face = platform::ImageButton::Face;
  const std::pair<const char*, Face> faces[] = {
      {down, Face::Down}, {over, Face::Over}, {up, Face::Normal}};
  for (const auto& [name, face] : faces) {
    const auto picture = runtime_.system.resource(name);
    if (picture && !button.setFace(face, *picture))
      throw std::runtime_error(std::string(name) + ": not a picture");
  }
  button.repaint();
  button.setAutoSize(true);
}

}  // namespace launcher
