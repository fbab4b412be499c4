// Where the binary's help file is looked for.
#pragma once

#include <string>
#include <vector>

namespace startup {

// Beside the binary (so in the build tree), then the share folder of the
// prefix the binary lies under (bin/../share/pelmora, wherever the
// installation was moved), then the one it was configured for.
std::vector<std::string> HelpFolders();

}  // namespace startup
