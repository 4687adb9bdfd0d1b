/*
 * Plays a page's load as a fixed series of events and records what a browser would have fetched or
 * opened. Each cancel flag acted on decides whether the steps after it happen, and raiseFrame()
 * runs in the middle of the page's own load.
 */
#include "tests/backends/contract/control_events.h"

namespace contract {

std::string controlPageAddress(Page page) {
  const std::string site = "http://127.0.0.1:18093/contract/";
  switch (page) {
    case Page::Plain:
      return site + "plain.html";
    case Page::Framed:
      return site + "framed.html";
    case Page::Inner:
      return site + "inner.html";
    case Page::Missing:
      return site + "missing.html";
    case Page::FramedMissing:
      return site + "framed-missing.html";
    case Page::Opener:
      return site + "opener.html";
    case Page::Popup:
      return site + "popup.html";
  }
  return site;
}

namespace {

// A frame's load inside the page: its navigation, then its document or its
// error.
void raiseFrame(ControlEvents& events, Page shows, std::vector<std::string>& requested) {
  const std::string url = controlPageAddress(shows);
  // A cancelled frame stops here alone: the page's load goes on and still completes.
  if (events.beforeNavigate2(url, kFrameName, false)) return;
  requested.push_back(url);
  if (shows == Page::Missing)
    events.navigateError(url, kFrameName, 404, false);
  else
    events.documentComplete(url, false);
}

}  // namespace

void raiseControlPage(ControlEvents& events, Page page, std::vector<std::string>& requested,
                      std::vector<std::string>& opened) {
  const std::string url = controlPageAddress(page);
  // A cancelled page raises nothing more, not even a download.
  if (events.beforeNavigate2(url, "", true)) return;
  requested.push_back(url);
  events.downloadBegin();
  if (page == Page::Missing) {
    events.navigateError(url, "", 404, true);
    events.downloadComplete();
    return;
  }
  // The frame goes first so that its document completes before the page's.
  if (page == Page::Framed) raiseFrame(events, Page::Inner, requested);
  if (page == Page::FramedMissing) raiseFrame(events, Page::Missing, requested);
  // A cancel from newWindow2() also skips newWindow3(), so the popup's address is not raised.
  if (page == Page::Opener && !events.newWindow2()) {
    const std::string popup = controlPageAddress(Page::Popup);
    if (!events.newWindow3(popup, url)) opened.push_back(popup);
  }
  events.downloadComplete();
  events.documentComplete(url, true);
}

}  // namespace contract
