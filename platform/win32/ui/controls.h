// The standard controls: label (a class of our own, so that it can be
// transparent on colour-keyed forms), progress bar, edit, check box, button
// and memo (the common controls).
#pragma once

#include <string>

#include "platform/win32/ui/child_window.h"

namespace platform::win32 {

class Win32Label final : public Win32Control<Label> {
 public:
  Win32Label(Win32Form& form, const Rect& bounds);
  ~Win32Label() override;
  void setCaption(const Text& caption) override;
  Text caption() const override;
  void setFont(const Font& font) override;
  // A label always shows the form's colour around its text.
  void setTransparent(bool) override {}
  void setAutoSize(bool autoSize) override;
  void setEllipsis(bool ellipsis) override;
  void setOnDblClick(ClickHandler handler) override { onDblClick_ = std::move(handler); }
  void setOnMouseDown(MouseHandler handler) override { onMouseDown_ = std::move(handler); }
  // The DrawText format the label paints its text with.
  UINT textFormat() const;

 private:
  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
  void paint();
  void applyAutoSize();

  std::wstring caption_;
  UniqueFont font_;
  COLORREF color_ = 0;
  bool autoSize_ = false;
  bool ellipsis_ = false;
  ClickHandler onDblClick_;
  MouseHandler onMouseDown_;
};

class Win32ProgressBar final : public Win32Control<ProgressBar> {
 public:
  Win32ProgressBar(Win32Form& form, const Rect& bounds);
  void setRange(std::int64_t minimum, std::int64_t maximum) override;
  void setPosition(std::int64_t position) override;
  std::int64_t position() const override { return position_; }
  std::int64_t maximum() const override { return maximum_; }

 private:
  // The control counts in 32 bits; larger ranges are scaled down.
  int scaled(std::int64_t value) const;
  void apply();
  std::int64_t minimum_ = 0;
  std::int64_t maximum_ = 100;
  std::int64_t position_ = 0;
};

class Win32Edit final : public Win32Control<Edit> {
 public:
  Win32Edit(Win32Form& form, const Rect& bounds);
  void setText(const Text& text) override;
  Text text() const override;
  void setOnChange(ClickHandler handler) override { onChange_ = std::move(handler); }
  void command(WORD code) override;

 private:
  ClickHandler onChange_;
};

class Win32CheckBox final : public Win32Control<CheckBox> {
 public:
  Win32CheckBox(Win32Form& form, const Rect& bounds);
  void setCaption(const Text& caption) override;
  Text caption() const override;
  void setChecked(bool checked) override;
  bool checked() const override;
};

class Win32Button final : public Win32Control<Button> {
 public:
  Win32Button(Win32Form& form, const Rect& bounds);
  void setCaption(const Text& caption) override;
  Text caption() const override;
  void setOnClick(ClickHandler handler) override { onClick_ = std::move(handler); }
  void command(WORD code) override;

 private:
  ClickHandler onClick_;
};

class Win32Memo final : public Win32Control<Memo> {
 public:
  Win32Memo(Win32Form& form, const Rect& bounds);
  void addLine(const Text& line) override;
  std::vector<Text> lines() const override;
};

// The text of a window, converted to UTF-8.
Text windowText(HWND window);

}  // namespace platform::win32
