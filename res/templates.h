// The resource records that res/resource_table.cpp lists for the platform.
#pragma once

#include "platform/core.h"

extern const DLGTEMPLATE PanelTemplate;
extern const DLGTEMPLATE StatisticsTemplate;
extern const DLGTEMPLATE AboutTemplate;
extern const WORD MenuBarWords[9];
extern const MENUTEMPLATE FileMenu;
extern const STRINGTABLEENTRY StringTable[1];
extern const ICONGROUP ProgramIcon;
extern const ICONGROUP AppIcon;
