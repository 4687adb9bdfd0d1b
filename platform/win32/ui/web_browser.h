// The embedded IE WebBrowser control, hosted through OLE by hand: a child
// window of the form holds the in-place object; BrowserSite answers the
// control as client site, in-place site and frame, host UI handler (from
// the core's BrowserUiHost) and DWebBrowserEvents2 sink.
#pragma once

// clang-format off
#include <windows.h>
#include <ole2.h>
#include <exdisp.h>
#include <mshtmhst.h>
#include <ocidl.h>
// clang-format on

#include "platform/browser.h"
#include "platform/win32/ui/child_window.h"
#include "platform/win32/ui/com_ptr.h"

namespace platform::win32 {

class Win32Browser;

// Lives inside its Win32Browser, which takes the control down before the
// site goes; the reference count is kept for the control's sake only.
class BrowserSite final : public IOleClientSite,
                          public IOleInPlaceSite,
                          public IOleInPlaceFrame,
                          public IDocHostUIHandler,
                          public IDispatch {
 public:
  explicit BrowserSite(Win32Browser& owner) : owner_(owner) {}
  BrowserSite(const BrowserSite&) = delete;
  BrowserSite& operator=(const BrowserSite&) = delete;

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
  STDMETHODIMP_(ULONG) Release() override { return --references_; }

  // IOleClientSite
  STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker** moniker) override;
  STDMETHODIMP GetContainer(IOleContainer** container) override;
  STDMETHODIMP ShowObject() override { return S_OK; }
  STDMETHODIMP OnShowWindow(WINBOOL) override { return S_OK; }
  STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }

  // IOleWindow (of the in-place site and of the frame)
  STDMETHODIMP GetWindow(HWND* window) override;
  STDMETHODIMP ContextSensitiveHelp(WINBOOL) override { return E_NOTIMPL; }

  // IOleInPlaceSite
  STDMETHODIMP CanInPlaceActivate() override { return S_OK; }
  STDMETHODIMP OnInPlaceActivate() override { return S_OK; }
  STDMETHODIMP OnUIActivate() override { return S_OK; }
  STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                LPRECT position, LPRECT clip,
                                LPOLEINPLACEFRAMEINFO frameInfo) override;
  STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
  STDMETHODIMP OnUIDeactivate(WINBOOL) override { return S_OK; }
  STDMETHODIMP OnInPlaceDeactivate() override { return S_OK; }
  STDMETHODIMP DiscardUndoState() override { return E_NOTIMPL; }
  STDMETHODIMP DeactivateAndUndo() override { return E_NOTIMPL; }
  STDMETHODIMP OnPosRectChange(LPCRECT position) override;

  // IOleInPlaceUIWindow and IOleInPlaceFrame: no tool space, menus or
  // status bar of our own.
  STDMETHODIMP GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
  STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
  STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
  STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }
  STDMETHODIMP InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return E_NOTIMPL; }
  STDMETHODIMP SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
  STDMETHODIMP RemoveMenus(HMENU) override { return E_NOTIMPL; }
  STDMETHODIMP SetStatusText(LPCOLESTR) override { return S_OK; }
  // Also IDocHostUIHandler::EnableModeless.
  STDMETHODIMP EnableModeless(WINBOOL) override { return S_FALSE; }
  STDMETHODIMP TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

  // IDocHostUIHandler
  STDMETHODIMP ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) override;
  STDMETHODIMP GetHostInfo(DOCHOSTUIINFO* info) override;
  STDMETHODIMP ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                      IOleInPlaceUIWindow*) override {
    return S_FALSE;
  }
  STDMETHODIMP HideUI() override { return S_FALSE; }
  STDMETHODIMP UpdateUI() override { return S_FALSE; }
  STDMETHODIMP OnDocWindowActivate(WINBOOL) override { return S_FALSE; }
  STDMETHODIMP OnFrameWindowActivate(WINBOOL) override { return S_FALSE; }
  STDMETHODIMP ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, WINBOOL) override { return S_FALSE; }
  STDMETHODIMP TranslateAccelerator(LPMSG, const GUID*, DWORD) override { return S_FALSE; }
  STDMETHODIMP GetOptionKeyPath(LPOLESTR*, DWORD) override { return S_FALSE; }
  STDMETHODIMP GetDropTarget(IDropTarget*, IDropTarget** target) override;
  STDMETHODIMP GetExternal(IDispatch** external) override;
  STDMETHODIMP TranslateUrl(DWORD, LPWSTR, LPWSTR*) override { return S_FALSE; }
  STDMETHODIMP FilterDataObject(IDataObject*, IDataObject** result) override;

  // IDispatch: the DWebBrowserEvents2 sink
  STDMETHODIMP GetTypeInfoCount(UINT* count) override;
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* parameters, VARIANT* result,
                      EXCEPINFO*, UINT*) override;

 private:
  Win32Browser& owner_;
  ULONG references_ = 0;
};

class Win32Browser final : public Browser, public ChildWindow {
 public:
  Win32Browser(Win32Form& form, const Rect& bounds);
  ~Win32Browser() override;

  std::optional<Text> failure() const override;
  WindowHandle handle() const override { return fromHwnd(hwnd_); }
  void setBounds(const Rect& bounds) override;
  Rect bounds() const override;
  void setVisible(bool visible) override;
  bool visible() const override;
  void setEvents(BrowserEvents events) override { events_ = std::move(events); }
  void setUiHost(BrowserUiHost* host) override { uiHost_ = host; }
  void navigate(const Text& url) override;
  void stop() override;
  void refresh() override;
  void setSilent(bool silent) override;
  bool busy() const override;
  ReadyState readyState() const override;
  Text locationUrl() const override;
  void pageSource(std::function<void(const Text& html)> done) override;
  void elementValue(const Text& idOrName,
                    std::function<void(bool found, const Text& value)> done) override;
  void setFocus() override;
  bool dialogMessage(Message& message) override;
  bool translateAccelerator(Message& message) override;

  // ---- Back end side ----
  // Whether the control could be created (false without an IE engine).
  bool hosted() const { return static_cast<bool>(browser_); }
  // The container side the control talks to (its client site).
  IOleClientSite* clientSite() { return &site_; }
  // The control itself as its events name it (their pDisp for the page's
  // own document); empty when it could not be created.
  ComPtr<IDispatch> control() const { return browser_.as<IDispatch>(IID_IDispatch); }

 private:
  friend class BrowserSite;
  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void embed();
  void resizeObject();
  bool isTopLevel(IDispatch* frame) const;
  void raise(const std::function<void()>& handler);

  BrowserSite site_{*this};
  ComPtr<IOleObject> object_;
  ComPtr<IWebBrowser2> browser_;
  ComPtr<IConnectionPoint> events2_;
  DWORD cookie_ = 0;
  BrowserEvents events_;
  BrowserUiHost* uiHost_ = nullptr;
  Text failure_;  // why embed() made no control; empty when it did
};

// Text of an event argument: a BSTR, or a VARIANT reference to one.
std::wstring variantText(const VARIANT& value);

}  // namespace platform::win32
