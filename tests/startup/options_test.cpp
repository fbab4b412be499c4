// The start-up's options: each one, IFACE after --print, and every way an
// argument can be wrong.
#include "startup/options.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using startup::Mode;
using startup::Options;
using startup::ParseOptions;
using startup::UsageError;

// Both table tests go through here. The list holds only what follows the program's name, so an
// empty one stands for a start without arguments. The result is either Options or a UsageError,
// and each test first asks for the alternative it expects.
std::variant<Options, UsageError> Parse(std::vector<const char*> arguments) { return ParseOptions(arguments); }

// The adapter stays empty unless the arguments name one, so a bare --print expects "" as well.
struct Accepted {
  std::vector<const char*> arguments;
  Mode mode;
  std::string adapter;
};

// A name with a leading dash is taken only in the = form: --print=-odd gives the adapter "-odd",
// while a separate argument such as --bogus after --print is read as an option.
TEST(Options, EachOptionIsTakenWithItsAdapter) {
  const Accepted cases[] = {
      {{}, Mode::kScreen, ""},
      {{"--help"}, Mode::kHelp, ""},
      {{"-h"}, Mode::kHelp, ""},
      {{"--version"}, Mode::kVersion, ""},
      {{"--print"}, Mode::kPrint, ""},
      {{"--print", "eth0"}, Mode::kPrint, "eth0"},
      {{"--print=eth0"}, Mode::kPrint, "eth0"},
      {{"--print=-odd"}, Mode::kPrint, "-odd"},  // a name with a leading dash
      {{"--print", "wlp2s0\xc3\xa9"}, Mode::kPrint, "wlp2s0\xc3\xa9"},
      {{"--report"}, Mode::kReport, ""},
      {{"--json"}, Mode::kJson, ""},
      {{"--metrics"}, Mode::kMetrics, ""},
  };
  for (const Accepted& c : cases) {
    const auto parsed = Parse(c.arguments);
    const auto* options = std::get_if<Options>(&parsed);
    // The assertion ends the test before a null pointer is read. Its message is built only on
    // failure, when the variant does hold a UsageError, so std::get does not throw on accepted
    // arguments.
    ASSERT_NE(options, nullptr) << (c.arguments.empty() ? "(none)" : c.arguments[0]) << ": "
                                << std::get<UsageError>(parsed).message;
    EXPECT_EQ(options->mode, c.mode) << c.arguments[0];
    EXPECT_EQ(options->adapter, c.adapter) << c.arguments[0];
  }
}

// The message is compared whole, so a change of wording in the parser must be made in the table
// too.
struct Refused {
  std::vector<const char*> arguments;
  std::string message;
};

// An unknown option outranks a second one: --help with --bogus tells of '--bogus', not of two
// options. Options are quoted as typed, so -h is not told as --help.
TEST(Options, WrongArgumentsAreToldByName) {
  const Refused cases[] = {
      {{"--frobnicate"}, "unknown option '--frobnicate'"},
      {{"-x"}, "unknown option '-x'"},
      {{"-help"}, "unknown option '-help'"},
      {{"--print-all"}, "unknown option '--print-all'"},
      {{"--Help"}, "unknown option '--Help'"},
      {{"eth0"}, "unexpected argument 'eth0'"},
      {{""}, "unexpected argument ''"},
      {{"--print", "eth0", "eth1"}, "unexpected argument 'eth1'"},
      {{"--report", "eth0"}, "unexpected argument 'eth0'"},
      {{"--json", "eth0"}, "unexpected argument 'eth0'"},
      {{"--metrics", "/tmp/out.prom"}, "unexpected argument '/tmp/out.prom'"},
      {{"--metrics=/tmp/out.prom"}, "unknown option '--metrics=/tmp/out.prom'"},
      {{"--metrics", "--json"}, "only one option at a time: '--metrics' and '--json'"},
      {{"--help", "--bogus"}, "unknown option '--bogus'"},
      {{"--print", "--bogus"}, "unknown option '--bogus'"},
      {{"--print", "--report"}, "only one option at a time: '--print' and '--report'"},
      {{"--json", "--print"}, "only one option at a time: '--json' and '--print'"},
      {{"--version", "--help"}, "only one option at a time: '--version' and '--help'"},
      {{"-h", "--json"}, "only one option at a time: '-h' and '--json'"},
      {{"--print", "-h"}, "only one option at a time: '--print' and '-h'"},
      {{"--print="}, "--print names no adapter"},
      {{"--print", ""}, "--print names no adapter"},
      {{"--report=x"}, "unknown option '--report=x'"},
      // Bytes that could drive a terminal are shown, never sent.
      {{"--\x1b]0;owned\x07"}, "unknown option '--\\x1B]0;owned\\x07'"},
      {{"--print", "eth0", "\x9b" "31m"}, "unexpected argument '\\x9B31m'"},
  };
  for (const Refused& c : cases) {
    const auto parsed = Parse(c.arguments);
    const auto* error = std::get_if<UsageError>(&parsed);
    ASSERT_NE(error, nullptr) << c.arguments[0];
    EXPECT_EQ(error->message, c.message);
  }
}

TEST(Options, HelpNamesEveryOptionAndVersionTheRelease) {
  const std::string help = startup::HelpText();
  for (const char* option : {"--print [IFACE]", "--report", "--json", "--metrics", "-h, --help", "--version"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
  // The first 14 characters are "pelmora 1.0.0" (13) and its line end, so the version must fill
  // the first line exactly; later text is not checked.
  EXPECT_EQ(startup::VersionText().substr(0, 14), "pelmora 1.0.0\n");
}

}  // namespace
