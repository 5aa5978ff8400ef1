/*
 * Carries a copy or move out as a plan of rows and accounts for each row afterwards. PlanDelivery
 * pairs sources with names, and CheckPlan gives each row its first fault before anything is
 * touched; PlanRefused reads those faults. Deliver records each source's stamp, identity and stray
 * places, makes the destination folders, then calls the shell callback in rounds. After each round
 * CheckArrival sorts every row into an outcome, and RowsToKeep and ReportOf read those outcomes.
 * ResolvedKey, FolderKeyOf and TFolderListings share a TResolveCache, so each folder's key and
 * listing is worked out once per check.
 */
#include "DeliveryPlan.h"

#include "Delivery.h"
#include "Errors.h"
#include "Handles.h"
#include "Paths.h"
#include "resource.h"

#include <algorithm>
#include <map>
#include <unordered_set>

namespace {

// Loads a string resource from the running executable's module.
std::wstring PlanStr(UINT id) {
    return LoadStr(::GetModuleHandleW(nullptr), id);
}

// Volume and index in hex inside angle brackets: a folder's identity key, compared as text by
// CheckPlan's below-source check.
std::wstring IdText(const TFileId& id) {
    return Format(L"<%08lX:%016llX>", static_cast<unsigned long>(id.Volume),
                  static_cast<unsigned long long>(id.Index));
}

// The key of an existing folder (its identity), "" when the path is no existing folder.
const std::wstring& FolderKeyOf(const std::wstring& folder, TResolveCache& cache) {
    // Cached by folded path; a result of "" for a non-folder is cached too, so a path is stamped
    // only once per cache.
    std::wstring upper = FoldedCase(folder);
    auto at = cache.FolderKeys.find(upper);
    if (at != cache.FolderKeys.end())
        return at->second;
    std::wstring key;
    if (StampOf(folder).Folder) {
        TFileId id;
        // A folder that cannot be opened is still told apart by its spelling.
        key = FileIdOf(folder, true, id) ? IdText(id) : L"<" + upper + L">";
    }
    // unordered_map keeps references valid across later inserts, so callers may hold the returned
    // key while the cache grows.
    return cache.FolderKeys.emplace(std::move(upper), std::move(key)).first->second;
}

// The name under which the folder lists the entry (its long name where `part` is an alias), or
// "" when there is none.
std::wstring LookUp(const std::wstring& folder, const std::wstring& part) {
    WIN32_FIND_DATAW data{};
    // Searching the exact path, not a wildcard, gives the entry as stored: its stored case, and
    // its long name where `part` is a short alias.
    HANDLE find = ::FindFirstFileW(FileCallPath(CombinePath(folder, part)).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return L"";
    ::FindClose(find);
    return data.cFileName;
}

// The entries at the folder's top, by name.
std::vector<std::wstring> TopEntriesOf(const std::wstring& folder) {
    std::vector<std::wstring> entries;
    WIN32_FIND_DATAW data{};
    // Basic info leaves out short names, which only the name list needs. A folder that cannot be
    // listed gives an empty list, the same as an empty folder.
    HANDLE find = ::FindFirstFileExW(FileCallPath(folder + L"\\*").c_str(), FindExInfoBasic, &data,
                                     FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE)
        return entries;
    do {
        std::wstring name = data.cFileName;
        if (name != L"." && name != L"..")
            entries.push_back(std::move(name));
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
    return entries;
}

// "<K>\A\B" gives "B"; a key with no backslash is returned whole.
std::wstring LastPart(const std::wstring& key) {
    size_t at = key.rfind(L'\\');
    return at == std::wstring::npos ? key : key.substr(at + 1);
}

// "<K>\A\B" gives "<K>\A"; a key with no backslash gives "", which ends CheckPlan's walk up the
// heads.
std::wstring HeadOf(const std::wstring& key) {
    size_t at = key.rfind(L'\\');
    return at == std::wstring::npos ? std::wstring() : key.substr(0, at);
}

// Splits at the last dot: "a.b.txt" gives "a.b" and "txt"; a name without a dot gives an empty
// extension.
void SplitExtension(const std::wstring& name, std::wstring& base, std::wstring& extension) {
    size_t dot = name.rfind(L'.');
    base = dot == std::wstring::npos ? name : name.substr(0, dot);
    extension = dot == std::wstring::npos ? std::wstring() : name.substr(dot + 1);
}

// Whether `path` holds this row's content as Record saw it. Kinds must match; a file must also
// match size and last-write time.
bool Holds(const TDeliveryPlan& plan, const TDeliveryRow& row, const std::wstring& path) {
    TFileStamp stamp = StampOf(path);
    if (!stamp.Exists || stamp.Folder != row.Before.Folder)
        return false;
    if (stamp.Folder) {
        // A folder holds the source's entries at its top: not nested one level further down.
        for (const std::wstring& entry : row.TopEntries)
            if (!StampOf(path + L"\\" + entry).Exists)
                return false;
        return true;
    }
    if (stamp.Size != row.Before.Size || stamp.LastWrite != row.Before.LastWrite)
        return false;
    // A move within one volume keeps the file itself.
    if (plan.Operation == FO_MOVE && row.HasSourceId) {
        TFileId id;
        if (FileIdOf(path, false, id) && id.Volume == row.SourceId.Volume)
            return id == row.SourceId;
    }
    return true;
}

// The name's letter case as the folder stores it differs from the one typed (and only in case).
bool CaseDiffers(const std::wstring& path, std::wstring& stored,
                 TFolderListings* listings = nullptr) {
    // `stored` is set even when false. Without `listings` the folder is asked directly, which
    // SetCaseAsTyped needs after a rename has made a listing read earlier stale.
    std::wstring typed = FileNamePart(path);
    stored = listings ? listings->Find(FolderPart(path), typed) : LookUp(FolderPart(path), typed);
    return !stored.empty() && stored != typed && FoldedCase(stored) == FoldedCase(typed);
}

// Where the shell left a name whose letter case alone changed, renames it as typed: directly,
// or where the system takes a case-only rename for no change, through a free name in the same
// folder. False when the name still differs.
bool SetCaseAsTyped(const std::wstring& path, TFolderListings& listings) {
    // An entry that is missing or already typed correctly counts as done.
    std::wstring stored;
    if (!CaseDiffers(path, stored, &listings))
        return true;
    std::wstring folder = FolderPart(path);
    std::wstring old = FileCallPath(CombinePath(folder, stored)), typed = FileCallPath(path);
    // The direct rename counts only when a fresh look-up shows the case changed.
    if (::MoveFileExW(old.c_str(), typed.c_str(), 0) && !CaseDiffers(path, stored))
        return true;
    // The free name comes from the tick count, in the destination's folder so the two renames stay
    // on one volume.
    std::wstring between =
        FileCallPath(CombinePath(folder, Format(L"~vesmo%08lx.tmp", ::GetTickCount())));
    if (!::MoveFileExW(old.c_str(), between.c_str(), 0))
        return false;
    if (::MoveFileExW(between.c_str(), typed.c_str(), 0))
        return !CaseDiffers(path, stored);
    ::MoveFileExW(between.c_str(), old.c_str(), 0);
    return false;
}

// Tests from the plainest cause to the least plain and returns the first that holds; nwUnknown
// when none shows.
TNotSentWhy ProbeWhy(const TDeliveryPlan& plan, const TDeliveryRow& row) {
    TFileStamp source = StampOf(row.Source);
    if (!source.Exists)
        return nwSourceGone;
    TFileStamp destination = StampOf(row.Destination);
    // Only an item that was there before the send and is still there counts as kept; one this send
    // made is handled in CheckArrival.
    if (row.DestinationExisted && destination.Exists)
        return nwExists;
    if (!source.Folder) {
        // A move also needs delete access, so a source that can be read but not removed shows as
        // in use or denied.
        DWORD access = GENERIC_READ | (plan.Operation == FO_MOVE ? DELETE : 0);
        TFileHandle file(::CreateFileW(FileCallPath(row.Source).c_str(), access,
                                       FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       0, nullptr));
        if (!file) {
            DWORD error = ::GetLastError();
            if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
                return nwInUse;
            if (error == ERROR_ACCESS_DENIED)
                return nwAccessDenied;
        }
    }
    std::wstring folder = FolderPart(row.Destination);
    ULARGE_INTEGER available{};
    // Only a file source has a size to compare; a folder source skips the room test.
    if (!source.Folder &&
        ::GetDiskFreeSpaceExW(FileCallPath(folder).c_str(), &available, nullptr, nullptr) &&
        available.QuadPart < source.Size)
        return nwDiskFull;
    // A new temporary file, deleted when the handle closes at return, shows whether the
    // destination folder can be written.
    TFileHandle probe(::CreateFileW(
        FileCallPath(CombinePath(folder, Format(L"~vesmo%08lx.tmp", ::GetTickCount()))).c_str(),
        GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (!probe && ::GetLastError() == ERROR_ACCESS_DENIED)
        return nwAccessDenied;
    return nwUnknown;
}

void Record(TDeliveryRow& row) {
    // The destination is made canonical here, before the call, so later stamps and comparisons use
    // one spelling.
    row.Destination = CanonicalPath(row.Destination);
    row.Before = StampOf(row.Source);
    // Without an identity, Holds falls back to size and time for a move.
    row.HasSourceId = row.Before.Exists && FileIdOf(row.Source, false, row.SourceId);
    if (row.Before.Folder)
        row.TopEntries = TopEntriesOf(row.Source);
    row.DestinationBefore = StampOf(row.Destination);
    row.DestinationExisted = row.DestinationBefore.Exists;
    // Strays are where the shell may put the content instead. Example: source C:\a\x.txt to
    // D:\t\y.txt gives stray D:\t\x.txt, plus D:\t\y.txt\x.txt when D:\t\y.txt was already a
    // folder.
    std::wstring own = FileNamePart(CanonicalPath(row.Source));
    std::vector<std::wstring> strays;
    if (row.DestinationBefore.Folder)
        strays.push_back(row.Destination + L"\\" + own);             // nested into the folder there
    strays.push_back(CombinePath(FolderPart(row.Destination), own)); // its own name kept
    // A stray equal to the destination or the source says nothing new, so it is left out. Each
    // kept stray notes whether it existed, so an older item there is not taken for an arrival.
    for (const std::wstring& stray : strays)
        if (!SamePath(stray, row.Destination) && !SamePath(stray, row.Source))
            row.Strays.emplace_back(stray, StampOf(stray).Exists);
}

bool CancelLike(int result) {
    const int KDeOpCancelled = 0x75; // the shell's own code for a cancel on older systems
    // ERROR_CANCELLED, or the older code above; either alone does not prove the user cancelled.
    return result == ERROR_CANCELLED || result == KDeOpCancelled;
}

// A reason the files show for a row not sent: then a stop that looks like a cancel was none.
bool FailedForAReason(const TDeliveryRow& row) {
    // nwExists, nwUnknown and nwCase are not counted: with them a cancel-like result stays a
    // cancel.
    return row.Outcome == roNotSent &&
           (row.Why == nwSourceGone || row.Why == nwDiskFull || row.Why == nwAccessDenied ||
            row.Why == nwInUse || row.Why == nwNoFolder);
}

} // namespace

std::wstring TFolderListings::Find(const std::wstring& folder, const std::wstring& part) {
    // Reading a whole folder costs as much as some hundred look-ups; it pays for many rows.
    const int KReadAfter = 16;
    // Keyed by folded folder path. The count grows only until the folder is read.
    TListing& listing = FFolders[FoldedCase(folder)];
    // The first 16 asks go to LookUp; the 17th reads the folder whole. A listing that cannot be
    // opened still counts as read, with no names.
    if (!listing.Read && ++listing.Asked > KReadAfter) {
        listing.Read = true;
        WIN32_FIND_DATAW data{};
        HANDLE find =
            ::FindFirstFileExW(FileCallPath(folder + L"\\*").c_str(), FindExInfoStandard, &data,
                               FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                // Both long and short names lead to the long name; emplace keeps the first name on
                // a clash.
                listing.Names.emplace(FoldedCase(data.cFileName), data.cFileName);
                if (data.cAlternateFileName[0]) {
                    listing.ShortNames = true;
                    listing.Names.emplace(FoldedCase(data.cAlternateFileName), data.cFileName);
                }
            } while (::FindNextFileW(find, &data));
            ::FindClose(find);
        }
    }
    // Below the threshold each part is asked directly.
    if (!listing.Read)
        return LookUp(folder, part);
    // Found by folded name, so the result carries the stored case.
    auto at = listing.Names.find(FoldedCase(part));
    if (at != listing.Names.end())
        return at->second;
    // A short alias the listing did not give.
    if (!listing.ShortNames && part.find(L'~') != std::wstring::npos)
        return LookUp(folder, part);
    return L"";
}

TDeliveryPlan PlanDelivery(UINT operation, const std::wstring& target,
                           const std::vector<std::wstring>& sources,
                           const std::vector<std::wstring>& names) {
    TDeliveryPlan plan;
    plan.Operation = operation;
    plan.Target = target;
    // Rows stop at the shorter list; the destination is canonicalised later, by Record.
    for (size_t i = 0; i < names.size() && i < sources.size(); ++i)
        plan.Rows.push_back(
            {.Source = sources[i], .Name = names[i], .Destination = CombinePath(target, names[i])});
    return plan;
}

std::wstring ResolvedKey(const std::wstring& destination, TResolveCache& cache) {
    // Walks up from the destination to the nearest existing folder, collecting the missing parts
    // below it.
    std::wstring path = CanonicalPath(destination);
    std::vector<std::wstring> below; // innermost first
    std::wstring key;
    for (std::wstring at = path;;) {
        std::wstring parent = FolderPart(at);
        // FolderPart no longer shortens the path, so a root is reached with no existing folder on
        // the way; the path is spelled out as the key instead.
        if (parent.empty() || parent.size() >= at.size()) {
            key = L"<" + FoldedCase(at) + L">";
            break;
        }
        below.push_back(FileNamePart(at));
        const std::wstring& folderKey = FolderKeyOf(parent, cache);
        if (!folderKey.empty()) {
            // An entry there is taken by the name the folder lists it under.
            if (std::wstring listed = cache.Listings.Find(parent, below.back()); !listed.empty())
                below.back() = listed;
            key = folderKey;
            break;
        }
        // Example: for C:\T\new\a.txt where only C:\T exists, `below` holds "a.txt" then "new",
        // and the key becomes C:\T's key + "\NEW\A.TXT" in folded case.
        at = std::move(parent);
    }
    for (auto it = below.rbegin(); it != below.rend(); ++it)
        key += L"\\" + FoldedCase(*it);
    return key;
}

bool MayBeShortAliasOf(const std::wstring& part, const std::wstring& longName) {
    std::wstring base, extension, longBase, longExtension;
    // Both sides are compared in folded case, split at the last dot.
    SplitExtension(FoldedCase(part), base, extension);
    SplitExtension(FoldedCase(longName), longBase, longExtension);
    size_t tilde = base.find(L'~');
    // An alias has a tilde after at least one character, a base of at most 8 and an extension of
    // at most 3; a name equal to the long name is no alias.
    if (tilde == std::wstring::npos || tilde == 0 || base.size() > 8 || extension.size() > 3 ||
        FoldedCase(part) == FoldedCase(longName))
        return false;
    // Blanks do not count in the extension: "t xt" compares as "TXT".
    std::erase(longExtension, L' ');
    if (extension != longExtension.substr(0, 3))
        return false;
    // The letters before the tilde must start the long base, either with blanks and dots dropped
    // or with them turned into underscores.
    std::wstring prefix = base.substr(0, tilde), dropped, replaced;
    for (wchar_t c : longBase) {
        bool blank = c == L' ' || c == L'.';
        if (!blank)
            dropped += c;
        replaced += blank ? L'_' : c;
    }
    // Example: "ARATHE~1.TXT" against "a rather long file name.txt": the dropped form
    // "ARATHERLONGFILENAME" starts with "ARATHE", so true.
    return dropped.starts_with(prefix) || replaced.starts_with(prefix);
}

bool ShellCannotName(const std::wstring& path) {
    // A path that is not full is not checked here and gives false.
    if (!IsFullFileSystemPath(path))
        return false;
    std::wstring body = DisplayPath(path);
    size_t start = body.size() >= 2 && body[1] == L':' ? 2 : 2 + body.find_first_of(L"\\/", 2);
    // Each part between slashes or backslashes is tried; one the plain form would alter is enough.
    while (start < body.size()) {
        size_t end = body.find_first_of(L"\\/", start);
        if (end == std::wstring::npos)
            end = body.size();
        if (PlainFormAltersPart(body.substr(start, end - start)))
            return true;
        start = end + 1;
    }
    return false;
}

void CheckPlan(TDeliveryPlan& plan, bool targetIsFolder) {
    // Each check below goes through `fault`, which keeps a row's first fault, so the order of the
    // checks sets which fault a row shows.
    size_t count = plan.Rows.size();
    std::vector<std::wstring> sources, names, destinations;
    for (const TDeliveryRow& row : plan.Rows) {
        sources.push_back(row.Source);
        names.push_back(row.Name);
        destinations.push_back(row.Destination);
    }
    std::vector<TNameFault> faults = CheckNames(names, destinations, targetIsFolder);
    auto fault = [&](size_t row, TNameFault value) {
        if (faults[row] == nfNone)
            faults[row] = value;
    };
    // The shell-name check runs only on rows whose names passed.
    for (size_t row = 0; row < count; ++row)
        if (faults[row] == nfNone &&
            (ShellCannotName(sources[row]) || ShellCannotName(destinations[row])))
            faults[row] = nfShellName;

    // What each destination resolves to; equal keys are one file however they are spelled.
    TResolveCache cache;
    std::vector<std::wstring> keys(count);
    std::map<std::wstring, std::vector<size_t>> byKey, byFolder;
    // Rows with a fault so far get no key; their empty key makes the checks below skip them.
    for (size_t row = 0; row < count; ++row) {
        if (faults[row] != nfNone)
            continue;
        keys[row] = ResolvedKey(destinations[row], cache);
        byKey[keys[row]].push_back(row);
        byFolder[HeadOf(keys[row])].push_back(row);
    }
    // Every row sharing a key is faulted, not just the later ones, since none of them can be told
    // apart.
    for (const auto& [key, rows] : byKey)
        if (rows.size() > 1)
            for (size_t row : rows)
                fault(row, nfDuplicate);
    // A name that may become another row's short alias in the same folder is that name.
    for (const auto& [folder, rows] : byFolder)
        for (size_t a : rows)
            if (LastPart(keys[a]).find(L'~') != std::wstring::npos)
                for (size_t b : rows)
                    if (a != b && MayBeShortAliasOf(LastPart(keys[a]), LastPart(keys[b]))) {
                        fault(a, nfDuplicate);
                        fault(b, nfDuplicate);
                    }
    // A destination that another row's destination lies below: the folder made for that row
    // would take this one's file, or this one's file would stand where that folder must be.
    for (size_t row = 0; row < count; ++row) {
        if (keys[row].empty())
            continue;
        std::wstring head = keys[row];
        // Walks every ancestor key, stopping at "". Each ancestor that is also a row's key faults
        // both rows.
        while (!(head = HeadOf(head)).empty()) {
            auto at = byKey.find(head);
            if (at == byKey.end())
                continue;
            fault(row, nfNested);
            for (size_t other : at->second)
                fault(other, nfNested);
        }
    }
    // A destination inside a folder that a row sends: that folder moves or is copied away.
    std::map<std::wstring, size_t> sourceFolders;
    // Folder sources are keyed by IdText, the same text FolderKeyOf gives an openable folder, so
    // keys compare directly.
    for (size_t row = 0; row < count; ++row) {
        TFileId id;
        if (StampOf(sources[row]).Folder && FileIdOf(sources[row], true, id))
            sourceFolders.emplace(IdText(id), row);
    }
    if (!sourceFolders.empty())
        for (size_t row = 0; row < count; ++row) {
            if (keys[row].empty())
                continue;
            // Walks up the destination's folders; the first existing one that is a source folder
            // faults the row.
            for (std::wstring at = CanonicalPath(destinations[row]);;) {
                std::wstring parent = FolderPart(at);
                if (parent.empty() || parent.size() >= at.size())
                    break;
                const std::wstring& folderKey = FolderKeyOf(parent, cache);
                if (!folderKey.empty() && sourceFolders.count(folderKey)) {
                    fault(row, nfBelowSource);
                    break;
                }
                at = std::move(parent);
            }
        }
    // A move onto its own place changes nothing; onto another row's source it would lose it.
    std::vector<bool> over = RowsOverSources(sources, destinations, plan.Operation == FO_MOVE);
    std::vector<bool> clash = KindClashes(sources, destinations);
    // Every row's fault list is written back, nfNone included, so a plan checked again starts
    // fresh.
    for (size_t row = 0; row < count; ++row) {
        if (over[row])
            fault(row, nfOverSource);
        if (clash[row])
            fault(row, nfKindClash);
        plan.Rows[row].Fault = faults[row];
    }
}

bool PlanRefused(const TDeliveryPlan& plan) {
    // A single faulted row refuses the whole plan.
    return std::any_of(plan.Rows.begin(), plan.Rows.end(),
                       [](const TDeliveryRow& row) { return row.Fault != nfNone; });
}

void CheckArrival(const TDeliveryPlan& plan, TDeliveryRow& row) {
    // A listing of its own, for one row checked on its own.
    TFolderListings listings;
    CheckArrival(plan, row, listings);
}

void CheckArrival(const TDeliveryPlan& plan, TDeliveryRow& row, TFolderListings& listings) {
    bool move = plan.Operation == FO_MOVE;
    TFileStamp sourceAfter = StampOf(row.Source);
    bool sameFile = false; // a case-only rename: source and destination are one file
    // For a move that left the source in place, a destination with the source's identity is the
    // same file renamed only in case.
    if (move && sourceAfter.Exists && row.HasSourceId) {
        TFileId id;
        sameFile = FileIdOf(row.Destination, false, id) && id == row.SourceId;
    }
    if (Holds(plan, row, row.Destination)) {
        // A move counts as sent only once its source is gone, unless the source and destination
        // are one file.
        if (!move || !sourceAfter.Exists || sameFile) {
            row.Outcome = roSent;
            // The content arrived, but a name left in another case still fails the row.
            if (!SetCaseAsTyped(row.Destination, listings)) {
                row.Outcome = roNotSent;
                row.Why = nwCase;
            }
            return;
        }
    }
    for (const auto& [stray, existed] : row.Strays)
        if (!existed && Holds(plan, row, stray)) {
            row.Outcome = roElsewhere;
            row.FoundAt = stray;
            return;
        }
    // The source still as recorded: same kind and, for a file, same size and time.
    bool sourceKept = sourceAfter.Exists && sourceAfter.Folder == row.Before.Folder &&
                      (sourceAfter.Folder || (sourceAfter.Size == row.Before.Size &&
                                              sourceAfter.LastWrite == row.Before.LastWrite));
    if (!sourceKept) {
        row.Outcome = roLost;
        return;
    }
    // A file this send began at the destination and did not finish: it goes again.
    TFileStamp destination = StampOf(row.Destination);
    // Only a file this send created is deleted: one that existed before is kept, and a folder is
    // left alone. A failed delete leaves the part behind as roIncomplete.
    if (destination.Exists && !row.DestinationExisted && !destination.Folder &&
        !::DeleteFileW(FileCallPath(row.Destination).c_str())) {
        row.Outcome = roIncomplete;
        row.FoundAt = row.Destination;
        return;
    }
    row.Outcome = roNotSent;
    // Not sent and cleaned up; the probe gives the likely cause.
    row.Why = ProbeWhy(plan, row);
}

void Deliver(TDeliveryPlan& plan, const TShellCall& call) {
    std::vector<size_t> pending;
    std::unordered_set<std::wstring> ready; // folders that are there for the destinations
    // Each row is recorded before any call, so later checks compare against the state before the
    // send.
    for (size_t i = 0; i < plan.Rows.size(); ++i) {
        TDeliveryRow& row = plan.Rows[i];
        Record(row);
        std::wstring folder = FolderPart(row.Destination);
        if (!row.Before.Exists) {
            row.Outcome = roNotSent;
            row.Why = nwSourceGone;
        } else if (!ready.count(FoldedCase(folder)) && !MakeFolders(folder, plan.MadeFolders)) {
            row.Outcome = roNotSent;
            row.Why = nwNoFolder;
        } else {
            ready.insert(FoldedCase(folder));
            pending.push_back(i);
        }
    }
    // The shell may stop at a first failing row without trying the rest: those go again, a
    // bounded number of times.
    const int KRounds = 10;
    // Each round calls the shell with the pending rows and checks them all against one fresh
    // listing.
    for (int round = 0; !pending.empty(); ++round) {
        // After 10 rounds, rows still pending are marked not tried.
        if (round == KRounds) {
            for (size_t i : pending)
                plan.Rows[i].Outcome = roNotTried;
            break;
        }
        std::vector<std::wstring> from, to;
        for (size_t i : pending) {
            from.push_back(plan.Rows[i].Source);
            to.push_back(plan.Rows[i].Destination);
            plan.Rows[i].Tried = true;
        }
        bool aborted = false;
        int result = call(plan.Operation, DoubleNullList(from), DoubleNullList(to), aborted);
        // A new listing each round, since the call has just changed the folders.
        TFolderListings listings; // what the folders list after this call
        for (size_t i : pending)
            CheckArrival(plan, plan.Rows[i], listings);
        // The first pending row, in call order, that did not arrive.
        auto first = std::find_if(pending.begin(), pending.end(),
                                  [&](size_t i) { return plan.Rows[i].Outcome != roSent; });
        // The user's cancel, or a stop reported as one where a row shows no failure of its own.
        if (aborted || (CancelLike(result) &&
                        (first == pending.end() || !FailedForAReason(plan.Rows[*first])))) {
            plan.Cancelled = true;
            for (size_t i : pending)
                if (plan.Rows[i].Outcome == roNotSent)
                    plan.Rows[i].Outcome = roNotTried;
            break;
        }
        // Every pending row arrived.
        if (first == pending.end())
            break;
        std::vector<size_t> after(first + 1, pending.end());
        // Something happened after the first failure: the shell went on, and tried them all.
        bool wentOn = std::any_of(after.begin(), after.end(), [&](size_t i) {
            return plan.Rows[i].Outcome != roNotSent || plan.Rows[i].Why == nwCase;
        });
        pending.clear();
        if (!wentOn)
            for (size_t i : after) {
                plan.Rows[i].Outcome = roPending;
                plan.Rows[i].Why = nwUnknown;
                pending.push_back(i);
            }
    }
    // Folders made for destinations that stayed empty are removed, after the last round.
    RemoveEmptyFolders(plan.MadeFolders);
}

size_t RowsSent(const TDeliveryPlan& plan) {
    // Counts rows whose outcome is roSent.
    return static_cast<size_t>(std::count_if(
        plan.Rows.begin(), plan.Rows.end(), [](const auto& row) { return row.Outcome == roSent; }));
}

std::vector<size_t> RowsToKeep(const TDeliveryPlan& plan) {
    std::vector<size_t> kept;
    for (size_t i = 0; i < plan.Rows.size(); ++i) {
        TRowOutcome outcome = plan.Rows[i].Outcome;
        // A row found elsewhere is kept only while its source still exists, as for a copy.
        if (outcome == roNotSent || outcome == roNotTried || outcome == roIncomplete ||
            (outcome == roElsewhere && StampOf(plan.Rows[i].Source).Exists))
            kept.push_back(i);
    }
    return kept;
}

TDeliveryReport ReportOf(const TDeliveryPlan& plan) {
    std::vector<std::wstring> notSent, notTried, elsewhere, lost, incomplete;
    for (const TDeliveryRow& row : plan.Rows) {
        std::wstring name = FileNamePart(DisplayPath(row.Source));
        switch (row.Outcome) {
        case roNotSent:
            // Resource ids from IDS_NOT_SENT_WHY are read in TNotSentWhy order, one id per reason.
            notSent.push_back(name + L" (" + PlanStr(IDS_NOT_SENT_WHY + row.Why) + L")");
            break;
        case roNotTried:
            notTried.push_back(name);
            break;
        case roElsewhere:
            elsewhere.push_back(name + L" → " + DisplayPath(row.FoundAt));
            break;
        case roLost:
            lost.push_back(name);
            break;
        case roIncomplete:
            incomplete.push_back(DisplayPath(row.FoundAt));
            break;
        default:
            break;
        }
    }
    TDeliveryReport report;
    // Only sent or pending rows: no report text.
    if (notSent.empty() && notTried.empty() && elsewhere.empty() && lost.empty() &&
        incomplete.empty())
        return report;
    auto list = [](const std::vector<std::wstring>& rows) {
        return ListForMessage(rows, KListedRows, PlanStr(IDS_MORE_ROWS));
    };
    int total = static_cast<int>(plan.Rows.size()), sent = static_cast<int>(RowsSent(plan));
    // Only not-tried rows after the user's cancel: an information, not an error.
    report.Notice = plan.Cancelled && notSent.empty() && elsewhere.empty() && lost.empty() &&
                    incomplete.empty();
    if (report.Notice) {
        report.Text =
            Format(PlanStr(IDS_SEND_CANCELLED).c_str(), total, sent, list(notTried).c_str());
        return report;
    }
    report.Text = Format(PlanStr(IDS_SEND_PARTIAL).c_str(), total, sent);
    // Each non-empty group gets its section. After text ending in an ideographic full stop no line
    // break is added.
    auto section = [&](UINT header, const std::vector<std::wstring>& rows) {
        if (!rows.empty())
            report.Text += (report.Text.back() == L'。' ? L"" : L"\n") +
                           Format(PlanStr(header).c_str(), list(rows).c_str());
    };
    section(IDS_SEND_NOT_SENT, notSent);
    // After a cancel, rows not tried are shown as kept.
    section(plan.Cancelled ? IDS_SEND_KEPT : IDS_SEND_NOT_TRIED, notTried);
    section(IDS_SEND_ELSEWHERE, elsewhere);
    section(IDS_SEND_LOST, lost);
    section(IDS_SEND_INCOMPLETE, incomplete);
    return report;
}
