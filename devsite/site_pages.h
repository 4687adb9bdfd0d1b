// The development site's pages.
#pragma once

#include <string>

namespace devsite::pages {

// The login page; with autoSubmit the form submits itself shortly after load.
std::string login(const std::string& host, const std::string& pid, bool autoSubmit);
// The game page of a zone; a non-empty autoCommand is sent as a client
// command as soon as the page has loaded.
std::string game(const std::string& host, const std::string& zone, const std::string& pid,
                 const std::string& qid, const std::string& autoCommand = {});
std::string clientCommand(const std::string& query);
// answer: "accepted" (code 1), "zone" (the zone's own number as code),
// "refused" (code 0), "nested" (code and name inside a result element),
// "emptyname", "malformed" (not XML).
std::string serverInfo(const std::string& zone, const std::string& answer = "accepted");
// The Flash check page; when tooOld it leaves for the download address.
std::string flashCheck(const std::string& host, bool tooOld);
std::string flashDownload();

}  // namespace devsite::pages
