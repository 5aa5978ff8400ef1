// The main window's copy and move: the names checked before the shell's operation, what arrived
// looked at after it, and the rows that did not arrive kept for another try.
#include "Delivery.h"
#include "Errors.h"
#include "MainForm.h"
#include "NameChecks.h"
#include "resource.h"

#include <shellapi.h>

namespace {

std::wstring SendStr(UINT id) {
    return LoadStr(::GetModuleHandleW(nullptr), id);
}

std::wstring RowList(const std::vector<std::wstring>& rows) {
    return ListForMessage(rows, KListedRows, SendStr(IDS_MORE_ROWS));
}

} // namespace

std::vector<std::wstring> TMainForm::GridNames() const {
    std::vector<std::wstring> names;
    for (int row = 0; row < NameGrid->RowCount() && row < FSources.Count(); ++row)
        names.push_back(NameGrid->Cells(1, row));
    return names;
}

void TMainForm::KeepRows(const std::vector<size_t>& rows, const std::vector<std::wstring>& names) {
    FSources.Keep(rows);
    ShowSources();
    TStringList kept;
    for (size_t row : rows)
        kept.Add(names.at(row));
    NameGrid->SetCols(1, kept);
}

void TMainForm::RefuseFaults(const std::vector<TNameFault>& faults, UINT header) const {
    std::vector<std::wstring> rows;
    for (size_t row = 0; row < faults.size(); ++row)
        if (faults[row] != nfNone)
            rows.push_back(FileNamePart(FSources[static_cast<int>(row)]) + L" (" +
                           SendStr(IDS_NAME_FAULTS + faults[row]) + L")");
    if (!rows.empty())
        throw EVesmoError(Format(SendStr(header).c_str(), RowList(rows).c_str()));
}

void TMainForm::Send(UINT operation) {
    std::wstring target = FolderView->Path();
    std::vector<std::wstring> names = GridNames();
    std::vector<std::wstring> sources(FSources.Items().begin(),
                                      FSources.Items().begin() + names.size());
    std::vector<std::wstring> destinations;
    for (const std::wstring& name : names)
        destinations.push_back(CombinePath(target, name));

    // Every name is checked before anything is touched; one fault refuses the whole send.
    std::vector<TNameFault> faults = CheckNames(names, destinations, IsFileSystemFolder(target));
    // A move onto its own place changes nothing; onto another row's source it would lose it.
    std::vector<bool> over = RowsOverSources(sources, destinations, operation == FO_MOVE);
    std::vector<bool> clash = KindClashes(sources, destinations);
    for (size_t row = 0; row < faults.size(); ++row)
        if (faults[row] == nfNone)
            faults[row] = over[row] ? nfOverSource : clash[row] ? nfKindClash : nfNone;
    RefuseFaults(faults, IDS_SEND_REFUSED);

    // The shell is given the paths as the checks saw them, and folders it would need exist.
    std::vector<std::wstring> made, from, to;
    std::vector<bool> tried(names.size(), false);
    std::vector<TFileStamp> before(names.size());
    for (size_t row = 0; row < names.size(); ++row) {
        destinations[row] = CanonicalPath(destinations[row]);
        before[row] = StampOf(sources[row]);
        if (!before[row].Exists || !MakeFolders(FolderPart(destinations[row]), made))
            continue;
        tried[row] = true;
        from.push_back(sources[row]);
        to.push_back(destinations[row]);
    }
    if (!from.empty()) {
        std::wstring fromList = DoubleNullList(from), toList = DoubleNullList(to);
        SHFILEOPSTRUCTW shell{};
        shell.hwnd = Handle();
        shell.wFunc = operation;
        shell.pFrom = fromList.c_str();
        shell.pTo = toList.c_str();
        shell.fFlags = FOF_MULTIDESTFILES | FOF_NOCONFIRMMKDIR;
        // Its answer is not trusted either way: the files are looked at.
        ::SHFileOperationW(&shell);
    }

    std::vector<size_t> left;
    std::vector<std::wstring> leftNames;
    for (size_t row = 0; row < names.size(); ++row)
        if (!tried[row] || !RowArrived(operation, sources[row], destinations[row], before[row])) {
            left.push_back(row);
            leftNames.push_back(FileNamePart(sources[row]));
        }
    RemoveEmptyFolders(made);
    size_t arrived = names.size() - left.size();
    if (arrived > 0)
        SetLastTarget(target);
    if (left.empty()) {
        Close();
        return;
    }
    KeepRows(left, names);
    throw EVesmoError(Format(SendStr(IDS_SEND_PARTIAL).c_str(), static_cast<int>(names.size()),
                             static_cast<int>(arrived), RowList(leftNames).c_str()));
}
