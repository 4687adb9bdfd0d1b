// signer_probe <file>...: for each file, the publisher the launcher reads
// from its Authenticode signature (the back end's authenticodeSigner, which
// the update compares with its own), and WinVerifyTrust's verdict on it, one
// line each: "<verdict in hex> <publisher or (unsigned)>". For the Wine run
// of the release tool's Authenticode signing (scripts/wine-authenticode-e2e.sh).
#include <windows.h>
// After windows.h:
#include <softpub.h>
#include <wintrust.h>

#include <cstdio>
#include <optional>
#include <string>

#include "platform/signature_check.h"
#include "platform/win32/wide.h"

namespace {

LONG verdictOf(const wchar_t* path) {
  WINTRUST_FILE_INFO fileInfo{};
  fileInfo.cbStruct = sizeof fileInfo;
  fileInfo.pcwszFilePath = path;
  WINTRUST_DATA trust{};
  trust.cbStruct = sizeof trust;
  trust.dwUIChoice = WTD_UI_NONE;
  trust.fdwRevocationChecks = WTD_REVOKE_NONE;
  trust.dwUnionChoice = WTD_CHOICE_FILE;
  trust.pFile = &fileInfo;
  trust.dwStateAction = WTD_STATEACTION_VERIFY;
  trust.dwProvFlags = WTD_CACHE_ONLY_URL_RETRIEVAL | WTD_REVOCATION_CHECK_NONE;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  const LONG verdict = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &trust);
  trust.dwStateAction = WTD_STATEACTION_CLOSE;
  WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &trust);
  return verdict;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::optional<std::string> signer =
        platform::authenticodeSigner(platform::win32::narrow(argv[i]));
    std::printf("%08lx %s\n", static_cast<unsigned long>(verdictOf(argv[i])),
                signer ? signer->c_str() : "(unsigned)");
  }
  return argc > 1 ? 0 : 2;
}
