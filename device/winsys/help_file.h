// Finding and reading a help file for the help viewer: by its plain name in
// the folders the start-up names (beside the binary, the installation's
// share folder), and what the viewer shows when it cannot be had.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "device/winsys/help_document.h"

namespace dev::winsys {

// The folders a help file is looked for in, in order.
void SetHelpFolders(std::vector<std::string> folders);
// The same, found by find when a help file is first looked for: a start
// needs no help for its first frame.
void FindHelpFoldersWhenAsked(std::function<std::vector<std::string>()> find);

// The help file of that name, read; or a document that says why there is
// none (a name that is not a plain file name, no such file in any folder,
// a file that cannot be read, no HTML parser). Always a document to show.
HelpDocument LoadHelp(std::u16string_view fileName);

// The longest help file read, in bytes.
inline constexpr size_t kHelpFileLimit = 1 << 20;

}  // namespace dev::winsys
