// The development site's pages.
#pragma once

#include <string>

namespace devsite::pages {

// How a login page goes on to its game-boot address by itself: shortly after
// load, from a frame of it, or once the site's boot gate opens (/bootgate).
enum class BootWay { AtOnce, InFrame, WhenGateOpens };

// The login page; with autoSubmit the form submits itself shortly after load.
// Its links lead to zone 12's game-boot address (top level and from inside a
// frame) and to the AIR game-boot address. A non-empty bootAddress is
// followed by the page itself, the way bootWay says.
// What else a login page carries for a test: a picture that arrives one byte
// a second (/slowpicture.png), or a link to a page the server is too busy to
// answer (/busy.html, status 503).
enum class LoginExtra { None, SlowPicture, BusyLink };
std::string login(const std::string& host, const std::string& pid, bool autoSubmit,
                  const std::string& bootAddress = {}, BootWay bootWay = BootWay::AtOnce,
                  LoginExtra extra = LoginExtra::None);
// The AIR login page of editions that work with the AIR desktop client: its
// form and its "12区" link lead to AIR game-boot addresses, its "网页 12区"
// link to a game-boot address with the pass-through marker (it loads in the
// login browser). With follow "air12" or "web12" the page follows that link
// by itself shortly after load.
std::string airLogin(const std::string& host, const std::string& pid,
                     const std::string& follow = {});
// A page for a frame of the login page that goes on to the address.
std::string bootFrame(const std::string& address);
// The game page of a zone: buttons send client commands (sizes, 0*0, full,
// player name, restart), open an ordinary new window and return to the login
// page; a text box counts the key presses it gets. A non-empty autoCommand is
// sent as a client command commandDelayMs after load; backAfterMs > 0 returns
// to the login page that long after load.
std::string game(const std::string& host, const std::string& zone, const std::string& pid,
                 const std::string& qid, const std::string& autoCommand = {},
                 int commandDelayMs = 0, int backAfterMs = 0);
// What the AIR game-boot address shows in an ordinary browser.
std::string airGameBoot(const std::string& zone);
// The ordinary page a game page opens in a new window.
std::string help();
std::string clientCommand(const std::string& query);
// answer: "accepted" (code 1), "zone" (the zone's own number as code),
// "refused" (code 0), "nested" (code and name inside a result element),
// "emptyname", "malformed" (not XML).
std::string serverInfo(const std::string& zone, const std::string& answer = "accepted");
// The Flash check page; when tooOld it leaves for the download address.
std::string flashCheck(const std::string& host, bool tooOld);
std::string flashDownload();

}  // namespace devsite::pages
