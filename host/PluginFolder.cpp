/*
 * Derives the plugin folder from the program's directory plus a build-time relative path,
 * preferring the resolved executable over argv[0].
 */
#include "PluginFolder.h"

namespace host {

std::filesystem::path defaultPluginFolder(const std::filesystem::path& program) {
  return (program.parent_path() / HOST_PLUGIN_FROM_BINDIR).lexically_normal();
}

std::filesystem::path installedPluginFolder(const std::filesystem::path& invokedAs) {
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  return defaultPluginFolder(ec ? invokedAs : program);
}

}  // namespace host
