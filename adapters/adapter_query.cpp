/*
 * Asks GetAdaptersInfo for a size, then has it fill a buffer of that size, and searches the
 * resulting linked records by name. A record that is found points into the chain, so it must not
 * be used after the chain is freed.
 */
#include "adapters/adapter_query.h"

PIP_ADAPTER_INFO QueryAdapters(AdapterQueryStep* step, DWORD* result) {
  ULONG size = 0;
  *result = GetAdaptersInfo(nullptr, &size);
  // With no buffer given, ERROR_BUFFER_OVERFLOW is the normal answer: it means size now holds the
  // bytes needed.
  if (*result != NO_ERROR && *result != ERROR_BUFFER_OVERFLOW) {
    *step = ADAPTER_QUERY_SIZING;
    return nullptr;
  }
  PIP_ADAPTER_INFO chain = (PIP_ADAPTER_INFO)LocalAlloc(LPTR, size);
  if (chain == nullptr) {
    *step = ADAPTER_QUERY_MEMORY;
    return nullptr;
  }
  *result = GetAdaptersInfo(chain, &size);
  if (*result != NO_ERROR) {
    LocalFree(chain);
    *step = ADAPTER_QUERY_FILL;
    return nullptr;
  }
  *step = ADAPTER_QUERY_DONE;
  return chain;
}

PIP_ADAPTER_INFO FindAdapter(PIP_ADAPTER_INFO chain, const char* name) {
  for (PIP_ADAPTER_INFO adapter = chain; adapter != nullptr; adapter = adapter->Next) {
    if (strncmp(adapter->AdapterName, name, sizeof(adapter->AdapterName)) == 0) return adapter;
  }
  return nullptr;
}
