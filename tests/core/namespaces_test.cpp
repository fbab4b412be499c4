// Namespace identities: this thread's are its process's until it enters
// another, and a file that is no namespace's is none of them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include "device/core/namespaces.h"
#include "tests/temp_folder.h"

namespace dev::core {
namespace {

TEST(Namespaces, OwnIsTheProcesssAndOtherFilesAreOthers) {
  for (const char* kind : {"net", "mnt"}) {
    const auto own = OwnNamespace(kind);
    ASSERT_TRUE(own) << kind;
    EXPECT_EQ(own, NamespaceAt(std::string("/proc/self/ns/") + kind)) << kind;
    EXPECT_EQ(own, NamespaceAt("/proc/" + std::to_string(getpid()) + "/ns/" + kind)) << kind;
  }
  EXPECT_NE(OwnNamespace("net"), OwnNamespace("mnt"));
  const test::TempFolder folder("namespaces");
  std::ofstream(folder / "net") << "no namespace";
  EXPECT_NE(NamespaceAt((folder / "net").string()), OwnNamespace("net"));
  EXPECT_FALSE(NamespaceAt((folder / "missing").string()));
}

}  // namespace
}  // namespace dev::core
