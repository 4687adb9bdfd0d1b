#include "platform/win32/ui/program_icon.h"

namespace platform::win32 {
namespace {

HICON programIcon(HINSTANCE instance, int widthMetric, int heightMetric) {
  const int width = GetSystemMetrics(widthMetric);
  const int height = GetSystemMetrics(heightMetric);
  if (HANDLE icon = LoadImageW(instance, L"MAINICON", IMAGE_ICON, width, height, LR_SHARED))
    return static_cast<HICON>(icon);
  return static_cast<HICON>(LoadImageW(nullptr, MAKEINTRESOURCEW(32512) /* IDI_APPLICATION */,
                                       IMAGE_ICON, width, height, LR_SHARED));
}

}  // namespace

HICON largeProgramIcon(HINSTANCE instance) { return programIcon(instance, SM_CXICON, SM_CYICON); }

HICON smallProgramIcon(HINSTANCE instance) {
  return programIcon(instance, SM_CXSMICON, SM_CYSMICON);
}

}  // namespace platform::win32
