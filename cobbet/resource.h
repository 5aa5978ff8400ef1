// Resource ids of Cobbet.
#pragma once

#define IDB_ACTIONS 100
// The same images drawn at 24 and 32 pixels, for 150 % and 200 %.
#define IDB_ACTIONS24 101
#define IDB_ACTIONS32 102
#define IDI_COBBET 1

#define IDS_ITEM_COUNT 100
#define IDS_FILE_OPEN_ERROR 101
#define IDS_PROGRESS 102
#define IDS_COPY 110
#define IDS_NAMES 111
#define IDS_LINES 112
#define IDS_NAME_ONLY 113
#define IDS_EXCLUDE_EXT 114
#define IDS_SHORT_NAME 115
#define IDS_SEPARATOR 116
#define IDS_SEPARATOR_ITEMS 117 // three items: 117, 118, 119
#define IDS_INSERT_NAME 120
#define IDS_INSERT_NAME_ITEMS 121 // five items: 121 to 125
// The tool bar's buttons with their access keys.
#define IDS_COPY_ITEM 130
#define IDS_NAMES_ITEM 131
#define IDS_LINES_ITEM 132
