#include "Arguments.h"

#include <string_view>

namespace printdialog {
namespace {

// "--name=value" gives value; "--name" takes the next argument.
struct Cursor {
  const std::vector<std::string>& args;
  std::size_t next = 0;

  bool done() const { return next >= args.size(); }
  std::optional<std::string> valueOf(std::string_view flag, const std::string& arg) {
    if (arg.size() > flag.size() && arg.compare(0, flag.size(), flag) == 0 &&
        arg[flag.size()] == '=')
      return arg.substr(flag.size() + 1);
    if (arg != flag || done()) return std::nullopt;
    return args[next++];
  }
};

bool takesValue(std::string_view arg, std::string_view flag) {
  return arg == flag || (arg.size() > flag.size() && arg.substr(0, flag.size()) == flag &&
                         arg[flag.size()] == '=');
}

}  // namespace

ParsedArguments parseArguments(const std::vector<std::string>& args) {
  ParsedArguments parsed;
  Arguments result;
  bool havePpd = false;
  Cursor cursor{args};
  const auto fail = [&](std::string why) {
    parsed.error = std::move(why);
    return parsed;
  };
  while (!cursor.done()) {
    const std::string arg = args[cursor.next++];
    if (arg == "-h" || arg == "--help") {
      parsed.help = true;
      return parsed;
    }
    if (arg == "--no-negotiation") {
      result.negotiate = false;
      continue;
    }
    // "-oname=value" is lp's short form as well.
    if (arg.size() > 2 && arg.compare(0, 2, "-o") == 0 && arg[2] != '-') {
      result.jobOptions.push_back(arg.substr(2));
      continue;
    }
    static constexpr std::string_view kFlags[] = {"--ppd", "--plugin", "-o", "--lang", "--script"};
    std::string_view flag;
    for (std::string_view candidate : kFlags)
      if (takesValue(arg, candidate)) flag = candidate;
    if (flag.empty()) return fail("unknown argument \"" + arg + "\"");
    const std::optional<std::string> value = cursor.valueOf(flag, arg);
    if (!value) return fail(std::string(flag) + " needs a value");
    if (value->empty()) return fail(std::string(flag) + " needs a non-empty value");
    if (flag == "--ppd") {
      if (havePpd) return fail("--ppd is given twice");
      result.ppd = *value;
      havePpd = true;
    } else if (flag == "--plugin") {
      if (result.plugin) return fail("--plugin is given twice");
      result.plugin = *value;
    } else if (flag == "-o") {
      result.jobOptions.push_back(*value);
    } else if (flag == "--lang") {
      if (result.language) return fail("--lang is given twice");
      result.language = *value;
    } else {
      if (result.script) return fail("--script is given twice");
      result.script = *value;
    }
  }
  if (!havePpd) return fail("--ppd FILE is required");
  parsed.arguments = std::move(result);
  return parsed;
}

std::string usageText() {
  return "usage: printdialog --ppd FILE [--plugin BUNDLE] [-o name=value ...] [--lang LANG]\n"
         "                   [--no-negotiation] [--script FILE]\n"
         "\n"
         "Shows the colour panel for the printer described by the PPD FILE, marked\n"
         "with its defaults and then the -o options, and takes commands (\"help\" lists\n"
         "them) from the script FILE, or from standard input. On quit it prints an\n"
         "lp command with the panel's settings as -o options.\n"
         "\n"
         "  --plugin BUNDLE   the colour panel bundle (default: the installed one)\n"
         "  -o name=value     a job option, as lp takes it; may be repeated\n"
         "  --lang LANG       the panel's language, e.g. en or ja\n"
         "  --no-negotiation  do not offer the panel change negotiation: it then\n"
         "                    keeps its choices without telling the host\n"
         "  --script FILE     read commands from FILE instead of standard input\n";
}

}  // namespace printdialog
