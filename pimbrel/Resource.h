// Resource ids of Pimbrel.
#pragma once

#define IDI_MAIN 1
#define IDS_CAPTION 100
#define IDS_DROP_HINT 101
#define IDS_TARGET_MISSING 102
