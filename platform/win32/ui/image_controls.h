// Picture controls drawn with GDI+: the image button with three faces and
// the (possibly animated) image.
#pragma once

#include <array>
#include <memory>

#include "platform/win32/ui/child_window.h"
#include "platform/win32/ui/pictures.h"

namespace platform::win32 {

// A button of up to three pictures. hover_ and pressed_ choose the face at paint time, and setFace
// or setAutoSize adjusts the window to the normal face.
class Win32ImageButton final : public Win32Control<ImageButton> {
 public:
  Win32ImageButton(Win32Form& form, const Rect& bounds);
  ~Win32ImageButton() override;
  bool setFace(Face face, const Bytes& picture) override;
  void setAutoSize(bool autoSize) override;
  void repaint() override;
  void setOnClick(ClickHandler handler) override { onClick_ = std::move(handler); }
  void setOnMouseUp(MouseHandler handler) override { onMouseUp_ = std::move(handler); }

 private:
  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
  void paint();
  void applyAutoSize();
  Picture* currentFace();

  // Indexed normal, over, down; a slot stays null until setFace decodes a picture for it.
  std::array<std::unique_ptr<Picture>, 3> faces_;
  bool autoSize_ = false;
  bool hover_ = false;
  // True from a left press until the left release, even while the pointer is outside.
  bool pressed_ = false;
  ClickHandler onClick_;
  MouseHandler onMouseUp_;
};

// Shows one picture, whose frames are advanced by a window timer when animation is on.
class Win32Image final : public Win32Control<Image> {
 public:
  Win32Image(Win32Form& form, const Rect& bounds);
  ~Win32Image() override;
  bool setPicture(const Bytes& picture) override;
  void setAnimate(bool animate) override;
  void setStretch(bool stretch) override;
  void setAutoSize(bool autoSize) override;
  void setOnMouseDown(MouseHandler handler) override { onMouseDown_ = std::move(handler); }
  void setOnDblClick(ClickHandler handler) override { onDblClick_ = std::move(handler); }
  // The pointer is borrowed: the menu must outlive this image or be replaced with nullptr first.
  void setPopupMenu(PopupMenu* menu) override { menu_ = menu; }

 private:
  void applyAutoSize();
  // Takes screen coordinates packed as in WM_CONTEXTMENU, and needs menu_ to be set.
  void showPopupMenu(LPARAM screenPoint);
  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
  void paint();
  // Runs the frame timer while animating a picture of several frames.
  void updateAnimation();

  std::unique_ptr<Picture> picture_;
  // Stays below the picture's frame count: setPicture resets it and the timer wraps it.
  UINT frame_ = 0;
  bool animate_ = false;
  bool stretch_ = false;
  bool timerRunning_ = false;
  bool autoSize_ = false;
  PopupMenu* menu_ = nullptr;
  MouseHandler onMouseDown_;
  ClickHandler onDblClick_;
};

}  // namespace platform::win32
