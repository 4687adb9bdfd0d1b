/*
 * Runs a small HTTP site that plays the servers a launcher talks to, with scenarios for slow,
 * failing or unusual answers. setUp registers the handlers once, start binds the port and runs the
 * listening loop on thread_, and stop ends the waits, the loop and the thread in that order. A
 * request first passes the pre-routing handler, which counts it and may delay or refuse it, and
 * then reaches the route for its path. Handlers run on the library's worker threads, so the state
 * they change lives in Server, behind typedMutex or in atomics.
 */
#include "devsite/dev_site.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

#include "base/checksum.h"
#include "common/checksum_list_codec.h"
#include "common/crc_code.h"
#include "devsite/site_pages.h"
#include "devsite/test_movie.h"

namespace devsite {
namespace {

namespace fs = std::filesystem;
constexpr const char* kHtml = "text/html; charset=utf-8";

// Built-in content when no root folder is given.
const std::map<std::string, std::string>& sampleContent() {
  // Built on the first call and shared by reference afterwards; the initialisation of a local
  // static is thread-safe, so parallel first requests do no harm.
  static const std::map<std::string, std::string> files{
      {"res/config.xml", "<config><zone>1</zone></config>\n"},
      {"res/ui/skin.txt", "skin: salt\n"},
      {"res/map/0001.dat", std::string(4096, 'm')},
  };
  return files;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  // A file that cannot be opened gives an empty string, just as an empty file does.
  out << in.rdbuf();
  return out.str();
}

std::string crcText(const std::string& data) {
  return launcher::checksumText(launcher::bufferCrc32(data.data(), data.size()).value);
}

// A path below root, or empty when the request leaves it.
fs::path inside(const fs::path& root, const std::string& relative) {
  // Both tests below are needed. An absolute path replaces root in the join and fails the prefix
  // test; a sibling such as "download2" beside "download" would pass that test, but can be reached
  // only through "..". A file name that merely contains two dots in a row is refused as well.
  const fs::path full = (root / relative).lexically_normal();
  const std::string base = root.lexically_normal().string();
  if (full.string().compare(0, base.size(), base) != 0 || relative.find("..") != std::string::npos)
    return {};
  return full;
}

// The fallback stands in for a missing parameter only: "pid=" in the query yields an empty text.
std::string param(const httplib::Request& request, const char* key, const char* fallback = "") {
  return request.has_param(key) ? request.get_param_value(key) : std::string(fallback);
}

}  // namespace

std::string encodeChecksumList(const std::map<std::string, std::string>& entries) {
  const launcher::Bytes packed = launcher::encodeChecksumList(entries);
  return std::string(packed.begin(), packed.end());
}

// The state shared by the handlers and whoever stops the site. mutex guards stopped alone;
// typedMutex guards the reported texts, the places and the request counts; the atomics need
// neither. No handler waits in delay while it holds typedMutex, or one slow request would block
// the others.
struct DevSite::Server {
  httplib::Server http;
  // A "slow" answer and a "trickle" download wait here, so that stopping the
  // site ends the wait.
  std::mutex mutex;
  std::condition_variable stopping;
  // Set once and never cleared: from then on every delay returns false at once.
  bool stopped = false;
  // Login page requests answered so far in the "flakylogin" scenario.
  std::atomic<int> loginRequests{0};
  // Counts login requests in the three boot scenarios only; the first of them alone gets the game
  // address.
  std::atomic<int> bootRequests{0};
  std::atomic<int> keyCount{0};  // the last count a game page reported
  // The account as the player typed it into the login page, last report;
  // where pages last reported their elements ("x y w h" by element id).
  std::mutex typedMutex;
  std::string typedAccount;
  std::string flashSeen;  // what the Flash check page reported
  std::map<std::string, std::string> places;
  std::string focused;  // the element that last reported taking the keyboard
  // Requests answered so far, by path: a test counts the loads of a page.
  std::map<std::string, int> requestsByPath;
  // The "bootgated" login page goes on to the game only once this is open.
  std::atomic<bool> bootGateOpen{false};

  // false when the site stopped during the wait.
  bool delay(std::uint32_t milliseconds) {
    std::unique_lock lock(mutex);
    // wait_for returns the value of the predicate: false after the full pause, true once the site
    // stops. The negation turns that into "may go on"; a spurious wakeup just continues the wait.
    return !stopping.wait_for(lock, std::chrono::milliseconds(milliseconds),
                              [this] { return stopped; });
  }
  void stop() {
    {
      std::lock_guard lock(mutex);
      // Changed under the lock so that a handler between its check of the flag and its sleep
      // cannot miss the notification.
      stopped = true;
    }
    stopping.notify_all();
    // Comes after the wakeup: the listening loop finishes only when its workers do, and a worker
    // still in a delay would hold it up for the rest of the pause.
    http.stop();
  }
};

DevSite::DevSite(Options options)
    : options_(std::move(options)), server_(std::make_unique<Server>()) {
  setUp();
}

// The loop has to be joined before the members go, since running handlers refer to them.
DevSite::~DevSite() { stop(); }

void DevSite::setUp() {
  httplib::Server& http = server_->http;
  // The handlers capture references to options_ and to the Server, not copies. Both must outlive
  // the listening thread, and the site object must not move while handlers are registered.
  const Options& o = options_;
  // Address reuse only: with port reuse a second site would share the port
  // instead of being refused.
  http.set_socket_options([](socket_t sock) {
    const int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });

  Server& server = *server_;
  // Runs ahead of the routing, so the count and the general scenarios also cover paths without a
  // route. Handled ends the request here; Unhandled passes it on to the routes.
  http.set_pre_routing_handler(
      [&o, &server](const httplib::Request& request, httplib::Response& response) {
        // A scenario in the query wins over the one in the options, so a single request can differ
        // from the rest of the site.
        const std::string scenario =
            request.has_param("scenario") ? request.get_param_value("scenario") : o.scenario;
        {
          // The inner block releases the lock before the delay below; otherwise a slow request
          // would stall the handlers that need typedMutex.
          std::lock_guard lock(server.typedMutex);
          ++server.requestsByPath[request.path];
        }
        // The result is not needed: when the site stops during the pause, the request is simply
        // answered early.
        if (scenario == "slow") server.delay(o.delayMs);
        if (scenario == "fail" || scenario == "notfound") {
          response.status = scenario == "fail" ? 500 : 404;
          response.set_content(scenario == "fail" ? "server error" : "not found", "text/plain");
          return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
      });

  http.Get("/mini/login.html", [&o, &server](const httplib::Request& request,
                                             httplib::Response& response) {
    // The counter below moves only in "flakylogin", because && skips fetch_add otherwise. It sees
    // 0 and 1 for the two refused requests and 2 for the third, which gets the page.
    const std::string scenario = param(request, "scenario", o.scenario.c_str());
    // The first two requests fail, as a busy server's would.
    if (scenario == "flakylogin" && server.loginRequests.fetch_add(1) < 2) {
      response.status = 503;
      response.set_content("busy, try again", "text/plain");
      return;
    }
    const std::string host = request.get_header_value("Host");
    std::string boot;
    const bool booting = scenario == "boot" || scenario == "bootframe" || scenario == "bootgated";
    // fetch_add returns the old value, so only the first booting request of the site's life finds
    // 0. Loading the page again gives a login page with an empty boot address, which keeps a
    // return from the game from starting it again.
    if (booting && server.bootRequests.fetch_add(1) == 0) {
      boot = "http://" + host + "/kestro_gameboot.php?zoneid=12&pid=orvu&qid=1001";
      // Added as it stands, so gameQuery has to be a ready query piece such as "a=1&b=2", without
      // a leading "&".
      if (!o.gameQuery.empty()) boot += "&" + o.gameQuery;
    }
    const pages::BootWay way = scenario == "bootframe"   ? pages::BootWay::InFrame
                               : scenario == "bootgated" ? pages::BootWay::WhenGateOpens
                                                         : pages::BootWay::AtOnce;
    // Every load of the page reaches the site, where a test counts it.
    response.set_header("Cache-Control", "no-store");
    const pages::LoginExtra extra = scenario == "slowpicture" ? pages::LoginExtra::SlowPicture
                                    : scenario == "busylink"  ? pages::LoginExtra::BusyLink
                                                              : pages::LoginExtra::None;
    response.set_content(
        pages::login(host, param(request, "pid", "orvu"), scenario == "auto", boot, way, extra),
        kHtml);
  });
  // The gate of the "bootgated" login page: "open" once /bootgate?open=1 was asked.
  http.Get("/bootgate", [&server](const httplib::Request& request, httplib::Response& response) {
    // The gate only ever opens; any other value of open, or none, just reports its state.
    if (param(request, "open", "") == "1") server.bootGateOpen = true;
    response.set_header("Cache-Control", "no-store");
    response.set_content(server.bootGateOpen ? "open" : "closed", "text/plain");
  });
  http.Get("/mini/airlogin.html",
           [&o](const httplib::Request& request, httplib::Response& response) {
             // "boot" goes on to the AIR client, "passthrough" to the web game.
             const std::string scenario = param(request, "scenario", o.scenario.c_str());
             const std::string follow = scenario == "boot"          ? "air12"
                                        : scenario == "passthrough" ? "web12"
                                                                    : "";
             response.set_content(pages::airLogin(request.get_header_value("Host"),
                                                  param(request, "pid", "orvu"), follow),
                                  kHtml);
           });
  http.Get("/mini/bootframe.html",
           [](const httplib::Request& request, httplib::Response& response) {
             response.set_content(pages::bootFrame(param(request, "to")), kHtml);
           });
  http.Get("/kestro_airgameboot.php",
           [](const httplib::Request& request, httplib::Response& response) {
             response.set_content(pages::airGameBoot(param(request, "zoneid")), kHtml);
           });
  http.Get("/keycount", [&server](const httplib::Request& request, httplib::Response& response) {
    // With n the request stores a count, without it the request reads the last one; both get the
    // current number back. A text that is not a number counts as 0.
    if (request.has_param("n")) server.keyCount = std::atoi(param(request, "n").c_str());
    response.set_content(std::to_string(server.keyCount.load()), "text/plain");
  });
  http.Get("/typed", [&server](const httplib::Request& request, httplib::Response& response) {
    // Held until the answer is filled, so that a report and the text sent back for it belong
    // together.
    std::lock_guard lock(server.typedMutex);
    if (request.has_param("account")) server.typedAccount = param(request, "account");
    response.set_header("Cache-Control", "no-store");
    response.set_content(server.typedAccount, "text/plain; charset=utf-8");
  });
  http.Get("/where", [&server](const httplib::Request& request, httplib::Response& response) {
    std::lock_guard lock(server.typedMutex);
    const std::string id = param(request, "id");
    // Forgets the old report of this element. Without an x in the same request the lookup further
    // down then finds nothing and answers with an empty text.
    if (request.has_param("clear")) server.places.erase(id);
    // A blur clears the entry only if it still names the same element. When b reports its focus
    // before a reports its blur, the late report of a leaves "b" in place.
    if (request.has_param("focused") || request.has_param("blurred")) {
      if (request.has_param("focused"))
        server.focused = id;
      else if (server.focused == id)
        server.focused.clear();
      response.set_content("", "text/plain");
      return;
    }
    // Here "focused" is a reserved id that asks for the element with the keyboard, so it has to be
    // caught before the lookup by id.
    if (id == "focused") {
      response.set_header("Cache-Control", "no-store");
      response.set_content(server.focused, "text/plain");
      return;
    }
    // A report and a query share this path: x=10, y=20, w=80 and h=24 store "10 20 80 24", and a
    // request without x only reads. Only x is tested; a missing y, w or h leaves its part empty.
    if (request.has_param("x"))
      server.places[id] = param(request, "x") + " " + param(request, "y") + " " +
                          param(request, "w") + " " + param(request, "h");
    const auto place = server.places.find(id);
    response.set_header("Cache-Control", "no-store");
    response.set_content(place == server.places.end() ? "" : place->second, "text/plain");
  });
  // A picture that arrives one byte a second for a minute; a page the
  // server is too busy to answer.
  http.Get("/slowpicture.png", [&server](const httplib::Request&, httplib::Response& response) {
    constexpr std::size_t kBytes = 60;
    response.set_header("Cache-Control", "no-store");
    response.set_content_provider(
        kBytes, "image/png", [&server](std::size_t offset, std::size_t, httplib::DataSink& sink) {
          // offset is the number of bytes already sent. The first byte goes out at once and each
          // of the other 59 waits a second; returning false when the site stops breaks the
          // transfer off.
          if (offset > 0 && !server.delay(1000)) return false;
          sink.write("\x89", 1);
          return true;
        });
  });
  http.Get("/busy.html", [](const httplib::Request&, httplib::Response& response) {
    response.status = 503;
    response.set_header("Cache-Control", "no-store");
    response.set_content(
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>"
        "<h1 id=\"busy\">服务器忙，请稍后再试</h1></body></html>",
        kHtml);
  });
  // How often a path was asked for: /requests?path=/mini/login.html.
  http.Get("/requests", [&server](const httplib::Request& request, httplib::Response& response) {
    std::lock_guard lock(server.typedMutex);
    // The pre-routing handler has already counted the current request, so asking for /requests
    // itself includes the question. The path is compared without its query, and one never asked
    // for gives 0.
    const auto count = server.requestsByPath.find(param(request, "path"));
    response.set_header("Cache-Control", "no-store");
    response.set_content(std::to_string(count == server.requestsByPath.end() ? 0 : count->second),
                         "text/plain");
  });
  http.Get("/help.html", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(pages::help(), kHtml);
  });
  http.Get(
      "/kestro_gameboot.php", [](const httplib::Request& request, httplib::Response& response) {
        response.set_header("Cache-Control", "no-store");
        // zoneid falls back to 1, and delay and back to 0; the other values stay empty when the
        // query lacks them.
        response.set_content(
            pages::game(request.get_header_value("Host"), param(request, "zoneid", "1"),
                        param(request, "pid"), param(request, "qid"), param(request, "command"),
                        std::atoi(param(request, "delay", "0").c_str()),
                        std::atoi(param(request, "back", "0").c_str())),
            kHtml);
      });
  http.Get("/client_command.html",
           [](const httplib::Request& request, httplib::Response& response) {
             std::string query;
             // The query is put together again from the parsed parameters, with "&" in front of
             // each pair but the first.
             for (const auto& [key, value] : request.params)
               query += (query.empty() ? "" : "&") + key + "=" + value;
             response.set_content(pages::clientCommand(query), kHtml);
           });
  http.Get(R"(/zqxloginexeweb/([A-Za-z0-9_]+)/loginver2\.html)",
           [&o](const httplib::Request&, httplib::Response& response) {
             const fs::path file = fs::path(o.root) / "version.txt";
             // Read anew for each request, so an edited version.txt takes effect without a
             // restart. Without a root or without the file, the answer from the options is used.
             const std::string answer =
                 !o.root.empty() && fs::exists(file) ? readFile(file) : o.versionAnswer;
             response.set_content(answer, "text/html; charset=utf-8");
           });
  http.Get(R"(/download/(.+))", [&o, &server](const httplib::Request& request,
                                              httplib::Response& response) {
    // With no root there is nothing to download: the empty path leads to the 404 below, as does a
    // path that leaves the download folder or names a folder.
    const fs::path file = o.root.empty()
                              ? fs::path{}
                              : inside(fs::path(o.root) / "download", request.matches[1].str());
    if (file.empty() || !fs::is_regular_file(file)) {
      response.status = 404;
      return;
    }
    // A download answers a Range request with the rest (206 and its
    // Content-Range) and names its content by an ETag, so that a client can
    // resume a cut-off download; each Range asked for is logged, for a
    // test to see.
    if (request.has_header("Range")) {
      const std::string line = "devsite: range " + request.path + " " +
                               request.get_header_value("Range") + " if-range " +
                               request.get_header_value("If-Range") + "\n";
      // Written in one call, so that lines from parallel requests do not mix, and flushed at once
      // for a reader at the other end of a pipe.
      std::fwrite(line.data(), 1, line.size(), stdout);
      std::fflush(stdout);
    }
    // Made of the checksum and the size, so it stays the same across restarts as long as the
    // content does. The handler itself sets no 206 and cuts no range; the library does that with
    // the full body handed to it.
    response.set_header(
        "ETag", "\"" + crcText(readFile(file)) + "-" + std::to_string(fs::file_size(file)) + "\"");
    if (param(request, "scenario", o.scenario.c_str()) == "chunked") {
      // No length announced: the body comes in pieces until it ends.
      auto content = std::make_shared<std::string>(readFile(file));
      // The provider runs after this handler has returned, so it shares ownership of the content
      // instead of referring to a local. A file of 40000 bytes goes out as 16384, 16384 and 7232
      // bytes.
      response.set_chunked_content_provider(
          "application/octet-stream", [content](std::size_t offset, httplib::DataSink& sink) {
            constexpr std::size_t kPiece = 16 * 1024;
            // done marks the end of the body; with no length announced, the client learns it no
            // other way.
            if (offset >= content->size()) {
              sink.done();
            } else {
              sink.write(content->data() + offset, std::min(kPiece, content->size() - offset));
            }
            return true;
          });
      return;
    }
    if (param(request, "scenario", o.scenario.c_str()) == "trickle") {
      // The length announced, then one byte per pause (the query's "pause" in
      // milliseconds, else the delay): a server that never falls silent and
      // never finishes.
      auto content = std::make_shared<std::string>(readFile(file));
      const std::string pauseText = param(request, "pause");
      // With pause=200 a file of 10 bytes takes nine pauses, 1.8 seconds, as the first byte does
      // not wait.
      const std::uint32_t pause =
          pauseText.empty() ? o.delayMs : static_cast<std::uint32_t>(std::atoi(pauseText.c_str()));
      response.set_content_provider(
          content->size(), "application/octet-stream",
          [content, pause, &server](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            // false ends the transfer short of the announced length, which is also how a stopping
            // site frees this worker.
            if (offset > 0 && !server.delay(pause)) return false;
            sink.write(content->data() + offset, 1);
            return true;
          });
      return;
    }
    response.set_content(readFile(file), "application/octet-stream");
  });
  http.Get("/serverinfo.xml", [](const httplib::Request& request, httplib::Response& response) {
    response.set_content(
        pages::serverInfo(param(request, "zoneid", "1"), param(request, "answer", "accepted")),
        "text/xml; charset=utf-8");
  });
  http.Get("/checkflashver/zqx_checkflashver.php", [&o](const httplib::Request& request,
                                                        httplib::Response& response) {
    const std::string scenario = param(request, "scenario", o.scenario.c_str());
    response.set_content(
        pages::flashCheck(request.get_header_value("Host"), scenario == "oldflash"), kHtml);
  });
  http.Get("/checkflashver/seen",
           [&server](const httplib::Request& request, httplib::Response& response) {
             std::lock_guard lock(server.typedMutex);
             // A request with plugin stores what the page saw, one without it reads the last
             // report; the prefix sets a report with an empty value apart from no report at all.
             if (request.has_param("plugin"))
               server.flashSeen = "plugin:" + param(request, "plugin");
             response.set_header("Cache-Control", "no-store");
             response.set_content(server.flashSeen, "text/plain; charset=utf-8");
           });
  http.Get("/flash/game.swf", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(testMovie(), "application/x-shockwave-flash");
  });
  http.Get("/flashplayer/download.html", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(pages::flashDownload(), kHtml);
  });
  http.Get("/adreport.php", [](const httplib::Request& request, httplib::Response& response) {
    // The report's own values come back, so that a log shows what arrived.
    response.set_content(
        "ok\r\nmac=" + param(request, "mac", "") + " pmid=" + param(request, "pmid", ""),
        "text/plain");
  });
  http.Get(R"(/content/(.+))", [&o](const httplib::Request& request, httplib::Response& response) {
    // The path is only looked up among the names gathered below and never joined to the folder, so
    // nothing beyond the listed files can be asked for.
    const std::string path = request.matches[1].str();
    std::map<std::string, std::string> files;
    const fs::path contentRoot = fs::path(o.root) / "content";
    // A root without a content folder also falls back to the samples. The folder is read in full
    // for each request, so changed files show up at once; generic_string keeps "/" in the names on
    // Windows too, as the request paths have it.
    if (!o.root.empty() && fs::is_directory(contentRoot)) {
      for (const auto& entry : fs::recursive_directory_iterator(contentRoot))
        if (entry.is_regular_file())
          files[fs::relative(entry.path(), contentRoot).generic_string()] = readFile(entry.path());
    } else {
      files = sampleContent();
    }
    // Made from the very files served here, so the listed checksums match them. This name is taken
    // before the lookup: a real updatelist.dat at the top of the folder is never sent itself,
    // though it gets an entry in the list.
    if (path == "updatelist.dat") {
      std::map<std::string, std::string> sums;
      for (const auto& [name, data] : files) sums[name] = crcText(data);
      response.set_content(encodeChecksumList(sums), "application/octet-stream");
      return;
    }
    const auto it = files.find(path);
    if (it == files.end()) {
      response.status = 404;
      return;
    }
    response.set_content(it->second, "application/octet-stream");
  });
}

// Binds on the caller's thread, so that a port already in use is reported as false before any
// thread exists. true means that the port is bound; port_ then holds the number in use, which for
// port 0 the system has picked.
bool DevSite::start() {
  if (options_.port == 0) {
    port_ = server_->http.bind_to_any_port(options_.host.c_str());
    if (port_ <= 0) return false;
  } else {
    if (!server_->http.bind_to_port(options_.host.c_str(), options_.port)) return false;
    port_ = options_.port;
  }
  // listen_after_bind blocks until the server stops, hence the thread of its own. The wait below
  // gives up after 5000 rounds of a millisecond or more.
  thread_ = std::thread([this] { server_->http.listen_after_bind(); });
  // A stop() before the loop runs would be lost: wait until it runs.
  for (int i = 0; i < 5000 && !server_->http.is_running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return true;
}

void DevSite::wait() {
  // Returns once the loop has ended, for instance after requestStop from another thread; before
  // start there is nothing to join.
  if (thread_.joinable()) thread_.join();
}

// Stops without joining, so it leaves thread_ to a caller blocked in wait: two threads must not
// join the same one.
void DevSite::requestStop() { server_->stop(); }

void DevSite::stop() {
  server_->stop();
  // A thread cannot join itself, so a call from the listening thread only asks for the stop. After
  // a join the thread is no longer joinable, and a second stop, such as the destructor's, passes
  // over it.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

}  // namespace devsite
