// The start-up's own options: what a run is to do before the program (if
// at all) takes the screen.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace startup {

enum class Mode {
  kScreen,   // no option: the program on this terminal
  kHelp,     // --help
  kVersion,  // --version
  kPrint,    // --print [IFACE]: the panel's fields, read without a screen
  kReport,   // --report: the statistics report, read without a screen
  kJson,     // --json: the adapters' records
  kMetrics,  // --metrics: the same records for Prometheus
};

struct Options {
  Mode mode = Mode::kScreen;
  std::string adapter;  // --print IFACE; empty: every adapter
};

// What is wrong with the arguments, told as the line standard error gets.
struct UsageError {
  std::string message;
};

// The arguments after the program's name.
std::variant<Options, UsageError> ParseOptions(std::span<const char* const> arguments);

// The texts of --help and --version.
std::string HelpText();
std::string VersionText();

}  // namespace startup
