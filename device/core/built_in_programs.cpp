/*
 * Keeps handlers in one process-wide list searched from the front; providing under a known name
 * swaps the handler in place, so a name has at most one entry.
 */
#include "device/core/built_in_programs.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "device/core/names.h"

namespace dev::core::process {
namespace {

std::vector<std::pair<std::u16string, BuiltInProgram>>& Programs() {
  // Built on first use, so static initialisers elsewhere can provide programs before main.
  static std::vector<std::pair<std::u16string, BuiltInProgram>> programs;
  return programs;
}

auto Find(std::u16string_view name) {
  return std::find_if(Programs().begin(), Programs().end(),
                      [&](const auto& entry) { return SameName(entry.first, name); });
}

}  // namespace

void ProvideProgram(std::u16string name, BuiltInProgram program) {
  if (auto found = Find(name); found != Programs().end())
    found->second = std::move(program);
  else
    Programs().emplace_back(std::move(name), std::move(program));
}

bool RunBuiltIn(std::u16string_view name, std::u16string_view commandLine) {
  auto found = Find(name);
  // An entry with an empty handler counts as absent, since calling an empty std::function throws.
  if (found == Programs().end() || !found->second) return false;
  // A copy: the program may provide programs itself.
  BuiltInProgram program = found->second;
  program(commandLine);
  return true;
}

}  // namespace dev::core::process
