/*
 * Plays browser control events into the sink of a Win32Browser by calling its IDispatch directly,
 * so handlers run without a real navigation. Each event method builds its arguments as VARIANTs in
 * the documented order and hands them to invoke, which reverses them and keeps the HRESULT in
 * lastResult_. Events that can be cancelled share cancel_: it is cleared before the call, written
 * by the handler through a pointer, and read back as the return value. The VARIANTs own nothing,
 * so strings and values they point to have to live until invoke returns.
 */
#include "tests/backends/win32/sink_events.h"

#include <algorithm>
#include <vector>

#include "platform/win32/wide.h"

namespace win32_test {

using platform::win32::Bstr;
using platform::win32::widen;

namespace {

VARIANT empty() {
  VARIANT v;
  VariantInit(&v);
  return v;
}
// Borrows the string: no copy is made and VariantClear must not be called on the result, since the
// Bstr still owns it. A temporary Bstr would leave bstrVal dangling.
VARIANT text(const Bstr& value) {
  VARIANT v = empty();
  v.vt = VT_BSTR;
  v.bstrVal = value.get();
  return v;
}
VARIANT whole(LONG value) {
  VARIANT v = empty();
  v.vt = VT_I4;
  v.lVal = value;
  return v;
}
// A VARIANT* argument: the control passes addresses and the like this way.
VARIANT reference(VARIANT* to) {
  VARIANT v = empty();
  v.vt = VT_BYREF | VT_VARIANT;
  v.pvarVal = to;
  return v;
}
// Adds no reference; the object has to outlive the call.
VARIANT dispatch(IDispatch* object) {
  VARIANT v = empty();
  v.vt = VT_DISPATCH;
  v.pdispVal = object;
  return v;
}
VARIANT dispatchReference(IDispatch** object) {
  VARIANT v = empty();
  v.vt = VT_BYREF | VT_DISPATCH;
  v.ppdispVal = object;
  return v;
}
// The handler answers by writing through this pointer. VARIANT_TRUE is -1, not 1, so callers
// compare the flag with VARIANT_FALSE.
VARIANT cancelReference(VARIANT_BOOL* flag) {
  VARIANT v = empty();
  v.vt = VT_BYREF | VT_BOOL;
  v.pboolVal = flag;
  return v;
}

}  // namespace

STDMETHODIMP FrameObject::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IDispatch)) return E_NOINTERFACE;
  *object = static_cast<IDispatch*>(this);
  AddRef();
  return S_OK;
}

STDMETHODIMP FrameObject::GetTypeInfoCount(UINT* count) {
  if (count) *count = 0;
  return S_OK;
}

// If the query yields no interface, sink_ stays null and invoke reports E_NOINTERFACE instead of
// calling.
SinkEvents::SinkEvents(platform::win32::Win32Browser& browser) : control_(browser.control()) {
  // The site is the sink the control was advised of.
  browser.clientSite()->QueryInterface(DIID_DWebBrowserEvents2, sink_.putVoid());
}

// The pDisp of an event: the control itself for the top-level document, frame_ for one inside a
// frame.
IDispatch* SinkEvents::whose(bool topLevel) {
  return topLevel ? control_.get() : static_cast<IDispatch*>(&frame_);
}

// IDispatch takes positional arguments last first. For NavigateError's five, Cancel lands at index
// 0 and pDisp at index 4. The copy is shallow, so by-reference arguments still reach the caller's
// variables.
void SinkEvents::invoke(DISPID id, VARIANT* arguments, UINT count) {
  std::vector<VARIANT> lastFirst(arguments, arguments + count);
  std::reverse(lastFirst.begin(), lastFirst.end());
  DISPPARAMS parameters{lastFirst.empty() ? nullptr : lastFirst.data(), nullptr, count, 0};
  lastResult_ = sink_ ? sink_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD,
                                      &parameters, nullptr, nullptr, nullptr)
                      : E_NOINTERFACE;
}

// BeforeNavigate2(pDisp, URL, Flags, TargetFrameName, PostData, Headers, Cancel)
bool SinkEvents::beforeNavigate2(const std::string& url, const std::string& frame, bool topLevel) {
  const Bstr address(widen(url));
  const Bstr frameName(widen(frame));
  const Bstr headers(L"");
  // values[3], the post data, stays VT_EMPTY: a request without a body.
  VARIANT values[] = {text(address), whole(0), text(frameName), empty(), text(headers)};
  // Without this reset, a cancel from an earlier event would be returned again when the handler
  // leaves the flag alone.
  cancel_ = VARIANT_FALSE;
  VARIANT arguments[] = {dispatch(whose(topLevel)), reference(&values[0]), reference(&values[1]),
                         reference(&values[2]),     reference(&values[3]), reference(&values[4]),
                         cancelReference(&cancel_)};
  invoke(DISPID_BEFORENAVIGATE2, arguments, 7);
  return cancel_ != VARIANT_FALSE;
}

void SinkEvents::downloadBegin() { invoke(DISPID_DOWNLOADBEGIN, nullptr, 0); }
void SinkEvents::downloadComplete() { invoke(DISPID_DOWNLOADCOMPLETE, nullptr, 0); }

// DocumentComplete(pDisp, URL)
void SinkEvents::documentComplete(const std::string& url, bool topLevel) {
  const Bstr address(widen(url));
  VARIANT value = text(address);
  VARIANT arguments[] = {dispatch(whose(topLevel)), reference(&value)};
  invoke(DISPID_DOCUMENTCOMPLETE, arguments, 2);
}

// NavigateError(pDisp, URL, TargetFrameName, StatusCode, Cancel)
bool SinkEvents::navigateError(const std::string& url, const std::string& frame,
                               std::int32_t status, bool topLevel) {
  const Bstr address(widen(url));
  const Bstr frameName(widen(frame));
  VARIANT values[] = {text(address), text(frameName), whole(status)};
  cancel_ = VARIANT_FALSE;
  VARIANT arguments[] = {dispatch(whose(topLevel)), reference(&values[0]), reference(&values[1]),
                         reference(&values[2]), cancelReference(&cancel_)};
  invoke(DISPID_NAVIGATEERROR, arguments, 5);
  return cancel_ != VARIANT_FALSE;
}

// NewWindow2(ppDisp, Cancel)
bool SinkEvents::newWindow2() {
  IDispatch* window = nullptr;
  cancel_ = VARIANT_FALSE;
  VARIANT arguments[] = {dispatchReference(&window), cancelReference(&cancel_)};
  invoke(DISPID_NEWWINDOW2, arguments, 2);
  return cancel_ != VARIANT_FALSE;
}

// NewWindow3(ppDisp, Cancel, dwFlags, bstrUrlContext, bstrUrl)
bool SinkEvents::newWindow3(const std::string& url, const std::string& referrer) {
  IDispatch* window = nullptr;
  const Bstr address(widen(url));
  const Bstr context(widen(referrer));
  cancel_ = VARIANT_FALSE;
  // Unlike in beforeNavigate2, flags and strings go by value here, and the referrer comes before
  // the address.
  VARIANT arguments[] = {dispatchReference(&window), cancelReference(&cancel_),
                         whole(0x00000006),  // NWMF_USERINITED | NWMF_FIRST
                         text(context), text(address)};
  invoke(DISPID_NEWWINDOW3, arguments, 5);
  return cancel_ != VARIANT_FALSE;
}

// StatusTextChange(Text)
void SinkEvents::statusTextChange(const std::string& value) {
  const Bstr status(widen(value));
  VARIANT arguments[] = {text(status)};
  invoke(DISPID_STATUSTEXTCHANGE, arguments, 1);
}

}  // namespace win32_test
