// libxml2's HTML parser, loaded when help is first shown: only the help
// viewer needs it, and linking it (with the ICU data it brings along)
// would cost every start its loading.
#pragma once

#include <libxml/HTMLparser.h>

namespace dev::winsys {

inline constexpr char kHtmlLibraryFile[] = "libxml2.so.2";

struct HtmlLibrary {
  decltype(&::htmlReadMemory) readMemory;
  decltype(&::xmlFreeDoc) freeDoc;
};

// The functions of kHtmlLibraryFile, loaded (and the parser set up) on the
// first call and kept for the life of the process; nothing when the
// library or one of them is missing.
const HtmlLibrary* LoadHtmlLibrary();

}  // namespace dev::winsys
