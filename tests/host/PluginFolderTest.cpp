/*
 * Checks where defaultPluginFolder places the colour panel plugin for an installed printdialog
 * executable.
 */
#include <gtest/gtest.h>

#include "host/PluginFolder.h"

namespace host {
namespace {

TEST(PluginFolder, DefaultPluginIsBesideTheInstalledProgram) {
  // The installed layout: <prefix>/bin/printdialog and
  // <prefix>/<libdir>/quorin/colorpanel.plugin.
  const std::filesystem::path folder = defaultPluginFolder("/opt/q/bin/printdialog");
  EXPECT_EQ(folder.filename(), "colorpanel.plugin");
  EXPECT_EQ(folder.parent_path().filename(), "quorin");
  EXPECT_TRUE(folder.is_absolute());
  EXPECT_EQ(*folder.begin(), "/");
  // A search at position 0 is a prefix test, which leaves the library folder between the prefix
  // and quorin unchecked.
  EXPECT_EQ(folder.string().rfind("/opt/q/", 0), 0u) << folder;
}

}  // namespace
}  // namespace host
