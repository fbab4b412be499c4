// Adapter information: the panel's list of adapters and the names behind
// it, an adapter's details, and lease renewal and release. An adapter is
// always named by its platform name, kept in AdapterNameTable at the slot of
// its list position, and looked up afresh for every operation.
#pragma once

#include "platform/core.h"

// Units of the working text buffers: a text of 254 characters and the two
// zero units that WidenText puts behind it.
#define TEXT_UNITS 256

// Slot i owns a heap copy of the name of the adapter at list position i, or
// is null. The table has a slot for every adapter the platform listed when
// the list was filled (AdapterNameSlots of them, from the heap); filled
// slots are contiguous from slot 0. Null, with no slots, before the list is
// filled and after the names are released.
extern char** AdapterNameTable;
extern int AdapterNameSlots;

// The platform name in slot index, or null for an index with no name.
const char* AdapterNameAt(int index);

void FillAdapterList(HWND panel);
void ReleaseAdapterNames(void);
void ShowAdapterDetails(HWND panel, int index);
void RenewOrReleaseLease(HWND panel, int index, BOOL release);

// Copies 8-bit text into 16-bit text, one unit per byte, and ends it with two
// zero units; at most cchDest - 2 characters are taken.
void WidenText(LPCSTR source, LPWSTR dest, size_t cchDest);

// The program's failure message: the text (a format with at most one %d,
// filled with code as a signed value) in a box owned by owner, caption
// "Pelmora", OK button and stop icon.
void ShowFailureMessage(HWND owner, LPCWSTR format, DWORD code);
