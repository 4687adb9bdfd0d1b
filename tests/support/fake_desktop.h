// The fake desktop: every window handle the fake platform hands out, the
// parent of each, the z-order of the top-level windows and the foreground
// window. Forms, controls, browsers, popup menus and tray icons register
// themselves here for their lifetime (FakeNode), so a test finds any of them
// by handle or by class, and windows that the core did not create (another
// process's window, a browser's inner document window) can be added by the
// test. Main thread only.
#pragma once

#include <map>
#include <thread>
#include <vector>

#include "platform/forms.h"
#include "platform/types.h"

namespace fake {

class FakeDesktop;

// Base of every fake object that has a window handle. Registers on
// construction, unregisters on destruction.
class FakeNode {
 public:
  FakeNode(FakeDesktop& desktop, platform::WindowHandle parent, platform::Text className,
           bool topLevel);
  virtual ~FakeNode();
  FakeNode(const FakeNode&) = delete;
  FakeNode& operator=(const FakeNode&) = delete;

  platform::WindowHandle nodeHandle() const { return handle_; }
  // Fails the running test when called off the main thread.
  void mainThreadOnly(const char* call) const;
  platform::WindowHandle parentHandle() const { return parent_; }
  FakeDesktop& desktop() const { return desktop_; }

 private:
  FakeDesktop& desktop_;
  platform::WindowHandle handle_;
  platform::WindowHandle parent_;
};

class FakeDesktop {
 public:
  FakeDesktop() = default;
  FakeDesktop(const FakeDesktop&) = delete;
  FakeDesktop& operator=(const FakeDesktop&) = delete;

  // Unique, increasing, never reused.
  platform::WindowHandle newHandle() { return nextHandle_++; }

  // Windows, dialogs, browsers and the tray belong to the thread that made
  // the desktop: a call from any other thread fails the running test.
  void mainThreadOnly(const char* call) const;

  // The fake object behind a handle (nullptr for foreign and child windows
  // and unknown handles); find<T> casts it to a concrete fake class.
  FakeNode* node(platform::WindowHandle handle) const;
  template <class T>
  T* find(platform::WindowHandle handle) const {
    return dynamic_cast<T*>(node(handle));
  }
  // Every live fake object of a class in creation order; with a parent,
  // only those directly under it.
  template <class T>
  std::vector<T*> all(platform::WindowHandle parent = 0) const {
    std::vector<T*> out;
    for (const auto& [handle, entry] : windows_)
      if (auto* typed = dynamic_cast<T*>(entry.node); typed && (!parent || entry.parent == parent))
        out.push_back(typed);
    return out;
  }

  // A top-level window of some other program, found by findWindowByClass.
  platform::WindowHandle addForeignWindow(const platform::Text& className);
  // A window under an existing one (for example a browser's inner document
  // window), so that parentWindow() walks from it to its form.
  platform::WindowHandle addChildWindow(platform::WindowHandle parent);
  // Removes a foreign or child window the test added.
  void removeWindow(platform::WindowHandle handle);

  bool exists(platform::WindowHandle handle) const { return windows_.contains(handle); }
  platform::WindowHandle parentOf(platform::WindowHandle handle) const;
  platform::Text classOf(platform::WindowHandle handle) const;
  // The top-level window of that class highest in the z-order (class names
  // compare without ASCII case, as window classes do); 0 when none.
  platform::WindowHandle findTopLevel(const platform::Text& className) const;

  // Top-level windows, topmost band first, each band top first.
  std::vector<platform::WindowHandle> zOrder() const;
  void setZOrder(platform::WindowHandle handle, platform::ZOrder order);
  bool topmost(platform::WindowHandle handle) const;

  platform::WindowHandle foreground() const { return foreground_; }
  void setForeground(platform::WindowHandle handle) { foreground_ = handle; }

 private:
  friend class FakeNode;
  std::thread::id mainThread_ = std::this_thread::get_id();
  struct Entry {
    FakeNode* node = nullptr;
    platform::WindowHandle parent = 0;
    platform::Text className;
    bool topLevel = false;
  };
  struct Layer {
    platform::WindowHandle handle = 0;
    bool topmost = false;
  };
  void add(platform::WindowHandle handle, Entry entry);
  void remove(platform::WindowHandle handle);

  platform::WindowHandle nextHandle_ = 0x10010;
  std::map<platform::WindowHandle, Entry> windows_;
  std::vector<Layer> zOrder_;  // front is the top
  platform::WindowHandle foreground_ = 0;
};

}  // namespace fake
