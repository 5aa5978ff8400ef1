// Resource ids of Pimbrel.
#pragma once

#define IDI_MAIN 1
#define IDS_CAPTION 100
