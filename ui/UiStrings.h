// String resources of the class library (UiStrings.rc, linked into every program that uses
// it). Their ids stay clear of the tools' own.
#pragma once

#define IDS_UI_PATH_ERROR 60000
#define IDS_UI_OK 60001
#define IDS_UI_CANCEL 60002

// The tool bar as a screen reader reads it.
#define IDS_UI_TOOLBAR_NAME 60100
#define IDS_UI_PRESS 60101
#define IDS_UI_OPEN 60102
