// Libraries loaded when first needed: every function of the table or none.
#include "device/core/library_loader.h"

#include <cstddef>
#include <string>

#include <gtest/gtest.h>

namespace dev::core {
namespace {

using Cosine = double(double);
using Print = int(char*, size_t, const char*, ...);  // variadic, as sd_bus_message_read

// Marks a slot as untouched: starting from this rather than null lets the failure test tell a slot
// left alone from one that was cleared.
double NotLoaded(double) { return -1; }

TEST(LibraryLoader, FillsEverySlotWithTheLibrarysFunction) {
  Cosine* cosine = nullptr;
  Cosine* squareRoot = nullptr;
  // ASSERT rather than EXPECT, since both pointers are still null after a failed load and the
  // calls below would crash.
  ASSERT_TRUE(LoadLibrarySymbols("libm.so.6", {{"cos", cosine}, {"sqrt", squareRoot}}));
  EXPECT_EQ(cosine(0), 1.0);
  EXPECT_EQ(squareRoot(2.25), 1.5);

  // A library the process has already loaded, and a variadic function.
  Print* print = nullptr;
  ASSERT_TRUE(LoadLibrarySymbols("libc.so.6", {{"snprintf", print}}));
  char text[16];
  // The count leaves out the terminating null: "7-x" gives 3.
  ASSERT_EQ(print(text, sizeof text, "%d-%s", 7, "x"), 3);
  EXPECT_EQ(std::string(text), "7-x");
}

TEST(LibraryLoader, AMissingLibraryOrFunctionFillsNoSlot) {
  struct Case {
    const char* why;
    const char* file;
    const char* second;
  };
  // Only the middle row has a first function that can be found, so it catches a loader that fills
  // slots as it goes.
  for (const Case& c : {Case{"no such library", "libpelmora-none.so.0", "sqrt"},
                        Case{"the second function missing", "libm.so.6", "pelmora_no_such_function"},
                        Case{"a path that is no library", "/dev/null", "sqrt"}}) {
    // Set anew for each row, so one row's result cannot carry into the next.
    Cosine* first = NotLoaded;
    Cosine* second = NotLoaded;
    EXPECT_FALSE(LoadLibrarySymbols(c.file, {{"cos", first}, {c.second, second}})) << c.why;
    EXPECT_EQ(first, &NotLoaded) << c.why << ": the table is filled whole or not at all";
    EXPECT_EQ(second, &NotLoaded) << c.why;
  }
}

}  // namespace
}  // namespace dev::core
