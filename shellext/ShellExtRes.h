// String resources of the extension module.
#pragma once

#define IDS_FERRANT_CAPTION 100
#define IDS_COBBET_CAPTION 101
#define IDS_TAMSEL_CAPTION 102
#define IDS_FERRANT_DESCRIPTION 110
#define IDS_COBBET_DESCRIPTION 111
#define IDS_TAMSEL_DESCRIPTION 112
