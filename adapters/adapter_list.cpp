// Fills the panel's adapter list once, keeping each adapter's platform name
// at the slot of its list position.
#include "adapters/adapter_query.h"
#include "adapters/adapters.h"
#include "res/resource.h"

// Case is ignored: a link named "PPP0" is a PPP link as much as "ppp0".
static BOOL IsPppName(const char* name) {
  for (int i = 0; i < 3; i++) {
    if ((name[i] | 0x20) != 'p') return FALSE;
  }
  return TRUE;
}

static void BuildDisplayText(const IP_ADAPTER_INFO* adapter, LPWSTR text) {
  if (adapter->Description[0] != 0) {
    WidenText(adapter->Description, text, TEXT_UNITS);
  } else if (IsPppName(adapter->AdapterName)) {
    StringCchCopyW(text, TEXT_UNITS, u"PPP Adapter.");
  } else {
    WidenText(adapter->AdapterName, text, TEXT_UNITS);
  }
}

static char* CopyAdapterName(const char* name, size_t capacity) {
  size_t length = 0;
  if (StringCchLengthA(name, capacity, &length) != S_OK) length = capacity - 1;
  char* copy = (char*)HeapAlloc(GetProcessHeap(), 0, length + 1);
  if (copy != nullptr) StringCchCopyA(copy, length + 1, name);
  return copy;
}

static void ShowQueryFailure(HWND panel, AdapterQueryStep step, DWORD result) {
  if (step == ADAPTER_QUERY_SIZING && result == ERROR_NO_DATA) {
    ShowFailureMessage(panel, u"No adapter information exists for the local computer %d\n",
                       ERROR_NO_DATA);
  } else if (step == ADAPTER_QUERY_SIZING) {
    ShowFailureMessage(panel, u"GetAdaptersInfo sizing failed with error %d\n", result);
  } else if (step == ADAPTER_QUERY_MEMORY) {
    ShowFailureMessage(panel, u"Memory allocation error\n", 0);
  } else {
    ShowFailureMessage(panel, u"GetAdaptersInfo failed with error %d\n", result);
  }
}

// A table with an empty slot for each record of the chain, or FALSE when
// it cannot be had.
static BOOL MakeNameTable(PIP_ADAPTER_INFO chain) {
  int count = 0;
  for (PIP_ADAPTER_INFO adapter = chain; adapter != nullptr; adapter = adapter->Next) count++;
  AdapterNameTable = (char**)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, (size_t)count * sizeof(char*));
  if (AdapterNameTable == nullptr) return FALSE;
  AdapterNameSlots = count;
  return TRUE;
}

void FillAdapterList(HWND panel) {
  ReleaseAdapterNames();

  AdapterQueryStep step;
  DWORD result;
  PIP_ADAPTER_INFO chain = QueryAdapters(&step, &result);
  if (chain == nullptr) {
    ShowQueryFailure(panel, step, result);
    return;
  }
  if (!MakeNameTable(chain)) {
    LocalFree(chain);
    ShowFailureMessage(panel, u"Memory allocation error\n", 0);
    return;
  }

  WCHAR text[TEXT_UNITS];
  int slot = 0;
  for (PIP_ADAPTER_INFO adapter = chain; adapter != nullptr; adapter = adapter->Next) {
    // Without its name an adapter cannot be listed, and neither can any
    // after it: list positions and slots must stay in step.
    char* name = CopyAdapterName(adapter->AdapterName, sizeof(adapter->AdapterName));
    if (name == nullptr) {
      ShowFailureMessage(panel, u"Memory allocation error\n", 0);
      break;
    }
    BuildDisplayText(adapter, text);
    AdapterNameTable[slot++] = name;
    SendDlgItemMessage(panel, IDC_ADAPTERS, CB_ADDSTRING, 0, (LPARAM)text);
  }
  LocalFree(chain);
}
