// The link between a window of ours and the object behind it: the object is
// the window's creation parameter, kept in GWLP_USERDATA from WM_NCCREATE
// and cleared at WM_NCDESTROY (the object is still returned for that last
// message, so that it can let go of its handle).
#pragma once

#include <windows.h>

namespace platform::win32 {

template <class T>
T* linkedObject(HWND window, UINT message, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* object = reinterpret_cast<T*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == WM_NCDESTROY) SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  return object;
}

}  // namespace platform::win32
