/*
 * Turns the command line into an Options value or a UsageError, and holds the texts of --help and
 * --version. ParseOptions takes the first argument as the option, through ModeOf unless it has the
 * --print=IFACE form, lets --print take one name more, and refuses whatever is left over. Nothing
 * here prints or keeps state: the caller writes the message and chooses the exit code.
 */
#include "startup/options.h"

#include <string_view>

#include "device/core/quoted.h"

namespace startup {

namespace {

using dev::core::Quoted;

constexpr std::string_view kPrint = "--print";

// A dash at the front decides the wording: "--foo" is an unknown option, "eth0" or an empty
// argument an unexpected one.
UsageError Unknown(std::string_view argument) {
  if (argument.starts_with("-")) return {"unknown option " + Quoted(argument)};
  return {"unexpected argument " + Quoted(argument)};
}

// Matches whole arguments only, so "--json=x" is unknown. ParseOptions also asks it whether a
// surplus argument is an option by itself.
std::variant<Mode, UsageError> ModeOf(std::string_view option) {
  if (option == "--help" || option == "-h") return Mode::kHelp;
  if (option == "--version") return Mode::kVersion;
  if (option == kPrint) return Mode::kPrint;
  if (option == "--report") return Mode::kReport;
  if (option == "--json") return Mode::kJson;
  if (option == "--metrics") return Mode::kMetrics;
  return Unknown(option);
}

}  // namespace

std::variant<Options, UsageError> ParseOptions(std::span<const char* const> arguments) {
  Options options;
  if (arguments.empty()) return options;
  const std::string_view first = arguments[0];
  arguments = arguments.subspan(1);
  bool named = false;
  // --print=IFACE also names an adapter whose name begins with a dash.
  if (first.starts_with(kPrint) && first.size() > kPrint.size() && first[kPrint.size()] == '=') {
    options.mode = Mode::kPrint;
    // For "--print=eth0" the cut is at 7 + 1, which leaves "eth0"; "--print=" leaves an empty
    // name, refused below.
    options.adapter = first.substr(kPrint.size() + 1);
    named = true;
  } else {
    const auto mode = ModeOf(first);
    if (const auto* error = std::get_if<UsageError>(&mode)) return *error;
    options.mode = std::get<Mode>(mode);
    // An argument with a dash is no name here: "--print --json" leaves "--json" to be refused
    // below as a second option.
    if (options.mode == Mode::kPrint && !arguments.empty() && !std::string_view(arguments[0]).starts_with("-")) {
      options.adapter = arguments[0];
      arguments = arguments.subspan(1);
      named = true;
    }
  }
  // An empty adapter means every adapter to the readout, so an empty name given explicitly, as in
  // --print "", must not pass for no name.
  if (named && options.adapter.empty()) return UsageError{"--print names no adapter"};
  if (!arguments.empty()) {
    const std::string_view extra = arguments[0];
    // "--json --report" is told as two options, "--json --foo" as an unknown one, and "--print
    // eth0 eth1" as an unexpected "eth1".
    if (extra.starts_with("-") && std::holds_alternative<Mode>(ModeOf(extra)))
      return UsageError{"only one option at a time: " + Quoted(first) + " and " + Quoted(extra)};
    return Unknown(extra);
  }
  return options;
}

// Nothing ties this text to ModeOf: a new option needs its line here too.
std::string HelpText() {
  return "Usage: pelmora [OPTION]\n"
         "Shows each network adapter's addresses, gateway, DHCP server, WINS servers\n"
         "and lease times, renews or releases a DHCP lease, and shows the statistics\n"
         "report. Without an option Pelmora opens its screen in this terminal.\n"
         "\n"
         "  --print [IFACE]  write every adapter's fields as the panel shows them, or\n"
         "                   those of the adapter IFACE (--print=IFACE also works)\n"
         "  --report         write the statistics report\n"
         "  --json           write the adapters' records as JSON (both IP families)\n"
         "  --metrics        write the adapters' records as Prometheus metrics\n"
         "  -h, --help       show this help and exit\n"
         "  --version        show the version and exit\n"
         "\n"
         "--print, --report, --json and --metrics write to standard output, need no\n"
         "terminal and leave a running Pelmora alone.\n"
         "\n"
         "Exit status: 0 on success (also when a running Pelmora was brought forward),\n"
         "1 when the adapters or the report cannot be read, --print or --json finds no\n"
         "adapter (--json still writes its empty list), IFACE names no adapter or the\n"
         "output cannot be written, 2 for a wrong option, an unusable terminal or no\n"
         "safe folder in which to tell whether Pelmora runs already.\n";
}

std::string VersionText() {
  // PELMORA_VERSION has to be a string literal, as it is joined to its neighbours at compile time.
  return "pelmora " PELMORA_VERSION "\n"
         "Copyright (c) 2026 Oribel\n"
         "Released under the MIT License.\n";
}

}  // namespace startup
