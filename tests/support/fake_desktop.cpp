/*
 * Keeps two linked records: a map from handle to window entry, and a front-to-back list holding
 * just the top-level windows. Fake objects enter and leave both through the FakeNode constructor
 * and destructor, so the desktop must outlive its nodes. Windows added by a test have no object
 * behind them, which is how the code tells the two kinds apart.
 */
#include "tests/support/fake_desktop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "common/text.h"

namespace fake {

FakeNode::FakeNode(FakeDesktop& desktop, platform::WindowHandle parent, platform::Text className,
                   bool topLevel)
    : desktop_(desktop), handle_(desktop.newHandle()), parent_(parent) {
  desktop_.add(handle_, {this, parent, std::move(className), topLevel});
}

FakeNode::~FakeNode() { desktop_.remove(handle_); }

FakeNode* FakeDesktop::node(platform::WindowHandle handle) const {
  auto it = windows_.find(handle);
  return it == windows_.end() ? nullptr : it->second.node;
}

platform::WindowHandle FakeDesktop::addForeignWindow(const platform::Text& className) {
  const platform::WindowHandle handle = newHandle();
  add(handle, {nullptr, 0, className, true});
  return handle;
}

platform::WindowHandle FakeDesktop::addChildWindow(platform::WindowHandle parent) {
  const platform::WindowHandle handle = newHandle();
  add(handle, {nullptr, parent, {}, false});
  return handle;
}

void FakeDesktop::removeWindow(platform::WindowHandle handle) {
  auto it = windows_.find(handle);
  // Windows with a fake object are left alone here; their entry goes when the object is destroyed.
  if (it != windows_.end() && it->second.node == nullptr) remove(handle);
}

platform::WindowHandle FakeDesktop::parentOf(platform::WindowHandle handle) const {
  auto it = windows_.find(handle);
  return it == windows_.end() ? 0 : it->second.parent;
}

platform::Text FakeDesktop::classOf(platform::WindowHandle handle) const {
  auto it = windows_.find(handle);
  return it == windows_.end() ? platform::Text{} : it->second.className;
}

platform::WindowHandle FakeDesktop::findTopLevel(const platform::Text& className) const {
  for (const Layer& layer : zOrder_)
    if (launcher::equalsIgnoreCase(windows_.at(layer.handle).className, className))
      return layer.handle;
  return 0;
}

std::vector<platform::WindowHandle> FakeDesktop::zOrder() const {
  std::vector<platform::WindowHandle> out;
  for (const Layer& layer : zOrder_) out.push_back(layer.handle);
  return out;
}

bool FakeDesktop::topmost(platform::WindowHandle handle) const {
  auto it = std::find_if(zOrder_.begin(), zOrder_.end(),
                         [handle](const Layer& layer) { return layer.handle == handle; });
  return it != zOrder_.end() && it->topmost;
}

// Win32 rules: Top and NoTopmost put the window at the top of its band
// (NoTopmost first moves it to the normal band), Topmost at the top of the
// topmost band, Bottom below everything and out of the topmost band.
void FakeDesktop::setZOrder(platform::WindowHandle handle, platform::ZOrder order) {
  auto it = std::find_if(zOrder_.begin(), zOrder_.end(),
                         [handle](const Layer& layer) { return layer.handle == handle; });
  // Unknown handles and windows that are not top-level have no layer, so the call does nothing for
  // them.
  if (it == zOrder_.end()) return;
  // Copied because the erase below invalidates the iterator.
  Layer layer = *it;
  zOrder_.erase(it);
  switch (order) {
    case platform::ZOrder::Top:
      break;
    case platform::ZOrder::Topmost:
      layer.topmost = true;
      break;
    case platform::ZOrder::NoTopmost:
      layer.topmost = false;
      break;
    case platform::ZOrder::Bottom:
      layer.topmost = false;
      zOrder_.push_back(layer);
      return;
  }
  // Top of the band: before the first layer of the same band.
  auto position = layer.topmost ? zOrder_.begin()
                                : std::find_if(zOrder_.begin(), zOrder_.end(),
                                               [](const Layer& l) { return !l.topmost; });
  zOrder_.insert(position, layer);
}

void FakeDesktop::add(platform::WindowHandle handle, Entry entry) {
  const bool topLevel = entry.topLevel;
  windows_[handle] = std::move(entry);
  if (topLevel) {
    // setZOrder() ignores a handle that has no layer, so one is appended first and then raised to
    // the top of the normal band, below any topmost window.
    zOrder_.push_back({handle, false});
    setZOrder(handle, platform::ZOrder::Top);
  }
}

void FakeDesktop::remove(platform::WindowHandle handle) {
  windows_.erase(handle);
  std::erase_if(zOrder_, [handle](const Layer& layer) { return layer.handle == handle; });
  // No other window takes over the foreground. Children of the removed window stay registered and
  // keep its handle as their parent.
  if (foreground_ == handle) foreground_ = 0;
}

void FakeDesktop::mainThreadOnly(const char* call) const {
  // ADD_FAILURE() marks the test failed without leaving the caller, so the offending call still
  // goes ahead.
  if (std::this_thread::get_id() != mainThread_)
    ADD_FAILURE() << call << " was called off the main thread";
}

void FakeNode::mainThreadOnly(const char* call) const { desktop_.mainThreadOnly(call); }

}  // namespace fake
