// Flash content in the launcher's pages: Ruffle (a Flash Player written in
// Rust, built to WebAssembly; its self-hosted build from npm) installed beside
// the launcher, loaded into every frame of every view at document start by a
// script of the launcher's own, with its scripts and modules served from the
// launcher's own URI scheme.
#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace platform::gtk {

// The scheme Ruffle's files are served from, and the address its player
// loads its core from.
inline constexpr const char* kRuffleScheme = "kestro-ruffle";
inline constexpr const char* kRuffleBase = "kestro-ruffle://player/";

struct UserScriptUnref {
  void operator()(WebKitUserScript* script) const { webkit_user_script_unref(script); }
};
using UserScriptPtr = std::unique_ptr<WebKitUserScript, UserScriptUnref>;

// The installed files: the folder and the names the scheme serves. Only
// Ruffle's own kinds of file are served: its loader (ruffle.js), its core
// scripts (core.ruffle.<hash>.js) and its WebAssembly modules (<hash>.wasm),
// each a regular file directly in the folder.
struct RuffleFiles {
  std::filesystem::path folder;
  std::set<std::string> names;
  std::string loader;  // the text of ruffle.js

  // nullopt when the folder has no readable ruffle.js (a build without Ruffle).
  static std::optional<RuffleFiles> load(const std::filesystem::path& folder);
};

// Whether a name is one of Ruffle's kinds of file (no folder, no other file).
bool isRuffleFileName(const std::string& name);

// The script every frame runs at document start: the launcher's player
// configuration, then Ruffle's loader.
std::string ruffleUserScriptSource(const std::string& loader);

// Registers the scheme on the context (served from a copy of the files' list
// kept on the context, so that it may outlive the caller; a second install
// replaces the list) and returns the user script for the views' content
// managers.
UserScriptPtr installRuffle(WebKitWebContext* context, const RuffleFiles& files);

}  // namespace platform::gtk
