/*
 * Carries out the requests that DHCP clients share and turns each outcome into a RequestResult: a
 * kind, and where there are any, the words that explain it. Commands, signals and link changes go
 * through the functions held by ClientContext, and how each ended is traced. Bus answers are
 * sorted by their error names in ResultOf. Deadlines are fixed points in time, turned into a
 * remaining duration just before a command runs.
 */
#include "device/net/clients/client.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "device/core/trace.h"
#include "device/net/adapter.h"
#include "device/net/clients/processes.h"
#include "device/net/clients/system_bus.h"

namespace dev::net {
namespace {

std::string Joined(const Command& command) {
  std::string text;
  for (const std::string& a : command) text += (text.empty() ? "" : " ") + a;
  return text;
}

// What a program said as it ended, on one line: its lines joined, each
// without its blanks at the ends.
std::string SaidOnOneLine(const std::string& output) {
  std::string words;
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    // The last line may lack a newline; it then ends with the output, and the step past it ends
    // the loop.
    if (end == std::string::npos) end = output.size();
    std::string_view line(output.data() + start, end - start);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.remove_suffix(1);
    // Blank lines add nothing, not even a separator: "bad lease \r\n\n  giving up" becomes "bad
    // lease; giving up".
    if (!line.empty()) words += (words.empty() ? "" : "; ") + std::string(line);
    start = end + 1;
  }
  return words;
}

// The system's refusal in a program's words: EPERM's or EACCES's text in
// the C locale its clean environment gives it, whatever locale ours is.
bool SaysRefused(std::string_view words) {
  // strerrordesc_np gives the untranslated text, where strerror would follow our own locale and
  // could miss the program's words.
  return words.find(strerrordesc_np(EPERM)) != std::string_view::npos ||
         words.find(strerrordesc_np(EACCES)) != std::string_view::npos;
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
    case End::kStopped:
      return "left running, the user stopped waiting";
    case End::kNotStarted:
      break;
  }
  return "could not be started";
}

}  // namespace

std::chrono::milliseconds Remaining(Deadline deadline) {
  // The cast cuts towards zero, so 1.9 ms left gives 1 ms and the limit does not outlast the
  // deadline. A deadline already past gives 0, not a negative duration.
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
  std::string words = SaidOnOneLine(outcome.output);
  if (core::Tracing())
    core::Trace("net: ran ", Joined(command), ": ", EndText(outcome), " after ", took.count(), " ms",
                words.empty() ? "" : ", saying: ", words);
  // A time-out or a stop is settled before the words are looked at, so a program that printed
  // "Permission denied" and then hung counts as timed out, not refused.
  if (outcome.end == core::ChildOutcome::End::kTimedOut) return {RequestResult::kTimedOut, std::move(words)};
  if (outcome.end == core::ChildOutcome::End::kStopped) return {RequestResult::kStopped, std::move(words)};
  if (outcome.Succeeded()) return {RequestResult::kAsked, std::move(words)};
  // Words matter only after an unsuccessful end: a program that succeeds while printing such a
  // text still counts as asked.
  const bool refused = SaysRefused(words);
  return {refused ? RequestResult::kRefused : RequestResult::kFailed, std::move(words)};
}

RequestResult ClientContext::Signal(const std::string& pidFile, const char* program, int signal) const {
  const auto named = PidInFile(pidFile);
  if (!named) {
    core::Trace("net: ", pidFile, " names no process");
    return RequestResult::kNotSupported;
  }
  const pid_t pid = *named;
  // The number in the file is not enough, as the process it names may be another by now; nothing
  // is signalled unless this check passes.
  if (!IsSystemsDaemon(roots, pid, program)) {
    core::Trace("net: ", pidFile, " names process ", pid, ", no ", program, " of the system's in our namespaces");
    return RequestResult::kNotSupported;
  }
  if (!signals(pid, signal)) {
    // errno is saved at once, because tracing may change it. A signal sender that returns false
    // must therefore leave errno set.
    const int error = errno;
    core::Trace("net: signal ", signal, " to ", program, " ", pid, ": ", core::Errno{error});
    return {error == EPERM ? RequestResult::kRefused : RequestResult::kFailed, core::ErrnoText(error)};
  }
  core::Trace("net: signal ", signal, " sent to ", program, " ", pid);
  return RequestResult::kAsked;
}

RequestResult ClientContext::SwitchLink(uint32_t index, bool up) const {
  const int error = links(index, up);
  core::Trace("net: link ", index, " set ", up ? "up" : "down", error ? ": " : "", error ? core::ErrnoText(error) : "");
  if (error == 0) return RequestResult::kAsked;
  // Either errno means the user lacks the right; any other, such as ENODEV for a link that is
  // gone, is a plain failure.
  return {error == EPERM || error == EACCES ? RequestResult::kRefused : RequestResult::kFailed, core::ErrnoText(error)};
}

RequestResult ResultOf(const BusAnswer& answer) {
  if (answer.reply) return RequestResult::kAsked;
  // Errors by which the bus or a service turns the user away. They are matched whole, so a similar
  // name from another service counts as a failure until it is added here.
  static constexpr std::string_view kPolicy[] = {
      "org.freedesktop.DBus.Error.AccessDenied", "org.freedesktop.DBus.Error.InteractiveAuthorizationRequired",
      "org.freedesktop.NetworkManager.PermissionDenied", "net.connman.Error.PermissionDenied"};
  static constexpr std::string_view kNoAnswer[] = {"org.freedesktop.DBus.Error.NoReply",
                                                   "org.freedesktop.DBus.Error.Timeout"};
  std::string words = answer.error + (answer.message.empty() ? "" : ": " + answer.message);
  const auto among = [&](const auto& names) {
    return std::find(std::begin(names), std::end(names), answer.error) != std::end(names);
  };
  if (among(kPolicy)) return {RequestResult::kNotAuthorized, std::move(words)};
  // The bus's own names must match exactly, but ETIMEDOUT is matched as a prefix, so text may
  // follow it.
  if (among(kNoAnswer) || answer.error.starts_with("ETIMEDOUT")) return {RequestResult::kTimedOut, std::move(words)};
  return {RequestResult::kFailed, std::move(words)};
}
// The default for lookups that do not override it: nothing can be taken back.
bool LeaseLookup::TakesBack(const Adapter&, const std::optional<Command>&) { return false; }

// Compares the address alone, not its prefix length; an adapter without addresses holds none.
bool HoldsAddress(const Adapter& adapter, uint32_t address) {
  return std::any_of(adapter.addresses.begin(), adapter.addresses.end(),
                     [&](const Address& a) { return a.address == address; });
}

}  // namespace dev::net
