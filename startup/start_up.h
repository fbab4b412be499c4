// The run-time start-up of Pelmora on a terminal.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace startup {

// Writes one piece of a readout's text; false once the output takes no
// more.
using PieceWriter = std::function<bool(std::string_view piece)>;

// Writes the records of the moment a piece at a time; gives the number of
// adapters they tell, or nothing (having written nothing) when they cannot
// be read.
using RecordsText = std::optional<size_t> (*)(const PieceWriter& write);

// What the binary's network backend gives the readouts: the texts of
// --json and --metrics, and how it is told to look at the system once, for
// a run that ends as soon as it has written (at one adapter alone, for a
// run that reads that one; without IPv6, for one that shows none), how
// --print tells it which adapter's panel it reads (its records may then
// hold that one alone), and how it is told that the screen follows the
// system without IPv6, which it never shows. A binary without one answers
// --json and --metrics with a failure.
struct NetworkReadouts {
  RecordsText json = nullptr;
  RecordsText metrics = nullptr;
  void (*lookOnce)(std::string_view onlyAdapter, bool ipv6) = nullptr;
  void (*followWithoutIpv6)() = nullptr;
  void (*answerFor)(std::string_view adapter) = nullptr;
};

// Takes the start-up's options first (--help, --version, and the modes that
// run the program without a screen: --print, --report, --json, --metrics),
// and ends the process at once with the option's exit code. Without
// one: checks the terminal (not one: a line on standard error and
// exit code 2), sets the locale, prepares the terminal and its signals,
// runs WinMain with the program's module, puts the terminal back and gives
// WinMain's result. A wrong option is told on standard error, exit code 2.
int RunOnTerminal(int argc, char** argv, NetworkReadouts network = {});

}  // namespace startup
