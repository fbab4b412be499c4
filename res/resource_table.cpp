// The module's resources, as the platform looks them up by type and name.
#include "platform/shell.h"
#include "res/resource.h"
#include "res/templates.h"

// Type and name together tell entries apart, so the menu bar and the menu can both be 400. Strings
// go by block of 16: 40002 / 16 + 1 names block 2501, not the string's own id.
static const RESOURCEENTRY Entries[] = {
    {MAKEINTRESOURCE(RT_DIALOG), MAKEINTRESOURCE(IDD_PANEL), &PanelTemplate, sizeof(PanelTemplate)},
    {MAKEINTRESOURCE(RT_DIALOG), MAKEINTRESOURCE(IDD_STATISTICS), &StatisticsTemplate,
     sizeof(StatisticsTemplate)},
    {MAKEINTRESOURCE(RT_DIALOG), IDD_ABOUT, &AboutTemplate, sizeof(AboutTemplate)},
    {MAKEINTRESOURCE(SHMENUBAR), MAKEINTRESOURCE(IDR_MENUBAR), MenuBarWords, sizeof(MenuBarWords)},
    {MAKEINTRESOURCE(RT_MENU), MAKEINTRESOURCE(IDR_MENUBAR), &FileMenu, sizeof(FileMenu)},
    {MAKEINTRESOURCE(RT_STRING), MAKEINTRESOURCE(IDS_FILE / 16 + 1), StringTable, sizeof(StringTable)},
    {MAKEINTRESOURCE(RT_GROUP_ICON), MAKEINTRESOURCE(IDI_PROGRAM), &ProgramIcon, sizeof(ProgramIcon)},
    {MAKEINTRESOURCE(RT_GROUP_ICON), MAKEINTRESOURCE(IDI_APP), &AppIcon, sizeof(AppIcon)},
};

// The count follows the array, so an added entry is listed without a change here.
const RESOURCETABLE ProgramResources = {Entries, sizeof(Entries) / sizeof(Entries[0])};
