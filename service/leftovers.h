// What an earlier run left behind when it was killed or its disk was full:
// the files that downloads are received in ("<name>.part<digits>", beside
// their targets or "download.part<digits>" in the working folder) and the
// checksum list's temporaries ("updatelist.dat.tmp", "updatelist.dat.zlib").
#pragma once

#include <filesystem>
#include <string_view>

#include "service/service_log.h"

namespace hbnhelper {

// True for the name of a download's staging file.
bool isStagingFileName(std::string_view fileName);

// Removes them below workDir (links are neither followed nor removed),
// logging each. Only the copy of the service that serves the folder may call
// it, before it takes any request: no download of its own runs yet.
void removeLeftovers(const std::filesystem::path& workDir, ServiceLog& log);

}  // namespace hbnhelper
