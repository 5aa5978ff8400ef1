// Resources of the extension module.
#pragma once

#define IDS_FERRANT_CAPTION 100
#define IDS_COBBET_CAPTION 101
#define IDS_TAMSEL_CAPTION 102
#define IDS_FERRANT_DESCRIPTION 110
#define IDS_COBBET_DESCRIPTION 111
#define IDS_TAMSEL_DESCRIPTION 112
#define IDS_GROUP_TITLE 120

// The suite's icon (the module's own, first) and the tools' icons, for the menu items.
#define IDI_VESMO 1
#define IDI_FERRANT 2
#define IDI_COBBET 3
#define IDI_TAMSEL 4
