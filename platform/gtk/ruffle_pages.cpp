#include "platform/gtk/ruffle_pages.h"

#include <libsoup/soup.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>

namespace platform::gtk {
namespace {

bool allOf(std::string_view text, bool (*ok)(char)) {
  for (const char c : text)
    if (!ok(c)) return false;
  return !text.empty();
}
bool isHashChar(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

bool endsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

std::string_view contentType(std::string_view name) {
  return endsWith(name, ".wasm") ? "application/wasm" : "text/javascript";
}

// An origin a page of the web may have: http or https, a host and perhaps a
// port, nothing else. "null" and other schemes' origins get no CORS answer.
bool isWebOrigin(std::string_view origin) {
  std::string_view rest;
  if (origin.starts_with("http://"))
    rest = origin.substr(7);
  else if (origin.starts_with("https://"))
    rest = origin.substr(8);
  else
    return false;
  return allOf(rest, [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
           c == '-' || c == ':' || c == '[' || c == ']';
  });
}

// What the scheme serves from: a copy of the installed files' list, kept on
// the web context (freed with it).
struct SchemeFiles {
  std::filesystem::path folder;
  std::set<std::string> names;
};

void refuse(WebKitURISchemeRequest* request, GIOErrorEnum code, const char* why) {
  GError* error = g_error_new_literal(G_IO_ERROR, code, why);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// One request to the scheme: a GET of one of the listed files, by its name
// right after the base address. There is no listing and no other path; a
// page's origin is let read the file (CORS) as the player fetches its
// modules from the page.
void serve(WebKitURISchemeRequest* request, gpointer data) {
  const SchemeFiles& files = *static_cast<const SchemeFiles*>(data);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (method != nullptr && std::strcmp(method, "GET") != 0) {
    refuse(request, G_IO_ERROR_NOT_SUPPORTED, "only GET");
    return;
  }
  const std::string_view uri = webkit_uri_scheme_request_get_uri(request);
  std::string name;
  if (uri.starts_with(kRuffleBase)) name = uri.substr(std::strlen(kRuffleBase));
  if (const std::size_t end = name.find_first_of("?#"); end != std::string::npos) name.resize(end);
  if (!files.names.contains(name)) {
    refuse(request, G_IO_ERROR_NOT_FOUND, "no such file");
    return;
  }
  GFile* file = g_file_new_for_path((files.folder / name).c_str());
  GError* error = nullptr;
  GFileInputStream* in = g_file_read(file, nullptr, &error);
  g_object_unref(file);
  if (in == nullptr) {
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  gint64 size = -1;
  if (GFileInfo* info =
          g_file_input_stream_query_info(in, G_FILE_ATTRIBUTE_STANDARD_SIZE, nullptr, nullptr)) {
    size = g_file_info_get_size(info);
    g_object_unref(info);
  }
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(G_INPUT_STREAM(in), size);
  g_object_unref(in);
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  const std::string type(contentType(name));
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  // WebKit takes the type from these headers once they are given.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  SoupMessageHeaders* asked = webkit_uri_scheme_request_get_http_headers(request);
  const char* origin = asked == nullptr ? nullptr : soup_message_headers_get_one(asked, "Origin");
  if (origin != nullptr && isWebOrigin(origin)) {
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", origin);
    soup_message_headers_append(headers, "Vary", "Origin");
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes them
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

}  // namespace

bool isRuffleFileName(const std::string& name) {
  if (name == "ruffle.js") return true;
  const std::string_view text = name;
  if (text.starts_with("core.ruffle.") && endsWith(text, ".js"))
    return allOf(text.substr(12, text.size() - 12 - 3), isHashChar);
  if (endsWith(text, ".wasm")) return allOf(text.substr(0, text.size() - 5), isHashChar);
  return false;
}

std::optional<RuffleFiles> RuffleFiles::load(const std::filesystem::path& folder) {
  std::ifstream in(folder / "ruffle.js", std::ios::binary);
  if (!in) return std::nullopt;
  RuffleFiles files;
  files.folder = folder;
  files.loader.assign(std::istreambuf_iterator<char>(in), {});
  if (!in.good() && !in.eof()) return std::nullopt;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    std::error_code kind;
    // A link could lead anywhere: only files of the folder's own.
    if (isRuffleFileName(name) && !entry.is_symlink(kind) && entry.is_regular_file(kind))
      files.names.insert(name);
  }
  if (files.loader.empty() || !files.names.contains("ruffle.js")) return std::nullopt;
  return files;
}

std::string ruffleUserScriptSource(const std::string& loader) {
  // The launcher's player: it starts by itself with sound, shows no splash
  // and no unmute overlay, has no menu of its own (its entries lead out of
  // the game: the project's site, a download of the movie), warns about
  // nothing, and loads its core from the launcher's scheme. A movie's own
  // networking is the page's (the defaults); the player fetches nothing else.
  std::string source =
      "(function(){var r=window.RufflePlayer=window.RufflePlayer||{};"
      "r.config=Object.assign({},r.config,{autoplay:\"on\",unmuteOverlay:\"hidden\","
      "splashScreen:false,contextMenu:\"off\",showSwfDownload:false,"
      "warnOnUnsupportedContent:false,publicPath:\"";
  source += kRuffleBase;
  source += "\"});})();\n";
  source += loader;
  return source;
}

UserScriptPtr installRuffle(WebKitWebContext* context, const RuffleFiles& files) {
  // A context takes its scheme once: its files are kept on the context, and
  // a later install (another platform in the same process) replaces them.
  constexpr const char* kFilesKey = "kestro-ruffle-files";
  auto* served = static_cast<SchemeFiles*>(g_object_get_data(G_OBJECT(context), kFilesKey));
  if (served == nullptr) {
    served = std::make_unique<SchemeFiles>().release();
    g_object_set_data_full(G_OBJECT(context), kFilesKey, served, [](gpointer data) {
      std::unique_ptr<SchemeFiles>(static_cast<SchemeFiles*>(data));
    });
    // Pages of any web origin load the player's modules from it (CORS), and
    // https pages too (secure: no mixed content).
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kRuffleScheme);
    webkit_security_manager_register_uri_scheme_as_secure(security, kRuffleScheme);
    webkit_web_context_register_uri_scheme(context, kRuffleScheme, &serve, served, nullptr);
  }
  served->folder = files.folder;
  served->names = files.names;
  const std::string source = ruffleUserScriptSource(files.loader);
  return UserScriptPtr(webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                              WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
                                              nullptr));
}

}  // namespace platform::gtk
