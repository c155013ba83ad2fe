#include "WebArguments.h"

#include <charconv>
#include <string_view>

namespace web {
namespace {

constexpr std::string_view kValueFlags[] = {"--queue", "--ppd", "-o", "--lang", "--port",
                                            "--plugin"};

// The flag `arg` starts with ("--port" for "--port" and "--port=80"), or empty.
std::string_view flagOf(std::string_view arg) {
  for (std::string_view flag : kValueFlags)
    if (arg.starts_with(flag) && (arg.size() == flag.size() || arg[flag.size()] == '='))
      return flag;
  return {};
}

std::optional<std::uint16_t> portNumber(std::string_view text) {
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value == 0 || value > 65535)
    return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

}  // namespace

ParsedWebArguments parseWebArguments(const std::vector<std::string>& args) {
  ParsedWebArguments parsed;
  WebArguments result;
  bool portGiven = false;
  const auto fail = [&](std::string why) {
    parsed.error = std::move(why);
    return parsed;
  };
  for (std::size_t next = 0; next < args.size();) {
    const std::string& arg = args[next++];
    if (arg == "-h" || arg == "--help") {
      parsed.help = true;
      return parsed;
    }
    if (arg == "--open") {
      result.open = true;
      continue;
    }
    // "-oname=value" is lp's short form as well.
    if (arg.size() > 2 && arg.starts_with("-o") && arg[2] != '-' && arg[2] != '=') {
      result.jobOptions.push_back(arg.substr(2));
      continue;
    }
    const std::string_view flag = flagOf(arg);
    if (flag.empty()) return fail("unknown argument \"" + arg + "\"");
    std::string value;
    if (arg.size() > flag.size()) {
      value = arg.substr(flag.size() + 1);
    } else {
      if (next >= args.size()) return fail(std::string(flag) + " needs a value");
      value = args[next++];
    }
    if (value.empty()) return fail(std::string(flag) + " needs a non-empty value");
    const auto twice = [&] { return fail(std::string(flag) + " is given twice"); };
    if (flag == "--queue") {
      if (result.queue) return twice();
      result.queue = value;
    } else if (flag == "--ppd") {
      if (result.ppd) return twice();
      result.ppd = value;
    } else if (flag == "-o") {
      result.jobOptions.push_back(value);
    } else if (flag == "--lang") {
      if (result.language) return twice();
      result.language = value;
    } else if (flag == "--port") {
      if (portGiven) return twice();
      const std::optional<std::uint16_t> port = portNumber(value);
      if (!port) return fail("--port needs a number from 1 to 65535, not \"" + value + "\"");
      result.port = *port;
      portGiven = true;
    } else {
      if (result.plugin) return twice();
      result.plugin = value;
    }
  }
  if (result.queue && result.ppd) return fail("--queue and --ppd exclude each other");
  if (!result.ppd && !result.jobOptions.empty())
    return fail("-o goes with --ppd (a queue's own saved options are used)");
  parsed.arguments = std::move(result);
  return parsed;
}

std::string webUsageText() {
  return "usage: colorpanel-web [--queue NAME | --ppd FILE [-o name=value ...]]\n"
         "                      [--lang LANG] [--port PORT] [--open] [--plugin BUNDLE]\n"
         "\n"
         "Shows the colour panel as a page in your browser, for a CUPS queue or a PPD\n"
         "file, on 127.0.0.1 only. Without --queue or --ppd it uses the default\n"
         "destination when its PPD has the panel's options, and otherwise lists the\n"
         "queues that have them. It prints the address to open; Ctrl-C or the page's\n"
         "Close button ends it and prints an lp command with the panel's settings.\n"
         "\n"
         "  --queue NAME     a queue of the local CUPS scheduler: its PPD and saved\n"
         "                   options; the page can save the settings as defaults\n"
         "  --ppd FILE       a PPD file, marked with its defaults and the -o options\n"
         "  -o name=value    a job option, as lp takes it; may be repeated\n"
         "  --lang LANG      en or ja (default: the browser's language)\n"
         "  --port PORT      listen on this port (default: a free one)\n"
         "  --open           open the page with xdg-open\n"
         "  --plugin BUNDLE  the colour panel bundle (default: the installed one)\n";
}

}  // namespace web
