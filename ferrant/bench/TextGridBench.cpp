// Figures for the name grid with 100,000 rows: filling, repainting, moving the current cell and
// editing one cell. Run it by hand on a display: build/wine-run build/bench/textgrid_bench.exe
#include "BenchClock.h"
#include "Errors.h"
#include "TextGrid.h"
#include "Window.h"

#include <commctrl.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// Gives the grid a visible popup parent at 20,20, 371 by 160 pixels, so painting and focus go
// through a window on screen.
class THost : public TWindow {
  public:
    THost() {
        TCreateParams params;
        params.ClassName = L"VesmoGridBenchHost";
        params.Style = WS_POPUP | WS_VISIBLE;
        params.Left = params.Top = 20;
        params.Width = 371;
        params.Height = 160;
        CreateHandle(params);
    }
};

// Elapsed milliseconds around one call; messages that the work posts and that stay queued are not
// counted.
double Measure(const std::function<void()>& work) {
    double start = MillisecondsNow();
    work();
    return MillisecondsNow() - start;
}

// Dispatches every queued message without waiting, so paints and focus changes left by an earlier
// step fall outside the next measurement.
void Pump() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

// Sends WM_KEYDOWN to the target and WM_KEYUP to whichever window has focus afterwards, since the
// key may move focus. Ctrl is made to read as held by setting the high bit in this thread's
// keyboard state. The lParam of 1 is a repeat count of one; 0xC0000001 also sets the
// previous-state and transition bits of a release.
void Key(HWND target, UINT key, bool ctrl) {
    BYTE state[256];
    ::GetKeyboardState(state);
    BYTE saved = state[VK_CONTROL];
    if (ctrl)
        state[VK_CONTROL] |= 0x80;
    ::SetKeyboardState(state);
    ::SendMessageW(target, WM_KEYDOWN, key, 1);
    ::SendMessageW(::GetFocus(), WM_KEYUP, key, 0xC0000001);
    // Restores Ctrl's earlier state, so a later call without ctrl does not see it still held.
    state[VK_CONTROL] = saved;
    ::SetKeyboardState(state);
}

} // namespace

int main() {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);
    const int rows = 100000;
    THost host;
    TTextGrid grid;
    // The view is 120 pixels high, so with 20-pixel rows about 6 rows show at once.
    grid.Create(host.Handle(), RECT{0, 0, 371, 120});
    // Ferrant's settings.
    grid.SetColCount(2);
    grid.SetFixedRows(0);
    grid.SetDefaultColWidth(20);
    grid.SetDefaultRowHeight(20);
    grid.SetDrawingStyle(gdsGradient);
    grid.SetGradientColors(::GetSysColor(COLOR_WINDOW), ::GetSysColor(COLOR_WINDOW));
    grid.SetOptions(goEditing | goAlwaysShowEditor);
    grid.SetOptionsEx(0);
    // Column 0 keeps its default 20 pixels, so the two columns take 360 of the 371-pixel width.
    grid.SetColWidths(1, 340);
    grid.SetFocus();
    // Settles creation and focus messages before anything is timed.
    Pump();

    // The names are formatted before the timing starts, so the fill figure covers only the grid's
    // own work.
    std::vector<std::wstring> names;
    names.reserve(rows);
    for (int i = 0; i < rows; ++i)
        names.push_back(Format(L"ファイル名_%06d.txt", i));
    double fill = Measure([&] {
        grid.SetRowCount(rows);
        for (int i = 0; i < rows; ++i)
            grid.SetCells(1, i, names[i]);
    });
    // Lets the paint that the fill queued happen here, outside the repaint figure.
    Pump();
    std::printf("fill %d rows:                 %8.1f ms\n", rows, fill);

    const int repaints = 50;
    // Each round invalidates the whole view and forces a synchronous WM_PAINT; the printed figure
    // is the total divided by 50.
    double paint = Measure([&] {
        for (int i = 0; i < repaints; ++i) {
            grid.Invalidate();
            ::UpdateWindow(grid.Handle());
        }
    });
    std::printf("full repaint of the view:       %8.2f ms (mean of %d)\n", paint / repaints,
                repaints);

    // With goAlwaysShowEditor, focus may sit in the in-place editor, so keys go to the focused
    // window; the grid itself is used only when nothing has focus.
    HWND input = ::GetFocus() ? ::GetFocus() : grid.Handle();
    double ctrlEnd = Measure([&] {
        Key(input, VK_END, true);
        ::UpdateWindow(grid.Handle());
    });
    // grid.Row() shows where Ctrl+End landed, 99999 for 100,000 rows.
    std::printf("Ctrl+End to row %d:          %8.2f ms (row %d)\n", rows - 1, ctrlEnd, grid.Row());

    Key(::GetFocus(), VK_HOME, true);
    Pump();
    const int steps = 1000;
    // 1000 Down steps, each painted at once; the per-row figure is the total divided by 1000.
    double down = Measure([&] {
        for (int i = 0; i < steps; ++i) {
            Key(::GetFocus(), VK_DOWN, false);
            ::UpdateWindow(grid.Handle());
        }
    });
    std::printf("Down, repainted after each:     %8.3f ms per row (%d rows)\n", down / steps,
                steps);
    // RDW_FRAME with RDW_UPDATENOW repaints the non-client area at once; RDW_NOCHILDREN leaves the
    // editor out of it.
    double frame = Measure([&] {
        for (int i = 0; i < 50; ++i)
            ::RedrawWindow(grid.Handle(), nullptr, nullptr,
                           RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW | RDW_NOCHILDREN);
    });
    std::printf("  of which the scroll bars:     %8.3f ms per repaint of the frame\n", frame / 50);

    Key(::GetFocus(), VK_HOME, true);
    Pump();
    // The same steps without UpdateWindow: nothing dispatches WM_PAINT inside the measurement, so
    // this leaves out the painting.
    double walk = Measure([&] {
        for (int i = 0; i < steps; ++i)
            Key(::GetFocus(), VK_DOWN, false);
    });
    std::printf("Down without repainting:        %8.3f ms per row (%d rows)\n", walk / steps,
                steps);

    const int edits = 200;
    HWND editor = grid.InplaceEditor() ? grid.InplaceEditor()->Handle() : nullptr;
    // Each WM_CHAR types the next of 'a' to 'z' in turn (i % 26) into the editor, followed by a
    // synchronous repaint.
    double edit = Measure([&] {
        for (int i = 0; i < edits; ++i) {
            ::SendMessageW(editor, WM_CHAR, L'a' + i % 26, 1);
            ::UpdateWindow(grid.Handle());
        }
    });
    // The cell's length after the keys shows how many of them reached the cell in the current row.
    std::printf("edit one cell (a typed key):    %8.3f ms per key (%d keys, cell now %zu chars)\n",
                edit / edits, edits, grid.Cells(1, grid.Row()).size());
    return 0;
}
