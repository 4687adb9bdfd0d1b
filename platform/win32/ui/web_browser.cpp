#include "platform/win32/ui/web_browser.h"

// clang-format off
#include <exdispid.h>
#include <mshtml.h>
// clang-format on

#include <cstdio>

#include "platform/win32/ui/win32_application.h"
#include "platform/win32/ui/win32_form.h"
#include "platform/win32/wide.h"

namespace platform::win32 {
namespace {

constexpr wchar_t kHostClass[] = L"LauncherBrowserHost";

// DWebBrowserEvents2 arguments arrive last-first in rgvarg.
const VARIANT* argument(const DISPPARAMS* parameters, UINT countFromLast) {
  // With seven arguments, index 6 is the first declared one and index 7 is out of range, giving
  // null. The helpers below accept that null.
  if (!parameters || countFromLast >= parameters->cArgs) return nullptr;
  return &parameters->rgvarg[countFromLast];
}

// Only a Boolean passed by reference can carry an answer back. For anything else the result is
// null, and Invoke then starts from "not cancelled" and writes nothing.
VARIANT_BOOL* cancelFlag(const VARIANT* value) {
  if (value && value->vt == (VT_BYREF | VT_BOOL)) return value->pboolVal;
  return nullptr;
}

long longOf(const VARIANT* value) {
  if (!value) return 0;
  // Script-style callers wrap the number in a VARIANT reference, so it is unwrapped first. Types
  // not listed below, other by-reference ones included, count as 0.
  if (value->vt == (VT_BYREF | VT_VARIANT) && value->pvarVal) return longOf(value->pvarVal);
  switch (value->vt) {
    case VT_I4:
      return value->lVal;
    case VT_UI4:
      // The bits are kept and only the sign is read differently: 0xFFFFFFFF comes out as -1.
      return static_cast<long>(value->ulVal);
    case VT_INT:
      return value->intVal;
    case VT_I2:
      return value->iVal;
    default:
      return 0;
  }
}

Text textOf(const VARIANT* value) { return value ? narrow(variantText(*value)) : Text{}; }

// The browser object an event is about (the control's own, or a frame's).
IDispatch* dispatchOf(const VARIANT* value) {
  if (!value) return nullptr;
  if (value->vt == VT_DISPATCH) return value->pdispVal;
  if (value->vt == (VT_BYREF | VT_DISPATCH) && value->ppdispVal) return *value->ppdispVal;
  if (value->vt == (VT_BYREF | VT_VARIANT) && value->pvarVal) return dispatchOf(value->pvarVal);
  return nullptr;
}

}  // namespace

std::wstring variantText(const VARIANT& value) {
  switch (value.vt) {
    case VT_BSTR:
      // A null BSTR is a valid empty string but must not reach the wstring constructor.
      // SysStringLen gives the stored length, so text with embedded zeros is not cut short.
      return value.bstrVal ? std::wstring(value.bstrVal, SysStringLen(value.bstrVal)) : L"";
    case VT_BYREF | VT_BSTR:
      return value.pbstrVal && *value.pbstrVal
                 ? std::wstring(*value.pbstrVal, SysStringLen(*value.pbstrVal))
                 : L"";
    case VT_BYREF | VT_VARIANT:
      return value.pvarVal ? variantText(*value.pvarVal) : L"";
    default:
      return L"";
  }
}

// ---- BrowserSite ----

STDMETHODIMP BrowserSite::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // COM compares objects by their IUnknown pointer, so this request must be answered with the same
  // base each time. The casts matter in all branches: each base has its own vtable pointer, and
  // IOleWindow is inherited twice, so one path has to be named.
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleClientSite))
    *object = static_cast<IOleClientSite*>(this);
  else if (IsEqualIID(iid, IID_IOleWindow) || IsEqualIID(iid, IID_IOleInPlaceSite))
    *object = static_cast<IOleInPlaceSite*>(this);
  else if (IsEqualIID(iid, IID_IOleInPlaceUIWindow) || IsEqualIID(iid, IID_IOleInPlaceFrame))
    *object = static_cast<IOleInPlaceFrame*>(this);
  else if (IsEqualIID(iid, IID_IDocHostUIHandler))
    *object = static_cast<IDocHostUIHandler*>(this);
  else if (IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, DIID_DWebBrowserEvents2))
    *object = static_cast<IDispatch*>(this);
  if (!*object) return E_NOINTERFACE;
  // The reference belongs to the caller, who releases it. The count reaching zero destroys
  // nothing, as the site is a member of its browser.
  AddRef();
  return S_OK;
}

STDMETHODIMP BrowserSite::GetMoniker(DWORD, DWORD, IMoniker** moniker) {
  if (moniker) *moniker = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP BrowserSite::GetContainer(IOleContainer** container) {
  if (container) *container = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP BrowserSite::GetWindow(HWND* window) {
  if (!window) return E_POINTER;
  *window = owner_.hwnd();
  return *window ? S_OK : E_FAIL;
}

STDMETHODIMP BrowserSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                           LPRECT position, LPRECT clip,
                                           LPOLEINPLACEFRAMEINFO frameInfo) {
  if (frame) {
    *frame = static_cast<IOleInPlaceFrame*>(this);
    // The frame pointer handed out is a reference the control will release, just as from
    // QueryInterface.
    AddRef();
  }
  // A null document window tells the control that the frame is also its document window.
  if (document) *document = nullptr;
  // Position and clip are both the host window's whole client area, in its own client coordinates.
  // Without a window they stay empty.
  RECT client{};
  if (owner_.hwnd()) GetClientRect(owner_.hwnd(), &client);
  if (position) *position = client;
  if (clip) *clip = client;
  if (frameInfo) {
    frameInfo->fMDIApp = FALSE;
    frameInfo->hwndFrame = owner_.form() ? owner_.form()->hwnd() : owner_.hwnd();
    frameInfo->haccel = nullptr;
    frameInfo->cAccelEntries = 0;
  }
  return S_OK;
}

STDMETHODIMP BrowserSite::OnPosRectChange(LPCRECT position) {
  // The rectangle the control asks for is granted unchanged and serves as the clip as well.
  if (auto inPlace = owner_.object_.as<IOleInPlaceObject>(IID_IOleInPlaceObject);
      inPlace && position)
    inPlace->SetObjectRects(position, position);
  return S_OK;
}

// S_FALSE lets the browser show its own menu; S_OK claims it was handled,
// so none is shown.
STDMETHODIMP BrowserSite::ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) {
  // Without a UI host the browser's own menu is allowed.
  if (owner_.uiHost_ && !owner_.uiHost_->browserShowsContextMenu()) return S_OK;
  return S_FALSE;
}

// The size field is the record's own size: 20 bytes in a 32-bit program,
// larger with 64-bit pointers.
STDMETHODIMP BrowserSite::GetHostInfo(DOCHOSTUIINFO* info) {
  if (!info) return E_POINTER;
  info->cbSize = sizeof(DOCHOSTUIINFO);
  info->dwFlags = owner_.uiHost_ ? owner_.uiHost_->hostInfoFlags() : 0;
  // At another scale than 100 % the engine draws pages at the display's
  // scale, as the launcher's own windows are.
  constexpr DWORD kDpiAware = 0x40000000;  // DOCHOSTUIFLAG_DPI_AWARE
  if (!owner_.app().scale().unscaled()) info->dwFlags |= kDpiAware;
  return S_OK;
}

STDMETHODIMP BrowserSite::GetDropTarget(IDropTarget*, IDropTarget** target) {
  if (target) *target = nullptr;
  return S_FALSE;
}

STDMETHODIMP BrowserSite::GetExternal(IDispatch** external) {
  // A null object with S_OK means that scripts find nothing behind window.external.
  if (external) *external = nullptr;
  return S_OK;
}

STDMETHODIMP BrowserSite::FilterDataObject(IDataObject*, IDataObject** result) {
  // S_FALSE with a null result leaves the control using its own data object.
  if (result) *result = nullptr;
  return S_FALSE;
}

STDMETHODIMP BrowserSite::GetTypeInfoCount(UINT* count) {
  if (count) *count = 0;
  return S_OK;
}

STDMETHODIMP BrowserSite::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* parameters, VARIANT*,
                                 EXCEPINFO*, UINT*) {
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  if (!parameters) parameters = &none;
  const BrowserEvents events = owner_.events_;  // a handler may replace them
  switch (id) {
    case DISPID_BEFORENAVIGATE2: {
      // (pDisp, URL, Flags, TargetFrameName, PostData, Headers, Cancel)
      VARIANT_BOOL* cancel = cancelFlag(argument(parameters, 0));
      if (!events.onBeforeNavigate2 || parameters->cArgs < 7) break;
      NavigationRequest request;
      request.url = textOf(argument(parameters, 5));
      request.targetFrame = textOf(argument(parameters, 3));
      request.topLevel = owner_.isTopLevel(dispatchOf(argument(parameters, 6)));
      request.cancel = cancel && *cancel != VARIANT_FALSE;
      owner_.raise([&] { events.onBeforeNavigate2(request); });
      if (cancel) *cancel = request.cancel ? VARIANT_TRUE : VARIANT_FALSE;
      break;
    }
    case DISPID_NAVIGATEERROR: {
      // (pDisp, URL, TargetFrameName, StatusCode, Cancel)
      VARIANT_BOOL* cancel = cancelFlag(argument(parameters, 0));
      if (!events.onNavigateError || parameters->cArgs < 5) break;
      NavigationError error;
      error.url = textOf(argument(parameters, 3));
      error.targetFrame = textOf(argument(parameters, 2));
      error.status = static_cast<std::int32_t>(longOf(argument(parameters, 1)));
      error.topLevel = owner_.isTopLevel(dispatchOf(argument(parameters, 4)));
      error.cancel = cancel && *cancel != VARIANT_FALSE;
      owner_.raise([&] { events.onNavigateError(error); });
      if (cancel) *cancel = error.cancel ? VARIANT_TRUE : VARIANT_FALSE;
      break;
    }
    case DISPID_DOCUMENTCOMPLETE: {
      // (pDisp, URL)
      if (!events.onDocumentComplete || parameters->cArgs < 2) break;
      const Text url = textOf(argument(parameters, 0));
      const bool topLevel = owner_.isTopLevel(dispatchOf(argument(parameters, 1)));
      owner_.raise([&] { events.onDocumentComplete(url, topLevel); });
      break;
    }
    case DISPID_DOWNLOADBEGIN:
      if (events.onDownloadBegin) owner_.raise(events.onDownloadBegin);
      break;
    case DISPID_DOWNLOADCOMPLETE:
      if (events.onDownloadComplete) owner_.raise(events.onDownloadComplete);
      break;
    case DISPID_STATUSTEXTCHANGE: {
      if (!events.onStatusTextChange || parameters->cArgs < 1) break;
      const Text text = textOf(argument(parameters, 0));
      owner_.raise([&] { events.onStatusTextChange(text); });
      break;
    }
    case DISPID_NEWWINDOW2: {
      // (ppDisp, Cancel)
      VARIANT_BOOL* cancel = cancelFlag(argument(parameters, 0));
      if (!events.onNewWindow2 || parameters->cArgs < 2) break;
      NewWindowRequest request;
      request.cancel = cancel && *cancel != VARIANT_FALSE;
      owner_.raise([&] { events.onNewWindow2(request); });
      if (cancel) *cancel = request.cancel ? VARIANT_TRUE : VARIANT_FALSE;
      break;
    }
    case DISPID_NEWWINDOW3: {
      // (ppDisp, Cancel, dwFlags, bstrUrlContext, bstrUrl)
      VARIANT_BOOL* cancel = cancelFlag(argument(parameters, 3));
      if (!events.onNewWindow3 || parameters->cArgs < 5) break;
      NewWindowRequest request;
      request.url = textOf(argument(parameters, 0));
      request.referrer = textOf(argument(parameters, 1));
      request.flags = static_cast<std::uint32_t>(longOf(argument(parameters, 2)));
      request.cancel = cancel && *cancel != VARIANT_FALSE;
      owner_.raise([&] { events.onNewWindow3(request); });
      if (cancel) *cancel = request.cancel ? VARIANT_TRUE : VARIANT_FALSE;
      break;
    }
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
  return S_OK;
}

// ---- Win32Browser ----

Win32Browser::Win32Browser(Win32Form& form, const Rect& bounds) : ChildWindow(form) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = windowProc;
  wc.hInstance = app().instance();
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = kHostClass;
  // The result is not checked: for a second browser the class already exists, registration fails,
  // and create() can still use the class.
  RegisterClassExW(&wc);
  // The window must exist before embed(), which gives up at once without one. WS_CLIPCHILDREN
  // keeps the host's background from being painted over the control.
  create(kHostClass, L"", WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, bounds);
  embed();
}

Win32Browser::~Win32Browser() {
  // The events are cut off first, so that closing the control cannot call handlers of a browser
  // being destroyed. A zero cookie means there was no subscription to end.
  if (events2_ && cookie_) events2_->Unadvise(cookie_);
  events2_.reset();
  if (auto inPlace = object_.as<IOleInPlaceObject>(IID_IOleInPlaceObject))
    inPlace->InPlaceDeactivate();
  // Clearing the client site makes the control drop its pointer to site_, a member that is
  // destroyed once this body ends.
  if (object_) {
    object_->Close(OLECLOSE_NOSAVE);
    object_->SetClientSite(nullptr);
  }
  browser_.reset();
  object_.reset();
  // The window goes last because the control's in-place window lives inside it.
  destroyWindow();
}

namespace {

Text hresultText(HRESULT result) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
  return text;
}

}  // namespace

// The control is the system's IE engine: a system without it, or with it
// switched off, has none to give.
void Win32Browser::embed() {
  if (!hwnd_) {
    failure_ = "no window for the browser control";
    return;
  }
  if (const HRESULT made = CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER,
                                            IID_IOleObject, object_.putVoid());
      FAILED(made)) {
    failure_ = "the browser control (CLSID_WebBrowser) could not be created: " + hresultText(made);
    return;
  }
  IOleClientSite* site = static_cast<IOleClientSite*>(&site_);
  object_->SetClientSite(site);
  OleSetContainedObject(object_.get(), TRUE);
  RECT client;
  GetClientRect(hwnd_, &client);
  object_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site, 0, hwnd_, &client);
  browser_ = object_.as<IWebBrowser2>(IID_IWebBrowser2);
  if (!browser_) {
    failure_ = "the browser control has no IWebBrowser2";
    return;
  }
  if (auto container = browser_.as<IConnectionPointContainer>(IID_IConnectionPointContainer)) {
    if (SUCCEEDED(container->FindConnectionPoint(DIID_DWebBrowserEvents2, events2_.put())))
      events2_->Advise(static_cast<IDispatch*>(&site_), &cookie_);
  }
}

LRESULT CALLBACK Win32Browser::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* browser = static_cast<Win32Browser*>(link(window, message, lParam));
  // The control does not follow its host window by itself, so each size change is passed on. This
  // is also how setBounds() reaches it.
  if (browser && message == WM_SIZE) browser->resizeObject();
  return DefWindowProcW(window, message, wParam, lParam);
}

void Win32Browser::resizeObject() {
  if (!hwnd_) return;
  RECT client;
  GetClientRect(hwnd_, &client);
  if (auto inPlace = object_.as<IOleInPlaceObject>(IID_IOleInPlaceObject))
    inPlace->SetObjectRects(&client, &client);
}

bool Win32Browser::isTopLevel(IDispatch* frame) const {
  // An event that names no frame is taken to concern the page itself.
  if (!frame || !browser_) return true;
  // Two interface pointers to one object may differ, so both sides are reduced to IUnknown, the
  // one pointer COM guarantees to be comparable. A frame inside the page has a different identity
  // from the hosted control.
  ComPtr<IUnknown> mine = browser_.as<IUnknown>(IID_IUnknown);
  ComPtr<IUnknown> theirs;
  frame->QueryInterface(IID_IUnknown, theirs.putVoid());
  return mine.get() == theirs.get();
}

// The handler runs before this returns, which is why callers may pass lambdas that capture locals
// by reference. Exceptions stop in guarded() and do not cross into the COM caller.
void Win32Browser::raise(const std::function<void()>& handler) { app().guarded(handler); }

std::optional<Text> Win32Browser::failure() const {
  if (browser_) return std::nullopt;
  return failure_.empty() ? Text("no browser control") : failure_;
}

void Win32Browser::setBounds(const Rect& bounds) { placeAt(bounds); }

Rect Win32Browser::bounds() const { return placement(); }

void Win32Browser::setVisible(bool visible) {
  // SW_SHOWNA shows the window without activating it, so the keyboard stays where it is.
  if (hwnd_) ShowWindow(hwnd_, visible ? SW_SHOWNA : SW_HIDE);
}

bool Win32Browser::visible() const {
  // The window's own style bit is read because IsWindowVisible would also report false while the
  // parent form is hidden.
  return hwnd_ && (GetWindowLongPtrW(hwnd_, GWL_STYLE) & WS_VISIBLE) != 0;
}

void Win32Browser::navigate(const Text& url) {
  if (!browser_) return;
  Bstr address(widen(url));
  // One empty variant stands for all four optional arguments: flags, target frame, post data and
  // headers.
  Variant empty;
  browser_->Navigate(address.get(), empty.get(), empty.get(), empty.get(), empty.get());
}

void Win32Browser::stop() {
  if (browser_) browser_->Stop();
}

void Win32Browser::refresh() {
  if (browser_) browser_->Refresh();
}

void Win32Browser::setSilent(bool silent) {
  if (browser_) browser_->put_Silent(silent ? VARIANT_TRUE : VARIANT_FALSE);
}

bool Win32Browser::busy() const {
  VARIANT_BOOL value = VARIANT_FALSE;
  if (browser_) browser_->get_Busy(&value);
  return value != VARIANT_FALSE;
}

ReadyState Win32Browser::readyState() const {
  READYSTATE state = READYSTATE_UNINITIALIZED;
  if (browser_) browser_->get_ReadyState(&state);
  // The cast relies on ReadyState having the same numeric values as READYSTATE, 0 to 4; anything
  // outside that range is reported as uninitialized.
  if (state < READYSTATE_UNINITIALIZED || state > READYSTATE_COMPLETE)
    return ReadyState::Uninitialized;
  return static_cast<ReadyState>(state);
}

Text Win32Browser::locationUrl() const {
  Bstr url;
  if (browser_) browser_->get_LocationURL(url.put());
  return narrow(url.text());
}

namespace {

ComPtr<IHTMLDocument3> documentOf(const ComPtr<IWebBrowser2>& browser) {
  ComPtr<IDispatch> document;
  // The call can succeed and still return no document, so the pointer is tested too. A document
  // that is not HTML lacks IHTMLDocument3; callers see an empty result in all these cases.
  if (!browser || FAILED(browser->get_Document(document.put())) || !document) return {};
  return document.as<IHTMLDocument3>(IID_IHTMLDocument3);
}

// The "value" property of an element (input, textarea, select ...).
bool readValue(const ComPtr<IDispatch>& element, std::wstring& value) {
  LPOLESTR name = const_cast<LPOLESTR>(L"value");
  DISPID id = 0;
  // Looking the property up by name lets one path serve the different element types, which share
  // no interface for it. An element without the property fails here.
  if (FAILED(element->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id))) return false;
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  Variant result;
  if (FAILED(element->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none,
                             result.get(), nullptr, nullptr)))
    return false;
  // The conversion is done in place and turns a number 3 into "3". A value that cannot become text
  // leaves the caller's string unchanged, yet the read still counts as done.
  if (SUCCEEDED(VariantChangeType(result.get(), result.get(), 0, VT_BSTR)))
    value = variantText(result.value());
  return true;
}

}  // namespace

void Win32Browser::pageSource(std::function<void(const Text& html)> done) {
  std::wstring html;
  if (auto document = documentOf(browser_)) {
    ComPtr<IHTMLElement> root;
    if (SUCCEEDED(document->get_documentElement(root.put())) && root) {
      Bstr outer;
      // This is the document as it stands now, with changes made by scripts, not the text
      // received. The doctype lies outside the root element and is not included.
      if (SUCCEEDED(root->get_outerHTML(outer.put()))) html = outer.text();
    }
  }
  // The callback is run before this method returns, and with empty text if the page could not be
  // read.
  if (done) raise([&] { done(narrow(html)); });
}

void Win32Browser::elementValue(const Text& idOrName,
                                std::function<void(bool found, const Text& value)> done) {
  bool found = false;
  std::wstring value;
  if (auto document = documentOf(browser_)) {
    Bstr key(widen(idOrName));
    ComPtr<IHTMLElement> element;
    // The result code is not needed: the element pointer stays null when nothing matches, and the
    // name is tried next.
    document->getElementById(key.get(), element.put());
    ComPtr<IDispatch> target;
    if (element) {
      target = element.as<IDispatch>(IID_IDispatch);
    } else {
      ComPtr<IHTMLElementCollection> named;
      if (SUCCEEDED(document->getElementsByName(key.get(), named.put())) && named) {
        // The first element of that name: item(name index 0, sub-index 0).
        Variant first;
        first.get()->vt = VT_I4;
        first.get()->lVal = 0;
        named->item(first.value(), first.value(), target.put());
      }
    }
    if (target) {
      // "Found" speaks of the element, not its value: one without a readable value is reported as
      // found with empty text.
      found = true;
      readValue(target, value);
    }
  }
  if (done) raise([&] { done(found, narrow(value)); });
}

// UI activation puts the keyboard in the document's window. Where the
// control shows no document (no HTML engine), the browser's own window takes
// the keyboard, so that it is at least in the browser and not on the form.
void Win32Browser::setFocus() {
  if (!hwnd_) return;
  if (object_) {
    RECT client;
    GetClientRect(hwnd_, &client);
    object_->DoVerb(OLEIVERB_UIACTIVATE, nullptr, static_cast<IOleClientSite*>(&site_), 0, hwnd_,
                    &client);
  }
  HWND focus = GetFocus();
  // Focus already inside the control is left alone, since taking it to the host window would undo
  // the activation.
  if (focus != hwnd_ && !IsChild(hwnd_, focus)) SetFocus(hwnd_);
}

namespace {

// Enter and Escape belong to the page (a form's submit, a page's own
// dialog): the dialog navigation would turn them into the host's OK and
// Cancel commands, which nothing here answers.
bool pageKey(const MSG& msg) {
  // Both key-down and key-up are matched, so that the two halves of a keystroke take the same
  // route.
  switch (msg.message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
      return msg.wParam == VK_RETURN || msg.wParam == VK_ESCAPE;
    default:
      return false;
  }
}

}  // namespace

// IsDialogMessage dispatches what it does not take for navigation itself.
// The page's own keys are left to the caller's one dispatch; were they given
// to IsDialogMessage, a page window that wants every key would get them
// from it and then once more from the caller.
bool Win32Browser::dialogMessage(Message& message) {
  if (!hwnd_) return false;
  HWND target = toHwnd(message.window);
  // Messages for other windows of the form are refused, so the caller goes on handling them.
  if (target != hwnd_ && !IsChild(hwnd_, target)) return false;
  MSG msg{};
  copyToMsg(message, msg);
  if (pageKey(msg)) return false;
  // True means the message has been dealt with and the caller must not dispatch it again. The call
  // works on a copy, so the caller's message is unchanged.
  return IsDialogMessageW(hwnd_, &msg) != 0;
}

bool Win32Browser::translateAccelerator(Message& message) {
  if (!hwnd_) return false;
  MSG msg{};
  copyToMsg(message, msg);
  if (auto active = browser_.as<IOleInPlaceActiveObject>(IID_IOleInPlaceActiveObject))
    return active->TranslateAccelerator(&msg) == S_OK;
  return false;
}

}  // namespace platform::win32
