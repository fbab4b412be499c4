#include "device/term/start_up.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "device/core/utf16.h"
#include "device/term/terminal_session.h"
#include "device/winsys/winsys.h"
#include "platform/core.h"

namespace {

// The arguments after the program's name as one 16-bit text, the way the
// device passes its command line (the program does not read it).
std::u16string CommandLine(int argc, char** argv) {
  std::u16string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += u' ';
    std::mbstate_t state{};
    const char* p = argv[i];
    wchar_t c = 0;
    while (size_t used = std::mbrtowc(&c, p, MB_CUR_MAX, &state)) {
      if (used > MB_CUR_MAX) {  // not text in this locale: stand-in, then on
        c = L'?';
        used = 1;
        state = {};
      }
      dev::core::AppendUtf16(line, static_cast<char32_t>(c));
      p += used;
    }
  }
  return line;
}

}  // namespace

namespace dev::term {

int RunOnTerminal(int argc, char** argv) {
  // Only the character set is the user's: Pelmora's texts, numbers and
  // times are formatted by the device itself, so the other categories
  // would only cost their files at every start.
  std::setlocale(LC_CTYPE, "");
  std::string why;
  auto session = TerminalSession::Prepare(why);
  if (!session) {
    std::fprintf(stderr, "pelmora: %s\n", why.c_str());
    return 2;
  }
  std::u16string commandLine = CommandLine(argc, argv);
  int result = WinMain(dev::winsys::ModuleHandle(ProgramResources), nullptr, commandLine.data(),
                       SW_SHOW);
  session.reset();
  return result;
}

}  // namespace dev::term
