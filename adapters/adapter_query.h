// The two-call size protocol of GetAdaptersInfo, shared by the list and the
// details: a zero-filled chain of adapter records, or the reason there is none.
#pragma once

#include "platform/iphelper.h"

enum AdapterQueryStep {
  ADAPTER_QUERY_DONE,
  ADAPTER_QUERY_SIZING,
  ADAPTER_QUERY_MEMORY,
  ADAPTER_QUERY_FILL,
};

// On success returns the chain (release it with LocalFree) and sets *step to
// ADAPTER_QUERY_DONE. Otherwise returns null, sets *step to the step that
// failed and *result to that call's result.
PIP_ADAPTER_INFO QueryAdapters(AdapterQueryStep* step, DWORD* result);

// The chain's record whose AdapterName equals name exactly, or null.
PIP_ADAPTER_INFO FindAdapter(PIP_ADAPTER_INFO chain, const char* name);
