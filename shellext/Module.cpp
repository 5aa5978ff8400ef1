// The exports of Vesmo.x64.dll.
#include "ComServer.h"

#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) {
    // Nothing to set up or tear down here: DDE instances live inside one hand-over.
    if (reason == DLL_PROCESS_ATTACH)
        ::DisableThreadLibraryCalls(instance);
    return TRUE;
}

STDAPI DllGetClassObject(REFCLSID classId, REFIID iid, LPVOID* object) {
    return ComServerGetClassObject(classId, iid, object);
}

STDAPI DllCanUnloadNow() {
    return ComServerCanUnloadNow();
}

STDAPI DllRegisterServer() {
    return ComServerRegister(true);
}

STDAPI DllUnregisterServer() {
    return ComServerRegister(false);
}
