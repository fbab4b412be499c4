// CreateProcess: the application by name, the command line as its
// arguments; never through a shell, and silent when it cannot start.
#include <cstring>

#include "device/core/built_in_programs.h"
#include "device/core/child_process.h"
#include "device/core/command_line.h"
#include "device/core/process_hooks.h"
#include "device/core/utf16.h"
#include "platform/core.h"

namespace dev::core::process {
namespace {

StartObserver& Observer() {
  static StartObserver observer;
  return observer;
}

bool Start(std::u16string_view application, std::u16string_view commandLine) {
  std::vector<std::string> arguments = SplitCommandLine(ToUtf8(commandLine));
  // Without an application name the command line's first word names it.
  if (!application.empty()) arguments.insert(arguments.begin(), ToUtf8(application));
  return StartDetached(ChildPlan{std::move(arguments), std::nullopt, 0});
}

}  // namespace

void SetStartObserver(StartObserver observer) { Observer() = std::move(observer); }

}  // namespace dev::core::process

namespace process = dev::core::process;

BOOL CreateProcess(LPCWSTR lpApplicationName, LPWSTR lpCommandLine, LPVOID, LPVOID, BOOL, DWORD, LPVOID,
                   LPWSTR, LPVOID, PROCESS_INFORMATION* lpProcessInformation) {
  // The started program is not ours to wait for or to hold handles to.
  if (lpProcessInformation != nullptr) std::memset(lpProcessInformation, 0, sizeof *lpProcessInformation);
  std::u16string_view application = dev::core::ViewOf(lpApplicationName);
  std::u16string_view commandLine = dev::core::ViewOf(lpCommandLine);
  if (process::Observer()) process::Observer()(std::u16string(application), std::u16string(commandLine));
  // The device's own programs answer before any program of the machine.
  if (process::RunBuiltIn(application, commandLine)) return TRUE;
  if (process::Observer()) return TRUE;
  return process::Start(application, commandLine) ? TRUE : FALSE;
}
