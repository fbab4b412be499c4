// MAP of startup/: the pelmora binary's start-up, the one place that sees
// both halves (the program, and the device it runs on).
//
// main() hands the options to RunOnTerminal (start_up.cpp), which reads
// them (options.cpp) and either runs the program's WinMain on the terminal
// (device/term) or runs it without a screen (no_screen_modes.cpp):
//   readout, *_readout the program's own dialogs read back for --print and
//                      --report (they alone include program headers)
//   adapter_json       device/net's adapter list for --json, adapter_metrics
//                      for --metrics, adapter_fields what both write alike
//   help_folders       where the help viewer looks for the help file
// Start reading RunOnTerminal() in start_up.cpp.
#include "device/net/current_adapters.h"
#include "device/net/net_state.h"
#include "startup/adapter_json.h"
#include "startup/adapter_metrics.h"
#include "startup/start_up.h"

int main(int argc, char** argv) {
  return startup::RunOnTerminal(argc, argv,
                                {startup::CurrentAdaptersJson, startup::CurrentAdapterMetrics, dev::net::LookOnce,
                                 dev::net::FollowWithoutIpv6, dev::net::AnswerRecordsFor});
}
