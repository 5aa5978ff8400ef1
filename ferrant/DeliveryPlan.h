// A send by copy or move as a plan of rows, without a window: each row's source and the
// destination its name gives, the checks that refuse a row before anything is touched, what each
// source was before the call (size, last-write time, file identity), the call itself (handed in),
// and what became of each row after it. The form shows the plan's faults and report; an undo
// journal can record each row as it stands here.
#pragma once

#include "NameChecks.h"

#include <windows.h>
#include <shellapi.h>

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

// What became of a row.
enum TRowOutcome {
    roPending,    // not looked at yet
    roSent,       // its own content is at its destination under the name typed
    roNotSent,    // still at its source, nothing of it at its destination (see Why)
    roNotTried,   // the call stopped before it, or the user cancelled: still at its source
    roElsewhere,  // its content is somewhere else than its destination (see FoundAt)
    roLost,       // its source is gone and its content was not found
    roIncomplete, // a part of it was left at the destination and could not be removed
};

// Why a row was not sent, as far as the files tell.
enum TNotSentWhy {
    nwUnknown,
    nwSourceGone,   // the source was not there when the send began
    nwExists,       // the destination holds another item, which was kept
    nwDiskFull,     // the destination's volume has less room than the source needs
    nwAccessDenied, // the source cannot be read or the destination's folder not written
    nwInUse,        // another program holds the source
    nwNoFolder,     // a folder the destination needs could not be made
    nwCase,         // it arrived, but the name's letter case could not be set as typed
};

struct TDeliveryRow {
    std::wstring Source;      // as listed
    std::wstring Name;        // as typed in the grid
    std::wstring Destination; // the target and the name combined, canonical
    TNameFault Fault = nfNone;
    // Recorded before the call.
    TFileStamp Before; // the source's
    TFileId SourceId;  // the source's identity, when HasSourceId
    bool HasSourceId = false;
    std::vector<std::wstring> TopEntries; // a folder source's entries at its top
    bool DestinationExisted = false;
    TFileStamp DestinationBefore;
    // Places the content may have gone instead (a folder nested in an existing one, a name
    // dropped), with whether each existed before.
    std::vector<std::pair<std::wstring, bool>> Strays;
    // After.
    TRowOutcome Outcome = roPending;
    TNotSentWhy Why = nwUnknown;
    std::wstring FoundAt; // roElsewhere: where; roIncomplete: the part left behind
    bool Tried = false;   // given to the call at least once
};

struct TDeliveryPlan {
    UINT Operation = FO_COPY; // or FO_MOVE
    std::wstring Target;
    std::vector<TDeliveryRow> Rows;
    std::vector<std::wstring> MadeFolders;
    bool Cancelled = false; // the user cancelled the call's question or progress
};

// The rows: `sources[i]` under `names[i]` into `target`. Throws the combination's error.
TDeliveryPlan PlanDelivery(UINT operation, const std::wstring& target,
                           const std::vector<std::wstring>& sources,
                           const std::vector<std::wstring>& names);

// The destination as the file system will resolve it: the identity of the nearest existing folder
// on its way (so another spelling of that folder, a link to it, a substituted drive or a share of
// it gives the same), then the parts below it upper-cased, a part that exists there taken by its
// long name (not its short alias). `cache` keeps what was asked per folder.
// The names folders list, asked entry by entry while a folder is asked little, read whole once it
// is asked often (many rows into one folder).
class TFolderListings {
  public:
    // The name the folder lists for `part` (its long name where `part` is its short alias);
    // empty when there is no such entry.
    std::wstring Find(const std::wstring& folder, const std::wstring& part);
    void Clear() { FFolders.clear(); }

  private:
    struct TListing {
        int Asked = 0;
        bool Read = false;
        bool ShortNames = false; // the system gave short names in the listing
        std::unordered_map<std::wstring, std::wstring> Names; // upper-cased long and short names
    };
    std::unordered_map<std::wstring, TListing> FFolders;
};

struct TResolveCache {
    std::unordered_map<std::wstring, std::wstring> FolderKeys; // by upper-cased path; "" none
    TFolderListings Listings;
};
std::wstring ResolvedKey(const std::wstring& destination, TResolveCache& cache);

// A name part that may be the short (8.3) alias of `longName` once that is made: "A_RA~04M.TXT"
// or "ARATHE~1.TXT" for "a rather long file name.txt".
bool MayBeShortAliasOf(const std::wstring& part, const std::wstring& longName);

// A full path with a part that the shell's operation would read as another file (a trailing dot
// or blank, a device name): it takes no "\\?\" form.
bool ShellCannotName(const std::wstring& path);

// Every check, each row's first fault: the names on their own, then destinations that are the
// same file, a destination that is a folder another row's name makes or lies inside another
// row's destination, one below another row's source, one that is a listed source, a kind clash,
// and a source or destination the shell cannot name. Reads the file system, changes nothing.
void CheckPlan(TDeliveryPlan& plan, bool targetIsFolder);
bool PlanRefused(const TDeliveryPlan& plan);

// The shell's operation on pairs of paths (double-NUL lists); gives its result and whether the
// user cancelled (aborted). A result that reads as a cancel without the user's counts as one only
// when the first row not sent shows no failure of its own.
using TShellCall = std::function<int(UINT operation, const std::wstring& from,
                                     const std::wstring& to, bool& aborted)>;

// Records each source, makes the folders the destinations need, calls `call` with the rows whose
// source is there, sends again the rows after a first failure that the call never reached, and
// looks at what arrived: each row gets its outcome. Removes a destination file this send made that
// did not arrive whole, and folders made for it that stayed empty; sets a letter case the call
// left.
void Deliver(TDeliveryPlan& plan, const TShellCall& call);

// The outcome of a row read again from the files (for a plan whose sources were recorded).
void CheckArrival(const TDeliveryPlan& plan, TDeliveryRow& row);
void CheckArrival(const TDeliveryPlan& plan, TDeliveryRow& row, TFolderListings& listings);

size_t RowsSent(const TDeliveryPlan& plan);
// Rows still at their source that did not arrive: for the window to keep.
std::vector<size_t> RowsToKeep(const TDeliveryPlan& plan);

// What the user is told after a send: nothing when every row was sent; an information when the
// user cancelled and nothing went wrong otherwise; else an error naming each row not sent (with
// why), not tried, found elsewhere, lost or left incomplete.
struct TDeliveryReport {
    std::wstring Text;
    bool Notice = false;
};
TDeliveryReport ReportOf(const TDeliveryPlan& plan);
