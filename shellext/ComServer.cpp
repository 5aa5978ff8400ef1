/*
 * A single atomic count, shared by the whole module, tallies live objects, outstanding factory
 * references and LockServer locks; unloading is allowed only when it is zero. GetClassObject finds
 * the factory for a CLSID among ComFactories and hands out its interface through QueryInterface.
 * Registration calls UpdateRegistry on each factory in turn.
 */
#include "ComServer.h"

namespace {
std::atomic<long> ModuleCount{0};
} // namespace

void ComModule::AddRef() {
    ++ModuleCount;
}
void ComModule::Release() {
    --ModuleCount;
}
bool ComModule::CanUnload() {
    return ModuleCount.load() == 0;
}

TComObjectFactory::TComObjectFactory(const CLSID& classId, std::wstring className,
                                     std::wstring description, TCreator creator)
    : FClassId(classId), FClassName(std::move(className)), FDescription(std::move(description)),
      FCreator(std::move(creator)) {}

STDMETHODIMP TComObjectFactory::QueryInterface(REFIID iid, void** object) {
    if (!object)
        return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
        *object = static_cast<IClassFactory*>(this);
        // Each interface handed out raises the module count, which keeps the module loaded while a
        // client holds the factory.
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// The factory is never deleted through Release. The values returned are fixed, because the real
// tally is the module count.
STDMETHODIMP_(ULONG) TComObjectFactory::AddRef() {
    ComModule::AddRef();
    return 2;
}

STDMETHODIMP_(ULONG) TComObjectFactory::Release() {
    ComModule::Release();
    return 1;
}

STDMETHODIMP TComObjectFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    // Any exception thrown by the creator is turned into E_OUTOFMEMORY or E_FAIL by ComGuard.
    return ComGuard([&] { return FCreator(iid, object); });
}

STDMETHODIMP TComObjectFactory::LockServer(BOOL lock) {
    if (lock)
        ComModule::AddRef();
    else
        ComModule::Release();
    return S_OK;
}

HRESULT ComServerGetClassObject(REFCLSID classId, REFIID iid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // The first factory whose class id matches answers the request.
    for (TComObjectFactory* factory : ComFactories())
        if (IsEqualCLSID(classId, factory->ClassId()))
            return factory->QueryInterface(iid, object);
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT ComServerCanUnloadNow() {
    return ComModule::CanUnload() ? S_OK : S_FALSE;
}

HRESULT ComServerRegister(bool registering) {
    // The first UpdateRegistry that throws stops the loop, so the factories after it are not
    // visited.
    try {
        for (TComObjectFactory* factory : ComFactories())
            factory->UpdateRegistry(registering);
        return S_OK;
    } catch (...) {
        return E_FAIL; // what was written before stays
    }
}
