// The table of adapter names behind the panel's list.
#include "adapters/adapters.h"

char* AdapterNameTable[ADAPTER_SLOTS];

const char* AdapterNameAt(int index) {
  if (index < 0 || index >= ADAPTER_SLOTS) return nullptr;
  return AdapterNameTable[index];
}

void ReleaseAdapterNames(void) {
  for (int slot = 0; slot < ADAPTER_SLOTS && AdapterNameTable[slot] != nullptr; slot++) {
    HeapFree(GetProcessHeap(), 0, AdapterNameTable[slot]);
    AdapterNameTable[slot] = nullptr;
  }
}
