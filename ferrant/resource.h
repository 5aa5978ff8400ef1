// Resource ids of Ferrant.
#pragma once

#define IDB_ACTIONS 100
// The same images drawn at 24 and 32 pixels, for 150 % and 200 %.
#define IDB_ACTIONS24 101
#define IDB_ACTIONS32 102
#define IDI_FERRANT 1

#define IDS_ITEM_COUNT 100
#define IDS_INVALID_PATH_CHARS 101
#define IDS_NONE 102
#define IDS_MKDIR_CAPTION 103
#define IDS_MKDIR_PROMPT 104

// Each action: its caption at the base, its hint at base + 1, its tool bar item's caption at
// base + 2; in the order of the action list.
#define IDS_ACTIONS 200
#define IDS_ACTION_STEP 10
#define IDS_ACTION_CAPTION 0
#define IDS_ACTION_HINT 1
#define IDS_ACTION_ITEM 2

// Links and the elevated instance.
#define IDS_LINK_OWN_SOURCE 120
#define IDS_YES_TO_ALL 121
#define IDS_NO_TO_ALL 122
#define IDS_ELEVATED_NO_ANSWER 123

// The checks of a send's or a link action's names, and what arrived.
#define IDS_SEND_REFUSED 130
#define IDS_LINK_REFUSED 131
#define IDS_SEND_PARTIAL 132
#define IDS_MORE_ROWS 133
// The reason of each name fault, at IDS_NAME_FAULTS + its value.
#define IDS_NAME_FAULTS 140
// Why a row was not sent, at IDS_NOT_SENT_WHY + its value.
#define IDS_NOT_SENT_WHY 160
// The sections of a send's report.
#define IDS_SEND_NOT_SENT 170
#define IDS_SEND_NOT_TRIED 171
#define IDS_SEND_KEPT 172
#define IDS_SEND_ELSEWHERE 173
#define IDS_SEND_LOST 174
#define IDS_SEND_INCOMPLETE 175
#define IDS_SEND_CANCELLED 176
#define IDS_LINK_PARTIAL 177
#define IDS_LINK_NOT_A_LINK 178
