// package_files: writes the files an installed launcher comes with, from the
// edition it is built with, into a folder laid out as the install prefix:
//   share/applications/<menu entry>.desktop   the entry the launcher itself
//                                             writes, from the same code
//   share/icons/hicolor/<n>x<n>/apps/<menu entry>.png
//   share/metainfo/<AppStream id>.metainfo.xml
//   share/man/man1/<program>.1.gz             one per installed program
//   share/doc/<package>/copyright, changelog.gz
// Usage: package_files <output folder> <template folder> <icon folder> KEY=VALUE...
// with LAUNCHER_PROGRAM, PACKAGE_NAME, VERSION, RELEASE_DATE,
// RELEASE_DATE_RFC2822, COPYRIGHT_YEAR, MAINTAINER, MAINTAINER_NAME and
// EDITION; the edition's names (the titles, the menu entry's name, the log
// file) are added here.
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/build_profile.h"
#include "login/local_programs.h"
#include "platform/posix/desktop_entry.h"

namespace {

namespace fs = std::filesystem;

using Values = std::map<std::string, std::string>;

// The sizes resources/make_artwork.py draws the emblem in.
constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

std::string readText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeText(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
}

// gzip -9n: no name, no time stamp, so that the same text gives the same file.
void writeGzip(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  const std::unique_ptr<gzFile_s, decltype(&gzclose)> out(gzopen(file.c_str(), "wb9"), gzclose);
  if (!out || gzwrite(out.get(), text.data(), static_cast<unsigned>(text.size())) !=
                  static_cast<int>(text.size()))
    throw std::runtime_error("cannot write " + file.string());
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

std::string xmlEscaped(const std::string& text) {
  return replaceAll(replaceAll(replaceAll(text, "&", "&amp;"), "<", "&lt;"), ">", "&gt;");
}

// roff: a backslash is \e, a minus sign \-.
std::string roffEscaped(const std::string& text) {
  return replaceAll(replaceAll(text, "\\", "\\e"), "-", "\\-");
}

std::string upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// The template with every @KEY@ filled, each value escaped for the format.
std::string filled(const std::string& text, const Values& values,
                   std::string (*escaped)(const std::string&)) {
  std::string out = text;
  for (const auto& [key, value] : values) out = replaceAll(out, "@" + key + "@", escaped(value));
  std::smatch left;
  if (std::regex_search(out, left, std::regex("@[A-Z_0-9]+@")))
    throw std::runtime_error("no value for " + left.str());
  return out;
}

std::string same(const std::string& text) { return text; }

void run(const fs::path& output, const fs::path& templates, const fs::path& icons, Values values) {
  launcher::Edition edition = launcher::currentEdition();
  launcher::completeProfile(edition, std::nullopt);
  const launcher::BuildProfile& p = edition.profile;
  const std::string entry = launcher::menuEntryName(p.productCode + "_" + p.operatorTag);
  const std::string program = values.at("LAUNCHER_PROGRAM");
  values["LAUNCHER_TITLE"] = p.launcherTitle;
  values["GAME_TITLE"] = p.gameTitle;
  values["DESKTOP_ID"] = entry + ".desktop";
  values["APPSTREAM_ID"] = "io.kestro.launcher." + p.productCode + "_" + p.operatorTag;
  values["LOG_FILE"] = p.logFileName;
  values["LAUNCHER_PROGRAM_UPPER"] = upper(program);
  if (values.at("VERSION") != edition.constants.currentVersion)
    throw std::runtime_error("the package's version " + values.at("VERSION") +
                             " is not the edition's " + edition.constants.currentVersion);

  const fs::path share = output / "share";
  // The package's program is found on the PATH, and starts where the
  // desktop starts it: the launcher keeps its files by its own paths.
  const std::optional<std::string> menuEntry =
      platform::posix::desktopEntryText({program}, "", p.launcherTitle, entry, "Game;");
  if (!menuEntry) throw std::runtime_error("no menu entry can name the program " + program);
  writeText(share / "applications" / (entry + ".desktop"), *menuEntry);
  for (const int size : kIconSizes) {
    const std::string folder = std::to_string(size) + "x" + std::to_string(size);
    const fs::path target = share / "icons" / "hicolor" / folder / "apps" / (entry + ".png");
    fs::create_directories(target.parent_path());
    fs::copy_file(icons / ("MAINICON-" + std::to_string(size) + ".png"), target,
                  fs::copy_options::overwrite_existing);
  }
  writeText(share / "metainfo" / (values.at("APPSTREAM_ID") + ".metainfo.xml"),
            filled(readText(templates / "metainfo.xml.in"), values, xmlEscaped));
  const std::pair<const char*, std::string> pages[] = {
      {"launcher.1.in", program},
      {"zqxhelper.1.in", "zqxhelper"},
      {"launcher-release.1.in", "launcher-release"}};
  for (const auto& [page, name] : pages)
    writeGzip(share / "man" / "man1" / (name + ".1.gz"),
              filled(readText(templates / page), values, roffEscaped));
  const fs::path doc = share / "doc" / values.at("PACKAGE_NAME");
  writeText(doc / "copyright", filled(readText(templates / "copyright.in"), values, same));
  writeGzip(doc / "changelog.gz", filled(readText(templates / "changelog.in"), values, same));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: package_files <output folder> <template folder> <icon folder> "
                 "KEY=VALUE...\n";
    return 2;
  }
  Values values;
  for (int i = 4; i < argc; ++i) {
    const std::string pair = argv[i];
    const std::size_t equals = pair.find('=');
    if (equals == std::string::npos) {
      std::cerr << "package_files: not KEY=VALUE: " << pair << '\n';
      return 2;
    }
    values[pair.substr(0, equals)] = pair.substr(equals + 1);
  }
  try {
    run(argv[1], argv[2], argv[3], values);
  } catch (const std::exception& failure) {
    std::cerr << "package_files: " << failure.what() << '\n';
    return 1;
  }
  return 0;
}
