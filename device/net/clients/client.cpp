#include "device/net/clients/client.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "device/core/trace.h"
#include "device/net/adapter.h"
#include "device/net/clients/processes.h"
#include "device/net/files.h"
#include "device/net/text_tables.h"

namespace dev::net {
namespace {

std::string Joined(const Command& command) {
  std::string text;
  for (const std::string& a : command) text += (text.empty() ? "" : " ") + a;
  return text;
}

std::string EndText(const core::ChildOutcome& o) {
  using End = core::ChildOutcome::End;
  switch (o.end) {
    case End::kExited:
      return "exited " + std::to_string(o.exitCode);
    case End::kSignalled:
      return "ended by a signal";
    case End::kTimedOut:
      return "timed out, its process group ended";
    case End::kNotStarted:
      break;
  }
  return "could not be started";
}

}  // namespace

std::chrono::milliseconds Remaining(Deadline deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return std::max(left, std::chrono::milliseconds(0));
}

std::optional<std::string> ClientContext::Program(const char* name) const {
  auto program = SystemProgram(roots, name);
  if (!program) core::Trace("net: no ", name, " of the system's user in the program folders");
  return program;
}

RequestResult ClientContext::Run(const Command& command, Deadline deadline) const {
  const auto started = std::chrono::steady_clock::now();
  const core::ChildOutcome outcome = runner(command, Remaining(deadline));
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  if (core::Tracing()) core::Trace("net: ran ", Joined(command), ": ", EndText(outcome), " after ", took.count(), " ms");
  if (outcome.end == core::ChildOutcome::End::kTimedOut) return RequestResult::kTimedOut;
  return outcome.Succeeded() ? RequestResult::kAsked : RequestResult::kFailed;
}

RequestResult ClientContext::Signal(const std::string& pidFile, const char* program, int signal) const {
  const auto f = ReadFile(pidFile, 64);
  const std::string_view text = f ? std::string_view(f->data) : std::string_view();
  const auto words = Words(text.substr(0, text.find('\n')));
  const auto number = words.size() == 1 ? ParseDecimal(words[0]) : std::nullopt;
  if (!number || *number == 0 || *number > INT_MAX) {
    core::Trace("net: ", pidFile, " names no process");
    return RequestResult::kNotSupported;
  }
  const auto pid = static_cast<pid_t>(*number);
  if (!IsOurClientProcess(roots, pid, program) || OwnerOf(roots, pid) != roots.systemUser) {
    core::Trace("net: ", pidFile, " names process ", pid, ", no ", program, " of the system's in our namespaces");
    return RequestResult::kNotSupported;
  }
  if (!signals(pid, signal)) {
    core::Trace("net: signal ", signal, " to ", program, " ", pid, ": ", core::Errno{errno});
    return RequestResult::kFailed;
  }
  core::Trace("net: signal ", signal, " sent to ", program, " ", pid);
  return RequestResult::kAsked;
}

bool HoldsAddress(const Adapter& adapter, uint32_t address) {
  return std::any_of(adapter.addresses.begin(), adapter.addresses.end(),
                     [&](const Address& a) { return a.address == address; });
}

}  // namespace dev::net
