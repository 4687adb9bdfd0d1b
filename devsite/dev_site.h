// The development site: a small HTTP server on the loopback interface that
// plays the operator's game site and the maker's update and content server,
// for development, demonstrations and tests.
//
// Paths (HOST is the address the request came to):
//   /mini/login.html?...            login page: a form whose submit goes to the game-boot address,
//                                   links to zone 12's game-boot address (top level, inside a
//                                   frame) and to the AIR game-boot address
//   /mini/bootframe.html?to=<addr>  a frame's page that goes on to the address
//   /kestro_gameboot.php?zoneid=..&pid=..&qid=..   game page of that zone; its buttons send
//                                   client commands with window.open, open an ordinary new
//                                   window and return to the login page; a text box counts key
//                                   presses; with command=<query> it sends that command itself
//                                   delay=<ms> after load, with back=<ms> it returns to the login
//                                   page that long after load
//   /kestro_airgameboot.php?...     the AIR game-boot address (a plain page)
//   /help.html                      an ordinary page for new windows
//   /keycount?n=..                  where a game page reports its key count; without n the last
//                                   count reported
//   /typed?account=..               where the login page reports the account as the player types
//                                   it; without account the last one reported
//   /where?id=..&x=..&y=..&w=..&h=..   where the login page (id username) and the game page (id
//                                   keys) report their field's centre in the view and the view's
//                                   size; with the id alone the last report, "x y w h";
//                                   with clear=1 the report is forgotten; focused=1 and blurred=1
//                                   report that the field took or lost the keyboard, and
//                                   /where?id=focused names the field that has it
//   /client_command.html?...        answer to a client command the browser lets through
//   /zqxloginexeweb/<tag>/loginver2.html   the version answer (configurable)
//   /download/<file>                executable downloads, from <root>/download; with an
//                                   ETag, a Range answered with 206 (each Range logged)
//   /bootgate[?open=1]              the "bootgated" login page's gate: open or closed
//   /serverinfo.xml?zoneid=..&answer=..   server-info XML of a zone; answer: accepted, zone,
//                                   refused, nested, emptyname, malformed
//   /checkflashver/zqx_checkflashver.php   Flash check page (scenario "oldflash": too old; else
//                                   it judges the Flash plug-in the browser presents)
//   /checkflashver/seen?plugin=..   where the check page reports the plug-in's description;
//                                   without plugin the last report ("plugin:<description>")
//   /flash/game.swf                 the site's Flash movie, which the game page embeds
//   /adreport.php?...               ad report; answers "ok" and the mac and pmid it got
//   /content/<path>                 content server files, from <root>/content or built-in samples
//   /content/updatelist.dat         checksum list of the content files (zlib, length-prefixed)
//
// Scenario switches, for every request as the query parameter "scenario" or
// for the whole run as an option: "slow" (answer after the delay), "fail"
// (status 500), "notfound" (status 404), "chunked" (a download sent in pieces
// without a length), "trickle" (a download that announces its length, then
// sends one byte per delay, or per "pause" milliseconds of its query, until
// it ends or the site stops), "auto" (the login page submits
// itself: the player is sent on without a click), "oldflash", "flakylogin"
// (the first two login page requests of the run answer 503), "boot" and
// "bootframe" (the first login page of the run sends the player on to zone
// 12's game-boot address itself, or from inside a frame; the option
// gameQuery is added to that address), "bootgated" (as "boot", but only
// once /bootgate?open=1 was asked: a test decides when the player goes on).
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>

namespace devsite {

struct Options {
  std::string host = "127.0.0.1";
  int port = 18090;  // 0: any free port
  std::string root;  // folder with download/, content/ and version.txt; empty: built-in only
  std::string scenario;
  std::uint32_t delayMs = 3000;  // the "slow" scenario's delay; "trickle"'s between bytes
  std::string versionAnswer;     // used when <root>/version.txt does not exist
  std::string gameQuery;         // added to the "boot" scenarios' game-boot address
};

// The checksum list format of the content server: a zlib stream of records,
// key then value, each one length byte followed by that many bytes.
std::string encodeChecksumList(const std::map<std::string, std::string>& entries);

class DevSite {
 public:
  explicit DevSite(Options options);
  ~DevSite();
  DevSite(const DevSite&) = delete;
  DevSite& operator=(const DevSite&) = delete;

  // Binds and serves on a background thread; false when the port is taken.
  bool start();
  // Waits until the server stops (stop() from another thread or a signal).
  void wait();
  void stop();
  // Asks the server to stop, from any thread (a signal watcher); wait() returns.
  void requestStop();
  int port() const { return port_; }

 private:
  struct Server;
  void setUp();

  Options options_;
  std::unique_ptr<Server> server_;
  std::thread thread_;
  int port_ = 0;
};

}  // namespace devsite
