/*
 * Loads a plug-in bundle. loadPlugin opens the bundle, checks its Info.json names and library
 * file, then registers the bundle as loaded. Only then does openFactory dlopen the library, look
 * up the entry point and create and initialise the factory. Any failure after registration
 * unregisters the bundle. The error text names the bundle and the failing step.
 */
#include "PluginLoader.h"

#include <dlfcn.h>

#include <cstring>

#include "bundle/Bundle.h"

namespace printext {

namespace {

// Loads the library and makes its factory; empty on success, else why not.
std::string openFactory(const std::filesystem::path& executable, const std::string& factoryName,
                        resources::Bundle& bundle, std::unique_ptr<PDEPlugin>& factory) {
  // Never closed: objects of the plug-in may live as long as the host.
  void* library = dlopen(executable.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* why = dlerror();
    return std::string("its library cannot be loaded: ") + (why ? why : "unknown reason");
  }
  void* symbol = dlsym(library, kEntryPointName);
  if (!symbol) return std::string("its library has no entry point ") + kEntryPointName;
  EntryPoint entry = nullptr;
  static_assert(sizeof entry == sizeof symbol);
  // A data pointer from dlsym is copied into a function pointer bit for bit. The static_assert
  // guarantees the sizes agree.
  std::memcpy(&entry, &symbol, sizeof entry);

  // The unique_ptr takes ownership of the factory the entry point allocated.
  factory.reset(entry(kInterfaceVersion, factoryName.c_str()));
  if (!factory)
    return "its entry point gives no factory \"" + factoryName + "\" for interface version " +
           std::to_string(kInterfaceVersion);
  if (!factory->initWithBundle(bundle)) return "factory \"" + factoryName + "\" failed initWithBundle";
  return {};
}

}  // namespace

PluginLoadResult loadPlugin(const std::filesystem::path& bundleFolder) {
  PluginLoadResult result;
  // The lambda moves result out, so each return through it ends loadPlugin.
  auto fail = [&](const std::string& why) {
    result.error = "plug-in bundle " + bundleFolder.string() + ": " + why;
    return std::move(result);
  };
  std::string error;
  auto bundle = resources::Bundle::open(bundleFolder, &error);
  if (!bundle) return fail(error);
  const auto executable = bundle->executablePath();
  if (executable.empty()) return fail("Info.json names no \"executable\"");
  const std::string factoryName = bundle->factoryName();
  if (factoryName.empty()) return fail("Info.json names no \"factory\"");
  std::error_code ec;
  // Uses the error_code overload, so an unreadable path counts as missing rather than throwing.
  if (!std::filesystem::is_regular_file(executable, ec))
    return fail("its library " + executable.filename().string() + " is missing");

  std::unique_ptr<PDEPlugin> factory;

  // Registering before any plug-in code runs lets that code, including its static initialisers,
  // find its bundle.
  resources::Bundle::noteLoaded(bundle);
  std::string why = openFactory(executable, factoryName, *bundle, factory);
  if (!why.empty()) {
    // On failure the bundle is unregistered; the library stays loaded either way.
    resources::Bundle::forgetLoaded(bundle);
    return fail(why);
  }
  result.plugin = std::make_unique<LoadedPlugin>(std::move(bundle), std::move(factory));
  return result;
}

}  // namespace printext
