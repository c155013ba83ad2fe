#pragma once
// Where `cmake --install` puts the colour panel relative to a host program:
// <prefix>/<libdir>/quorin/colorpanel.plugin, found from the program's own
// location so that an installed tree can be moved as a whole.
#include <filesystem>

namespace host {

std::filesystem::path defaultPluginFolder(const std::filesystem::path& program);

// The same for the running program: from /proc/self/exe, else from
// `invokedAs` (argv[0]).
std::filesystem::path installedPluginFolder(const std::filesystem::path& invokedAs);

}  // namespace host
