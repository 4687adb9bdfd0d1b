// The browser control's events raised through the real DWebBrowserEvents2
// sink of a Win32Browser, with the arguments built as the control builds
// them: last argument first in rgvarg, addresses as VARIANT* references,
// cancel as a VARIANT_BOOL* the handler writes back, and the control's own
// IDispatch (or a frame's) as pDisp. Wine's control loads no page, so this
// is how the page events reach the back end under Wine.
#pragma once

// clang-format off
#include <windows.h>
#include <ole2.h>
#include <exdisp.h>
#include <exdispid.h>
// clang-format on

#include <cstdint>
#include <string>

#include "platform/win32/ui/com_ptr.h"
#include "platform/win32/ui/web_browser.h"
#include "tests/backends/contract/control_events.h"

namespace win32_test {

// A frame's browser object, as the control names a frame in its events.
class FrameObject final : public IDispatch {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
  STDMETHODIMP_(ULONG) Release() override { return --references_; }
  STDMETHODIMP GetTypeInfoCount(UINT* count) override;
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                      UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }

 private:
  ULONG references_ = 1;
};

class SinkEvents final : public contract::ControlEvents {
 public:
  explicit SinkEvents(platform::win32::Win32Browser& browser);
  // Whether the control and its sink are there to raise events on.
  bool ready() const { return sink_ && control_; }
  // What Invoke answered last.
  HRESULT lastResult() const { return lastResult_; }

  bool beforeNavigate2(const std::string& url, const std::string& frame, bool topLevel) override;
  void downloadBegin() override;
  void downloadComplete() override;
  void documentComplete(const std::string& url, bool topLevel) override;
  bool navigateError(const std::string& url, const std::string& frame, std::int32_t status,
                     bool topLevel) override;
  bool newWindow2() override;
  bool newWindow3(const std::string& url, const std::string& referrer) override;
  void statusTextChange(const std::string& text);

  // The value a handler left in the last cancel flag, as the control reads it.
  VARIANT_BOOL lastCancel() const { return cancel_; }

 private:
  IDispatch* whose(bool topLevel);
  // arguments: in the event's own order (first parameter first).
  void invoke(DISPID id, VARIANT* arguments, UINT count);

  platform::win32::ComPtr<IDispatch> sink_;
  platform::win32::ComPtr<IDispatch> control_;
  FrameObject frame_;
  VARIANT_BOOL cancel_ = VARIANT_FALSE;
  HRESULT lastResult_ = S_OK;
};

}  // namespace win32_test
