// Resource ids of Ostrel.
#pragma once

#define IDI_MAIN 1

#define IDS_FILE 100
#define IDS_PARAMETERS 101
#define IDS_DIRECTORY 102
#define IDS_SHOW 103
#define IDS_SHOW_ITEMS 104 // three items: 104, 105, 106
#define IDS_OPEN 110
#define IDS_RUN_AS 111
#define IDS_CANCEL 112
#define IDS_BROWSE 113
