// The diagnostic trace: for a user who asks why a field is empty or a
// request failed, what was read, which socket or bus was asked, which
// command ran and how each ended, with the system's reason. Off unless
// PELMORA_TRACE names a file (read once, at the first use); each line is
// then appended to that file alone: made 0600 when new, never through a
// link, never anything but a regular file, so the screen is never
// written to. Off, a trace costs one test.
#pragma once

#include <concepts>
#include <string>
#include <string_view>

namespace dev::core {

bool Tracing();

// One line, stamped with the time and this process.
void WriteTraceLine(std::string_view text);

// An errno value as a part of a line: its name and text,
// "ENOENT (No such file or directory)", made only while tracing.
struct Errno {
  int value;
};
std::string ErrnoText(int error);

// The parts of one line, written only while tracing.
inline void AppendTracePart(std::string& line, std::string_view part) { line += part; }
inline void AppendTracePart(std::string& line, Errno e) { line += ErrnoText(e.value); }
template <std::integral Number>
  requires(!std::same_as<Number, char> && !std::same_as<Number, bool>)
void AppendTracePart(std::string& line, Number n) {
  line += std::to_string(n);
}
template <typename... Parts>
void Trace(const Parts&... parts) {
  if (!Tracing()) return;
  std::string line;
  (AppendTracePart(line, parts), ...);
  WriteTraceLine(line);
}

// For tests: PELMORA_TRACE is read again at the next use.
void ReadTraceSettingAgain();

}  // namespace dev::core
