// The image buttons' faces of the login and the game window, from the
// program's resources: each window opens with what loaded. A missing face
// keeps the design's picture and the next one loads; a face that holds no
// picture ends that button's faces there and says so in the log, and the
// window's other buttons keep theirs.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/runtime.h"
#include "tests/support/fake_pictures.h"
#include "tests/support/launcher_sandbox.h"

namespace {

using Face = platform::ImageButton::Face;
using LoginButton = fake::LoginWindowOnDesktop::Button;
using GameButton = fake::GameWindowOnDesktop::Button;

const platform::Bytes kBroken{'n', 'o', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'};

TEST(ButtonFacesTest, EachWindowOpensWithTheFacesThatLoaded) {
  struct Case {
    const char* name;
    bool game;  // else the login window's close button
    std::string prefix;
    // The faces in the order the window reads them; nullopt: no resource.
    std::vector<std::pair<const char*, std::optional<platform::Bytes>>> faces;
    std::vector<Face> loaded;
    std::vector<Face> notLoaded;
    const char* logLine;  // nullptr: none
  };
  const platform::Bytes closePicture = fake::pngHeader(29, 55);
  const platform::Bytes gamePicture = fake::pngHeader(18, 18);
  const std::vector<Case> cases = {
      {"login, a broken hover face",
       false,
       "CLOSE",
       {{"DOWN", closePicture}, {"OVER", kBroken}, {"UP", closePicture}},
       {Face::Down},
       {Face::Over, Face::Normal},
       "button face CLOSEOVER is not a picture"},
      {"login, a missing hover face",
       false,
       "CLOSE",
       {{"DOWN", closePicture}, {"OVER", std::nullopt}, {"UP", closePicture}},
       {Face::Down, Face::Normal},
       {Face::Over},
       nullptr},
      {"game, a broken hover face",
       true,
       "GBTNMIN",
       {{"UP", gamePicture}, {"OVER", kBroken}, {"DOWN", gamePicture}},
       {Face::Normal},
       {Face::Over, Face::Down},
       "button face GBTNMINOVER is not a picture"},
      {"game, a missing hover face",
       true,
       "GBTNMIN",
       {{"UP", gamePicture}, {"OVER", std::nullopt}, {"DOWN", gamePicture}},
       {Face::Normal, Face::Down},
       {Face::Over},
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::LauncherSandbox sandbox;
    for (const auto& [suffix, picture] : c.faces) {
      if (picture)
        sandbox.system.setResource(c.prefix + suffix, *picture);
      else
        sandbox.system.removeResource(c.prefix + suffix);
    }
    ASSERT_TRUE(sandbox.start());
    if (c.game) {
      ASSERT_TRUE(sandbox.enterGame(sandbox.gameBoot("zoneid=12")));
    }
    const fake::WindowOnDesktop& window =
        c.game ? static_cast<const fake::WindowOnDesktop&>(sandbox.gameWindow)
               : sandbox.loginWindow;
    EXPECT_TRUE(window.form().visible());
    const fake::FakeImageButton& button = c.game ? sandbox.gameWindow.button(GameButton::Minimise)
                                                 : sandbox.loginWindow.button(LoginButton::Close);
    for (Face face : c.loaded) EXPECT_TRUE(button.hasFace(face)) << static_cast<int>(face);
    for (Face face : c.notLoaded) EXPECT_FALSE(button.hasFace(face)) << static_cast<int>(face);
    if (c.logLine != nullptr) {
      EXPECT_TRUE(sandbox.logged(c.logLine));
    } else {
      EXPECT_FALSE(sandbox.loggedStartingWith("button face "));
    }
    // The game window's other buttons have all their faces.
    if (!c.game) continue;
    for (GameButton other : {GameButton::Menu, GameButton::Close, GameButton::Tray,
                             GameButton::Maximise, GameButton::Restore}) {
      for (Face face : {Face::Normal, Face::Over, Face::Down}) {
        EXPECT_TRUE(sandbox.gameWindow.button(other).hasFace(face));
      }
    }
  }
}

}  // namespace
