// The Windows back end: windows, controls and the embedded browser on plain
// Win32, GDI+ and OLE (no framework). System services are in
// win32_system.cpp, HTTP in winhttp_http.cpp.
//
// Implemented:
//  [x] Application: GetMessage loop; WH_GETMESSAGE hooks with SetWindowsHookEx for the main
//      thread (they run inside GetMessage, CallNextHookEx passes on); the message filter sees
//      each retrieved message before TranslateMessage/DispatchMessage; posted calls
//      (PostMessage to a hidden window); SetTimer timers; GlobalAddAtom; RegisterHotKey on the
//      hidden window; MessageBoxW; GetTickCount; FindWindowW by class; exceptions escaping a
//      handler go to the exception handler, never through a system frame
//  [x] Forms: top-level windows whose class name is FormStyle::className; borderless, dialog,
//      resizable, tool window; WM_CLOSE runs the close query; the show handler runs before the
//      window appears; raw messages reach onWindowMessage first; WM_GETMINMAXINFO reaches it
//      with a platform::MinMaxInfo, copied back into the system's record
//  [x] Borderless forms: the client area is the whole window (WM_NCCALCSIZE), also with a
//      sizing frame; maximised over the work area of the window's monitor (MonitorFromWindow)
//  [x] Keyboard: activation gives the keyboard back to the control that had it, then runs
//      the activate handler; modal forms run the dialog navigation (Tab, Enter for the first
//      push button, Escape closes) and open with the keyboard in the first text field
//  [x] Taskbar: the application's window is the one button, captioned with the application
//      title, and owns every form; minimise and restore hide and show the forms with it;
//      bounds given to a maximised form are where its restore puts it (normal placement)
//  [x] Display scale: the core's units are pixels at 96 DPI; forms, controls, the browser,
//      fonts, pictures (GDI+ high-quality bicubic), mouse and hit-test points, the min/max
//      record and popup points are scaled by the system's DPI (dpi_scale.h); the controls'
//      GUI font is 8 points at that DPI; the IE control gets DOCHOSTUIFLAG_DPI_AWARE
//  [x] Layered window: UpdateLayeredWindow from a bottom-up 32-bit DIB section that GDI+ fills
//      with premultiplied alpha from the PNG; the transparent colour key with
//      SetLayeredWindowAttributes(LWA_COLORKEY); the drag by WM_SYSCOMMAND 0xF012
//  [x] Controls: label and image buttons (three PNG faces) and images (animated GIF frames)
//      of our own window classes drawn with GDI+; progress bar, edit, check box, button and
//      memo from the common controls (version 6 by the manifest); tool tips
//  [x] Shell: Shell_NotifyIconW tray icon (removed before every ExitProcess and at
//      WM_ENDSESSION, added again on the TaskbarCreated message of a restarted Explorer; the
//      icon resource's own small image), TrackPopupMenuEx popup menus (a form's menu owned
//      by the form)
//  [x] Browser: the IE WebBrowser control in place through IOleObject, with our own
//      IOleClientSite, IOleInPlaceSite, IOleInPlaceFrame, IDocHostUIHandler (answered by the
//      core's BrowserUiHost) and a DWebBrowserEvents2 sink (BeforeNavigate2 with cancel and the
//      top-level flag, NavigateError, DocumentComplete, DownloadBegin, DownloadComplete,
//      StatusTextChange, NewWindow2, NewWindow3); Silent, Busy, ReadyState, LocationURL; the
//      document's outer HTML and element values; the dialog-message step (IsDialogMessageW on
//      the browser's window; Enter and Escape are left to the caller's dispatch) and the
//      accelerator step (the in-place object's TranslateAccelerator) as two calls, in the
//      order the core makes them; the keyboard to the document (UI activation) or else to the
//      browser's own window;
//      the document mode the edition names (FEATURE_BROWSER_EMULATION for the executable's
//      name in HKCU, written at start); none by default, and then a value left there by an
//      earlier build is taken away, so that the control shows pages in its own default mode
//  [x] Flash content: the Flash plug-in installed in the browser control plays it; the
//      launcher loads no Flash player of its own here (the Linux back end loads Ruffle)
//  [x] A browser control that cannot be created reports why (Browser::failure)
// Not implemented, or differing:
//  [~] System-DPI aware, not per monitor: on a monitor of another scale than the system's,
//      Windows scales the windows as a whole (no WM_DPICHANGED layout)
//  [ ] Form::setDoubleBuffered is recorded only: the layered and picture controls draw off
//      screen already
//  [~] setMainFormOnTaskbar(false) gives the main form a tool window's frame style; the
//      taskbar button then shows only while another form is up
//  [~] A form minimised with the application is hidden, not iconic: it is visible and
//      minimised to the core until restore
//  [~] Form::onDestroy does not run when the core destroys the form: its handlers may belong
//      to an object that is already half destroyed
//  [~] Picture edges on colour-keyed forms blend with the key colour
#include "platform/win32/ui/win32_platform.h"

#include "common/paths.h"
#include "platform/win32/ui/browser_emulation.h"
#include "platform/win32/ui/win32_application.h"
#include "platform/win32/ui/win32_form.h"

namespace platform::win32 {
Win32Platform::Win32Platform(HINSTANCE instance, System& system, Http& http,
                             std::uint32_t documentMode)
    : system_(system),
      http_(http),
      application_(std::make_unique<Win32Application>(instance)),
      windows_(std::make_unique<Win32WindowFactory>(*application_)) {
  const std::wstring name = launcher::toPath(system_.executablePath()).filename().wstring();
  if (documentMode != 0)
    setBrowserEmulation(name, documentMode);
  else
    removeOwnBrowserEmulation(name);
}

Win32Platform::~Win32Platform() = default;

void Win32Platform::beforeExit() { application_->removeTrayIconsForExit(); }

Application& Win32Platform::application() { return *application_; }
WindowFactory& Win32Platform::windows() { return *windows_; }

}  // namespace platform::win32
