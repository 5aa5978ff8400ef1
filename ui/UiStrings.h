// String resources of the class library (UiStrings.rc, linked into every program that uses
// it). Their ids stay clear of the tools' own.
#pragma once

#define IDS_UI_PATH_ERROR 60000
#define IDS_UI_OK 60001
#define IDS_UI_CANCEL 60002
