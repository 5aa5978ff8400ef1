// A small in-process COM server: objects with reference counting and QueryInterface over a
// declared interface list, a generic class factory, and the module count behind
// DllCanUnloadNow.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <atomic>
#include <functional>
#include <new>
#include <span>
#include <string>

namespace ComModule {
// Live objects and outstanding factory references, plus LockServer locks.
void AddRef();
void Release();
bool CanUnload();
} // namespace ComModule

// Runs a COM method's body: no C++ exception leaves it.
template <typename F> HRESULT ComGuard(F&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

// Base of our COM classes: the first interface of the list also serves as IUnknown.
template <typename First, typename... Rest> class TComObject : public First, public Rest... {
  public:
    TComObject() { ComModule::AddRef(); }
    virtual ~TComObject() { ComModule::Release(); }
    TComObject(const TComObject&) = delete;
    TComObject& operator=(const TComObject&) = delete;

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (IsEqualIID(iid, IID_IUnknown))
            *object = static_cast<First*>(this);
        else
            *object = Find<First, Rest...>(iid);
        if (!*object)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++FRefCount; }
    STDMETHODIMP_(ULONG) Release() override {
        ULONG count = --FRefCount;
        if (count == 0)
            delete this;
        return count;
    }

  private:
    template <typename I, typename... More> void* Find(REFIID iid) {
        if (IsEqualIID(iid, __uuidof(I)))
            return static_cast<I*>(this);
        if constexpr (sizeof...(More) > 0)
            return Find<More...>(iid);
        else
            return nullptr;
    }

    // Born with the creator's reference.
    std::atomic<ULONG> FRefCount{1};
};

// One class of the server. Lives as long as the module; its references count as the
// module's, so a client holding the factory keeps the module loaded.
class TComObjectFactory : public IClassFactory {
  public:
    // Creates a new object and gives the asked interface of it.
    using TCreator = std::function<HRESULT(REFIID, void**)>;

    TComObjectFactory(const CLSID& classId, std::wstring className, std::wstring description,
                      TCreator creator);
    virtual ~TComObjectFactory() = default;
    TComObjectFactory(const TComObjectFactory&) = delete;
    TComObjectFactory& operator=(const TComObjectFactory&) = delete;

    const CLSID& ClassId() const { return FClassId; }
    const std::wstring& ClassName() const { return FClassName; }
    const std::wstring& Description() const { return FDescription; }

    // Writes (true) or removes (false) the class's registry entries; may raise.
    virtual void UpdateRegistry(bool registering) = 0;

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
    STDMETHODIMP LockServer(BOOL lock) override;

  private:
    CLSID FClassId;
    std::wstring FClassName;
    std::wstring FDescription;
    TCreator FCreator;
};

// The module's classes; defined by the module.
std::span<TComObjectFactory* const> ComFactories();

// What the module's four exports do.
HRESULT ComServerGetClassObject(REFCLSID classId, REFIID iid, void** object);
HRESULT ComServerCanUnloadNow();
HRESULT ComServerRegister(bool registering);
