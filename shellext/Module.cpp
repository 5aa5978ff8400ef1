// The exports of Vesmo.x64.dll. There is no DllMain of our own: nothing is set up at load
// beyond the class factory's static object, and DDE instances live inside one hand-over, so
// nothing has to be torn down under the loader lock.
#include "ComServer.h"

#include <windows.h>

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
