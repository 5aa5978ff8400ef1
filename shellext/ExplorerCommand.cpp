/*
 * Implements the file manager's command entry. An entry with no offset stands for the whole group.
 * Shape turns the enabled commands into either a single command (an entry with a fixed offset, or
 * a group with exactly one enabled command) or a list of sub-commands. TExplorerCommandEnum makes
 * one TExplorerCommand per offset. Invoke collects the selection's file-system paths into a job
 * and runs the hand-over on a worker thread. That thread holds a module reference and the module
 * count until it leaves.
 */
#include "ExplorerCommand.h"

#include "Errors.h"
#include "HandOver.h"
#include "ShellExt.h"
#include "ShellExtFactory.h"
#include "ShellExtRes.h"
#include "ToolStart.h"

#include <shlwapi.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

using Microsoft::WRL::ComPtr;

namespace {

// The canonical names of the tools' commands, by offset.
constexpr GUID CommandNames[CommandCount] = {
    {0xFB6EB74D, 0x6F27, 0x49B0, {0xA8, 0x29, 0x82, 0x05, 0x4C, 0x7A, 0xDF, 0xC2}},
    {0x86D457DE, 0xCDF2, 0x4E86, {0xBD, 0x35, 0xB2, 0xFA, 0x2A, 0x6C, 0x67, 0x5C}},
    {0xBBDA2F3E, 0x3053, 0x4B62, {0xB0, 0xF4, 0x57, 0xB2, 0x46, 0xE5, 0x3A, 0x2B}},
};

// This deleter lets a unique_ptr free the string that GetDisplayName returns.
struct TCoTaskFree {
    void operator()(void* memory) const { ::CoTaskMemFree(memory); }
};

// A copy the caller frees with CoTaskMemFree, as the shell's string results are.
HRESULT CoTaskCopy(const std::wstring& text, LPWSTR* copy) {
    // The size counts the terminating NUL. For example, "abc" needs 4 wide characters, which is 8
    // bytes, and memcpy copies the NUL as well.
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    *copy = static_cast<LPWSTR>(::CoTaskMemAlloc(bytes));
    if (!*copy)
        return E_OUTOFMEMORY;
    std::memcpy(*copy, text.c_str(), bytes);
    return S_OK;
}

// A hand-over the worker runs: its own copy of everything it needs.
struct THandOverJob {
    std::wstring Files;
    const wchar_t* Tool;
    // Owner stays nullptr when there is no site to ask for a window.
    HWND Owner;
};

// The function takes ownership of the job and deletes it on return, whether or not the hand-over
// throws.
void RunHandOver(THandOverJob* job) noexcept {
    const std::unique_ptr<THandOverJob> owned(job);
    // CoUninitialize is called only when this call succeeded, so a thread that already had another
    // apartment model keeps its COM state.
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    try {
        // It is built before ExecuteServer and lives until ExecuteServer has returned.
        const TPackagedHandOver packaged(job->Owner);
        ExecuteServer(job->Files, job->Tool, HandOverTopic);
    } catch (...) {
        // Nothing leaves the worker; the launch has shown what it could.
    }
    if (SUCCEEDED(com))
        ::CoUninitialize();
}

DWORD WINAPI HandOverThread(void* job) {
    RunHandOver(static_cast<THandOverJob*>(job));
    // The module stays loaded until this thread has left its code: the object count lets
    // DllCanUnloadNow say no while the hand-over runs, the library reference covers the rest.
    ComModule::Release();
    ::FreeLibraryAndExitThread(ModuleInstance(), 0);
}

// Starts the hand-over on a thread of its own and returns at once; where no thread can be
// made, runs it here.
void StartHandOver(std::unique_ptr<THandOverJob> job) {
    HMODULE module = nullptr;
    // Without the unchanged-refcount flag, this call adds a library reference.
    // FreeLibraryAndExitThread on the worker drops that reference, or FreeLibrary drops it below
    // if no thread can be made.
    if (::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                             reinterpret_cast<LPCWSTR>(&HandOverThread), &module)) {
        // The count is taken before the thread exists, so DllCanUnloadNow says no even before the
        // worker starts running.
        ComModule::AddRef();
        if (HANDLE thread = ::CreateThread(nullptr, 0, HandOverThread, job.get(), 0, nullptr)) {
            // Ownership passes to the thread only once the thread has been created. Otherwise the
            // job falls through to run on this thread.
            job.release();
            ::CloseHandle(thread);
            return;
        }
        ComModule::Release();
        ::FreeLibrary(module);
    }
    // This fallback runs synchronously, and the caller waits for it.
    RunHandOver(job.release());
}

} // namespace

std::wstring ExplorerCommandKeyPath() {
    return std::wstring(L"Software\\Classes\\CLSID\\") + ExplorerCommandClassId;
}

// Paths are appended to the vector without clearing it first. Items that have no file-system path
// are skipped, so the call can succeed with no paths at all.
HRESULT ItemPaths(IShellItemArray* items, std::vector<std::wstring>& paths) {
    if (!items)
        return E_INVALIDARG;
    DWORD count = 0;
    HRESULT result = items->GetCount(&count);
    if (FAILED(result))
        return result;
    for (DWORD index = 0; index < count; ++index) {
        ComPtr<IShellItem> item;
        if (FAILED(items->GetItemAt(index, &item)) || !item)
            continue;
        LPWSTR name = nullptr;
        if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &name)) || !name)
            continue;
        const std::unique_ptr<wchar_t, TCoTaskFree> owner(name);
        paths.emplace_back(name);
    }
    return S_OK;
}

// Worked cases: with a fixed offset, Command is that offset and Enabled is empty. With enabled
// flags {false, true, false}, Enabled is {1} and Command is 1. With two flags set, Enabled holds
// both offsets and Command stays empty.
TExplorerCommand::TShape TExplorerCommand::Shape() const {
    TShape shape;
    // This tests whether an offset is held, not its value, so offset 0 still counts as a single
    // command.
    if (FOffset) {
        shape.Command = FOffset;
        return shape;
    }
    const TEnabledCommands enabled = EnabledCommands();
    for (UINT offset = 0; offset < CommandCount; ++offset)
        if (enabled[offset])
            shape.Enabled.push_back(offset);
    if (shape.Enabled.size() == 1)
        shape.Command = shape.Enabled.front();
    return shape;
}

STDMETHODIMP TExplorerCommand::GetTitle(IShellItemArray*, LPWSTR* name) {
    return ComGuard([&]() -> HRESULT {
        if (!name)
            return E_POINTER;
        *name = nullptr;
        const TShape shape = Shape();
        // The group title is used whenever the entry does not stand for a single command.
        const UINT id = shape.Command ? CommandAt(*shape.Command).Caption : IDS_GROUP_TITLE;
        return CoTaskCopy(LoadStr(ModuleInstance(), id), name);
    });
}

STDMETHODIMP TExplorerCommand::GetIcon(IShellItemArray*, LPWSTR* icon) {
    return ComGuard([&]() -> HRESULT {
        if (!icon)
            return E_POINTER;
        *icon = nullptr;
        const std::wstring module = DllFileName();
        if (module.empty())
            return E_FAIL;
        const TShape shape = Shape();
        const UINT id = shape.Command ? CommandAt(*shape.Command).Icon : IDI_VESMO;
        // An icon resource location: the module, a comma and the negated resource id.
        return CoTaskCopy(module + L",-" + std::to_wstring(id), icon);
    });
}

STDMETHODIMP TExplorerCommand::GetToolTip(IShellItemArray*, LPWSTR* infoTip) {
    return ComGuard([&]() -> HRESULT {
        if (!infoTip)
            return E_POINTER;
        *infoTip = nullptr;
        const TShape shape = Shape();
        if (!shape.Command)
            return E_NOTIMPL; // the entry's sub-commands carry the texts
        return CoTaskCopy(LoadStr(ModuleInstance(), CommandAt(*shape.Command).Description),
                          infoTip);
    });
}

STDMETHODIMP TExplorerCommand::GetCanonicalName(GUID* name) {
    if (!name)
        return E_POINTER;
    *name = FOffset ? CommandNames[*FOffset] : CLSID_ExplorerCommand;
    return S_OK;
}

STDMETHODIMP TExplorerCommand::GetState(IShellItemArray* items, BOOL, EXPCMDSTATE* state) {
    return ComGuard([&]() -> HRESULT {
        if (!state)
            return E_POINTER;
        if (FOffset) {
            *state = ECS_ENABLED;
            return S_OK;
        }
        // Hidden where the classic menu would offer nothing, or nothing is selected.
        DWORD count = 0;
        // A group entry is hidden when nothing is selected, when the count cannot be read, or when
        // no command is enabled.
        const bool selected = items && SUCCEEDED(items->GetCount(&count)) && count > 0;
        *state = selected && !Shape().Enabled.empty() ? ECS_ENABLED : ECS_HIDDEN;
        return S_OK;
    });
}

STDMETHODIMP TExplorerCommand::Invoke(IShellItemArray* items, IBindCtx*) {
    return ComGuard([&]() -> HRESULT {
        const TShape shape = Shape();
        if (!shape.Command)
            return E_NOTIMPL; // an entry with sub-commands runs none itself
        std::vector<std::wstring> paths;
        // A selection with no file-system paths still goes on to the hand-over, with an empty path
        // list.
        const HRESULT result = ItemPaths(items, paths);
        if (FAILED(result))
            return result;
        // The tool's start and the hand-over may take seconds: the file manager's thread
        // does not wait for them.
        auto job = std::make_unique<THandOverJob>(
            THandOverJob{JoinPathLines(paths), CommandAt(*shape.Command).Tool, nullptr});
        // With no site, no owner window is looked up.
        if (FSite)
            ::IUnknown_GetWindow(FSite.Get(), &job->Owner);
        StartHandOver(std::move(job));
        return S_OK; // a failed launch shows its own message
    });
}

STDMETHODIMP TExplorerCommand::GetFlags(EXPCMDFLAGS* flags) {
    return ComGuard([&]() -> HRESULT {
        if (!flags)
            return E_POINTER;
        const TShape shape = Shape();
        *flags = !shape.Command && shape.Enabled.size() > 1 ? ECF_HASSUBCOMMANDS : ECF_DEFAULT;
        return S_OK;
    });
}

STDMETHODIMP TExplorerCommand::EnumSubCommands(IEnumExplorerCommand** commands) {
    return ComGuard([&]() -> HRESULT {
        if (!commands)
            return E_POINTER;
        *commands = nullptr;
        TShape shape = Shape();
        if (shape.Command)
            return E_NOTIMPL;
        *commands = new TExplorerCommandEnum(std::move(shape.Enabled));
        return S_OK;
    });
}

// Assigning to FSite holds a reference to the new site, and passing null clears it.
STDMETHODIMP TExplorerCommand::SetSite(IUnknown* site) {
    FSite = site;
    return S_OK;
}

STDMETHODIMP TExplorerCommand::GetSite(REFIID iid, void** site) {
    if (!site)
        return E_POINTER;
    *site = nullptr;
    return FSite ? FSite->QueryInterface(iid, site) : E_FAIL;
}

STDMETHODIMP TExplorerCommandEnum::Next(ULONG count, IExplorerCommand** commands, ULONG* fetched) {
    return ComGuard([&]() -> HRESULT {
        if (fetched)
            *fetched = 0;
        // A null fetched pointer is accepted only when exactly one command is asked for.
        if (!commands || (count != 1 && !fetched))
            return E_POINTER;
        const size_t left = FOffsets.size() - FNext;
        // Example: with 3 offsets, FNext at 2 and count 2, left is 1 and given is 1, so the call
        // reports 1 and returns S_FALSE.
        const size_t given = count < left ? count : left;
        // Made first, handed out only once all exist: a failure leaves nothing behind.
        std::vector<IExplorerCommand*> made;
        made.reserve(given);
        for (size_t i = 0; i < given; ++i) {
            // The nothrow form of new makes allocation failure a null check here. Any commands
            // already made are released before returning.
            IExplorerCommand* command = new (std::nothrow) TExplorerCommand(FOffsets[FNext + i]);
            if (!command) {
                for (IExplorerCommand* done : made)
                    done->Release();
                return E_OUTOFMEMORY;
            }
            made.push_back(command);
        }
        std::copy(made.begin(), made.end(), commands);
        FNext += given;
        if (fetched)
            *fetched = static_cast<ULONG>(given);
        return given == count ? S_OK : S_FALSE;
    });
}

STDMETHODIMP TExplorerCommandEnum::Skip(ULONG count) {
    const size_t left = FOffsets.size() - FNext;
    // Skipping past the end moves the position to the end and returns S_FALSE.
    if (count > left) {
        FNext = FOffsets.size();
        return S_FALSE;
    }
    FNext += count;
    return S_OK;
}

STDMETHODIMP TExplorerCommandEnum::Reset() {
    FNext = 0;
    return S_OK;
}

STDMETHODIMP TExplorerCommandEnum::Clone(IEnumExplorerCommand** copy) {
    return ComGuard([&]() -> HRESULT {
        if (!copy)
            return E_POINTER;
        *copy = nullptr;
        *copy = new TExplorerCommandEnum(FOffsets, FNext);
        return S_OK;
    });
}
