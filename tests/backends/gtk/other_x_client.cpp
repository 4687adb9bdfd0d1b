/*
 * Opens a separate Xlib connection and makes plain top-level windows through it: one that is
 * mapped and stays, or batches that a background thread creates and destroys. Both paths share
 * that connection without a lock, so showWindow belongs before startChurn or after stopChurn has
 * joined the thread.
 */
#include "tests/backends/gtk/other_x_client.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <vector>

namespace gtk_test {
namespace {

Display* asDisplay(void* display) { return static_cast<Display*>(display); }

Window makeWindow(Display* display, const char* className) {
  const Window w = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
  XClassHint hint{const_cast<char*>(className), const_cast<char*>(className)};
  XSetClassHint(display, w, &hint);
  return w;
}

}  // namespace

void OtherXClient::DisplayCloser::operator()(void* display) const {
  XCloseDisplay(asDisplay(display));
}

OtherXClient::OtherXClient() : display_(XOpenDisplay(nullptr)) {}

// Joins before the members go: destroying a std::thread that is still joinable terminates the
// process.
OtherXClient::~OtherXClient() { stopChurn(); }

platform::WindowHandle OtherXClient::showWindow(const char* className) {
  Display* display = asDisplay(display_.get());
  const Window w = makeWindow(display, className);
  XMapWindow(display, w);
  XSync(display, False);
  return static_cast<platform::WindowHandle>(w);
}

// The thread keeps the bare pointer, so className must stay valid until stopChurn returns.
void OtherXClient::startChurn(const char* className) {
  stop_ = false;
  // Only this thread uses the connection until it is joined.
  churn_ = std::thread([this, className] {
    Display* display = asDisplay(display_.get());
    while (!stop_) {
      std::vector<Window> windows;
      for (int i = 0; i < 20; ++i) windows.push_back(makeWindow(display, className));
      XSync(display, False);
      for (Window w : windows) XDestroyWindow(display, w);
      XSync(display, False);
    }
  });
}

void OtherXClient::stopChurn() {
  stop_ = true;
  if (churn_.joinable()) churn_.join();
}

}  // namespace gtk_test
