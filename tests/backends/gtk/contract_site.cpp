#include "tests/backends/gtk/contract_site.h"

#include <chrono>

namespace gtk_test {
namespace {

const char* fileOf(contract::Page page) {
  switch (page) {
    case contract::Page::Plain:
      return "plain.html";
    case contract::Page::Framed:
      return "framed.html";
    case contract::Page::Inner:
      return "inner.html";
    case contract::Page::Missing:
      return "missing.html";
    case contract::Page::FramedMissing:
      return "framed-missing.html";
    case contract::Page::Opener:
      return "opener.html";
    case contract::Page::Popup:
      return "popup.html";
  }
  return "";
}

std::string page(const std::string& body) {
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>" + body +
         "</body></html>";
}

}  // namespace

ContractSite::ContractSite() {
  serve("plain.html", 200, page("<p>plain</p>"));
  serve("framed.html", 200, page("<iframe name=\"side\" src=\"inner.html\"></iframe>"));
  serve("inner.html", 200, page("<p>inner</p>"));
  serve("missing.html", 404, page("<p>not found</p>"));
  // A missing picture beside the frame: only documents fail as navigations.
  serve("framed-missing.html", 200,
        page("<img src=\"missing-picture.png\"><iframe name=\"side\" src=\"missing.html\">"
             "</iframe>"));
  serve("opener.html", 200, page("<script>window.open('popup.html');</script>"));
  serve("popup.html", 200, page("<p>popup</p>"));
  serve("missing-picture.png", 404, "");
  // One request a connection, and a short wait for one: WebKit opens a
  // connection ahead of the request it may never send (a cancelled
  // navigation's), and an open connection holds the server's stop for its
  // read time-out.
  server_.set_keep_alive_max_count(1);
  server_.set_keep_alive_timeout(1);
  port_ = server_.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) return;
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  // A stop() before the loop runs would be lost: wait until it runs.
  for (int i = 0; i < 5000 && !server_.is_running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

ContractSite::~ContractSite() {
  server_.stop();
  if (thread_.joinable()) thread_.join();
}

std::string ContractSite::base() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/contract/";
}

std::string ContractSite::address(contract::Page page) const { return base() + fileOf(page); }

std::vector<std::string> ContractSite::requested() const {
  std::lock_guard lock(mutex_);
  return requested_;
}

void ContractSite::serve(const std::string& name, int status, const std::string& body) {
  server_.Get("/contract/" + name,
              [this, name, status, body](const httplib::Request&, httplib::Response& response) {
                {
                  std::lock_guard lock(mutex_);
                  requested_.push_back(base() + name);
                }
                response.status = status;
                // Every case asks the server again: nothing may come from a cache.
                response.set_header("Cache-Control", "no-store");
                response.set_content(body, name.ends_with(".png") ? "image/png" : "text/html");
              });
}

}  // namespace gtk_test
