// The table of adapter names behind the panel's list.
#include "adapters/adapters.h"

char** AdapterNameTable = nullptr;
int AdapterNameSlots = 0;

const char* AdapterNameAt(int index) {
  if (index < 0 || index >= AdapterNameSlots) return nullptr;
  return AdapterNameTable[index];
}

void ReleaseAdapterNames(void) {
  // Names fill the slots from 0 up, so the first null ends them: a fill cut short after two names
  // leaves slots 0 and 1 to free.
  for (int slot = 0; slot < AdapterNameSlots && AdapterNameTable[slot] != nullptr; slot++) {
    HeapFree(GetProcessHeap(), 0, AdapterNameTable[slot]);
    AdapterNameTable[slot] = nullptr;
  }
  if (AdapterNameTable != nullptr) HeapFree(GetProcessHeap(), 0, AdapterNameTable);
  // With both globals reset, AdapterNameAt answers null and a second release finds nothing to
  // free.
  AdapterNameTable = nullptr;
  AdapterNameSlots = 0;
}
