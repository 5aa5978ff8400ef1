// The file manager's side of a context menu, shared by the extension's tests, the menu driver
// and the benchmark: the module the user registered, our handler's class factory in it, and
// the selection's data object as the shell makes it (or, where it cannot, as a DROPFILES block).
#pragma once

#include <objidl.h>
#include <shobjidl.h>
#include <unknwn.h>
#include <wrl/client.h>

#include <string>
#include <vector>

// Reference counting and QueryInterface for the host's and the tests' own shell objects: `I` is
// the interface answered, `Base` the class that implements the rest of it.
template <typename I, typename Base = I> class TTestObject : public Base {
  public:
    virtual ~TTestObject() = default;
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, __uuidof(I)))
            return E_NOINTERFACE;
        *object = static_cast<I*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++FRefs; }
    STDMETHODIMP_(ULONG) Release() override {
        ULONG refs = --FRefs;
        if (!refs)
            delete this;
        return refs;
    }

  private:
    ULONG FRefs = 1;
};

// A data object that answers GetData alone, the one method the handlers call.
class TGetDataOnlyObject : public IDataObject {
  public:
    STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    STDMETHODIMP QueryGetData(FORMATETC*) override { return E_NOTIMPL; }
    STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP DUnadvise(DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
};

// The InprocServer32 default value that registration wrote; empty when missing.
std::wstring RegisteredModule();

// A class factory from a loaded module, as COM gets it; null when the module lacks the export
// or refuses the class.
Microsoft::WRL::ComPtr<IClassFactory> ClassFactory(HMODULE module, REFCLSID classId);
// Our context-menu handler's.
Microsoft::WRL::ComPtr<IClassFactory> HandlerFactory(HMODULE module);

// The shell's own data object for the items, as the file manager builds it: over the deepest
// folder that holds them all (the desktop when they lie on several drives), each item named
// relative to it. Null when there are none or the shell cannot parse one.
Microsoft::WRL::ComPtr<IDataObject> ShellDataObject(const std::vector<std::wstring>& paths);

// The shell's item array for the paths, as the Windows 11 menu hands a selection to its
// commands; null when the shell cannot parse one.
Microsoft::WRL::ComPtr<IShellItemArray> ShellItems(const std::vector<std::wstring>& paths);

// A DROPFILES block: the header, then 'list' as it stands (NULs included).
HGLOBAL MakeDropBlock(const std::wstring& list, bool wide = true, DWORD offset = 0);
// A data object that gives the block (which it owns) for CF_HDROP, or fails GetData with the
// result.
Microsoft::WRL::ComPtr<IDataObject> BlockDataObject(HGLOBAL block, HRESULT result = S_OK);
