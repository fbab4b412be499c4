// A help file, read and laid out at the viewer's width and at a narrow one.
#include <cstddef>
#include <cstdint>

#include "device/winsys/help_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto document = dev::winsys::ReadHelpDocument({reinterpret_cast<const char*>(data), size});
  if (document) {
    dev::winsys::LayOutHelp(document->blocks, 77);
    dev::winsys::LayOutHelp(document->blocks, 3);
  }
  return 0;
}
