// TControl in design mode: the grid, the eight sizing handles ("dots") around the focused
// control, moving and resizing with the mouse and the inverted outline that follows it; and the
// drag and drop of a control onto another window.
#include "classes/control.h"

#include "classes/control_internal.h"
#include "platform/gdi.h"
#include "platform/window_system.h"
#include "winapi/native.h"
#include "winapi/wndfunc.h"

#include <algorithm>
#include <cstdlib>

namespace korvel {

namespace pf = platform;

using control_detail::ControlState;
using control_detail::pack_point;
using control_detail::point_col;
using control_detail::point_row;
using control_detail::state;
using control_detail::unwrap;

// ---- the grid ------------------------------------------------------------------------------

bool SETGRIDSIZE(int nColStep, int nRowStep) {
    // A step below one would divide by zero when snapping: keep the old steps.
    if (nColStep < 1 || nRowStep < 1) return false;
    // The steps live in the shared state(), so every control's snapping, its drag threshold in
    // MouseMove and CheckDots pick up the new grid at once.
    state().col_step = nColStep;
    state().row_step = nRowStep;
    return true;
}

// Answers the column step first, then the row step, the same order SETGRIDSIZE takes them in.
std::array<int, 2> GETGRIDSIZE() {
    return {state().col_step, state().row_step};
}

// Rounds toward minus infinity, not toward zero: with step 8, 13 snaps to 8, and -3 gives m = -3,
// corrected to 5, so -3 snaps to -8. A step below one leaves v as it is.
int KvSnap(int v, int nStep) {
    if (nStep < 1) return v;
    int m = v % nStep;
    if (m < 0) m += nStep;
    return v - m;
}

// ---- the sizing handles and the outline ----------------------------------------------------

void DOTSADJUST(Handle hCtl, const std::array<Handle, 8>& dots) {
    // The rectangle is in screen coordinates; each handle's offset is added to it and the result
    // is mapped into the parent's client space.
    const pf::Rect r = pf::window_rect(hCtl);
    const int w = r.width(), h = r.height();
    // The handles run clockwise from the top-left: top-left, top-middle, top-right, right-middle,
    // bottom-right, bottom-middle, bottom-left, left-middle. This is the numbering that
    // CTRLDRAWFOCUS and KvResizeFromHandle switch on. Example: a 40 by 20 control puts handle 2 at
    // (18, -2) and handle 5 at (37, 17) from its top-left corner.
    const pf::Point at[8] = {{-3, -2},       {w / 2 - 2, -2},    {w - 3, -2}, {w - 3, h / 2 - 2},
                             {w - 3, h - 3}, {w / 2 - 2, h - 3}, {-3, h - 3}, {-3, h / 2 - 2}};
    const Handle parent = pf::get_parent(hCtl);
    for (int i = 0; i < 8; ++i) {
        // Empty entries are skipped, so a partial array moves only the handles it holds.
        if (!dots[static_cast<std::size_t>(i)]) continue;
        pf::Point screen{r.left + at[i].x, r.top + at[i].y};
        pf::Point p = parent ? pf::screen_to_client(parent, screen) : screen;
        // Each handle is set to 5 by 5 here, whatever size it was created with, and it is neither
        // activated nor moved in the z-order.
        pf::set_window_pos(dots[static_cast<std::size_t>(i)], 0, p.x, p.y, 5, 5,
                           pf::swp::no_activate | pf::swp::no_zorder);
    }
    pf::invalidate_rect(hCtl, nullptr, true);
}

// With nResize 0, or without a point, the whole rectangle shifts by the offsets, which is a move.
// Otherwise only the edge or corner of handle nResize goes to the point (nCol, nRow), given in the
// control's client coordinates.
void CTRLDRAWFOCUS(Handle hCtl, int nRowOffset, int nColOffset, Opt<int> nRow, Opt<int> nCol,
                   int nResize) {
    pf::Rect r = pf::window_rect(hCtl);
    if (nResize == 0 || !nRow || !nCol) {
        r = r.translated(nColOffset, nRowOffset);
    } else {
        // The point is taken to the screen so that it matches r, which is in screen coordinates.
        const pf::Point p = pf::client_to_screen(hCtl, {*nCol, *nRow});
        switch (nResize) {
        case 1:
            r.top = p.y;
            r.left = p.x;
            break;
        case 2:
            r.top = p.y;
            break;
        case 3:
            r.top = p.y;
            r.right = p.x;
            break;
        case 4:
            r.right = p.x;
            break;
        case 5:
            r.bottom = p.y;
            r.right = p.x;
            break;
        case 6:
            r.bottom = p.y;
            break;
        case 7:
            r.bottom = p.y;
            r.left = p.x;
            break;
        case 8:
            r.left = p.x;
            break;
        default:
            break;
        }
    }
    // The outline is drawn on the outer window's frame-including surface, inverted so that a
    // second drawing takes it away.
    Handle w = pf::get_parent(hCtl);
    // Climbs from the parent while the window is child-styled and has a parent of its own, and
    // also stops at a window of class "#32770". The outline is drawn on the window where the climb
    // stops.
    while (w) {
        const Handle up = pf::get_parent(w);
        if (!up || pf::class_name_of(w) == "#32770" ||
            !(pf::get_window_long(w, GWL_STYLE) & WS_CHILD))
            break;
        w = up;
    }
    // A control without a parent gets no outline.
    if (!w) return;
    const pf::Rect outer = pf::window_rect(w);
    // get_window_dc's origin is the outer window's top-left corner, frame included, so the screen
    // rectangle is shifted by that corner.
    const pf::Rect local = r.translated(-outer.left, -outer.top);
    Handle dc = pf::get_window_dc(w);
    // A two-pixel frame of grey mixed in with XOR: drawing it again gives the pixels back. The
    // bands are filled as rectangles without an outline, which the mix mode applies to.
    const Handle brush = pf::create_solid_brush(0x007F7F7F);
    const Handle old_brush = pf::select_object(dc, brush);
    const Handle old_pen = pf::select_object(dc, pf::stock_object(pf::stock::null_pen));
    // MouseMove and LButtonUp rely on this mode: a call with the same arguments as the last one
    // erases the outline before it is drawn elsewhere.
    const int old_rop = pf::set_rop2(dc, 7 /* R2_XORPEN */);
    const pf::Rect g{local.left - 2, local.top - 2, local.right + 2, local.bottom + 2};
    for (const pf::Rect& band : {pf::Rect{g.left, g.top, g.right, g.top + 2},
                                 pf::Rect{g.left, g.bottom - 2, g.right, g.bottom},
                                 pf::Rect{g.left, g.top + 2, g.left + 2, g.bottom - 2},
                                 pf::Rect{g.right - 2, g.top + 2, g.right, g.bottom - 2}})
        // Without an outline a rectangle fills up to, not including, its right and bottom.
        pf::rectangle(dc, band.left, band.top, band.right + 1, band.bottom + 1);
    // The old mode, pen and brush go back before the brush is deleted, because a brush still
    // selected into a DC must not be deleted.
    pf::set_rop2(dc, old_rop);
    pf::select_object(dc, old_pen);
    pf::select_object(dc, old_brush);
    pf::delete_object(brush);
    pf::release_dc(w, dc);
}

// R and K are the snapped point in the parent's client space. The edges the handle moves follow
// that point and the opposite edges stay. Example: a control at top 10, left 20, 100 by 50,
// dragged by handle 1 to R 6, K 16, becomes top 6, left 16, 104 by 54. Dragged by handle 5 to R
// 80, K 140, it keeps its corner and becomes 120 by 70. Any other number returns the control
// unchanged.
ResizeResult KvResizeFromHandle(int n, int R, int K, int nTop, int nLeft, int nWidth, int nHeight) {
    switch (n) {
    case 1:
        return {R, K, nWidth + (nLeft - K), nHeight + (nTop - R)};
    case 2:
        return {R, nLeft, nWidth, nHeight + (nTop - R)};
    case 3:
        return {R, nLeft, K - nLeft, nHeight + (nTop - R)};
    case 4:
        return {nTop, nLeft, K - nLeft, nHeight};
    case 5:
        return {nTop, nLeft, K - nLeft, R - nTop};
    case 6:
        return {nTop, nLeft, nWidth, R - nTop};
    case 7:
        return {nTop, K, nWidth + (nLeft - K), R - nTop};
    case 8:
        return {nTop, K, nWidth + (nLeft - K), nHeight};
    default:
        return {nTop, nLeft, nWidth, nHeight};
    }
}

// ---- mouse, design mode, drag and drop -----------------------------------------------------

HResult TControl::LButtonDown(int nRow, int nCol, int nFlags) {
    if (oWnd) oWnd->nLastKey = 1002;
    lMouseDown = true;
    nLastRow = nRow;
    nLastCol = nCol;
    // In design mode (lDrag) a press starts a move of the control instead of the normal handling;
    // the handles are hidden until LButtonUp shows them again.
    if (lDrag.value_or(false)) {
        HideDots();
        CURSORCATCH()->Show();
        // Only the first press captures the mouse. nPoint and the origin both hold the snapped
        // press point, so the first outline has zero offset and lies right over the control.
        if (!lCaptured.value_or(false)) {
            ControlState& s = state();
            const int r = KvSnap(nRow, s.row_step), c = KvSnap(nCol, s.col_step);
            nPoint = pack_point(r, c);
            s.origin_row = r;
            s.origin_col = c;
            CTRLDRAWFOCUS(hWnd);
            pf::set_capture(hWnd);
            lCaptured = true;
        }
        // Answers 0, so TWindow never sees this press.
        return LResult{0};
    }
    return TWindow::LButtonDown(nRow, nCol, nFlags);
}

// Called from a handle's click closure with the click in the handle's client coordinates. The
// point is offset by the handle's width and height, mapped into this control's client space and
// snapped.
void TControl::MResize(int nType, int nRow, int nCol, TWindow& oDot) {
    const pf::Rect dot = pf::client_rect(oDot.hWnd);
    pf::Point p = pf::screen_to_client(
        hWnd, pf::client_to_screen(oDot.hWnd, {nCol + dot.width(), nRow + dot.height()}));
    ControlState& s = state();
    const int r = KvSnap(p.y, s.row_step), c = KvSnap(p.x, s.col_step);
    nPoint = pack_point(r, c);
    s.origin_row = r;
    s.origin_col = c;
    nLastRow = r;
    nLastCol = c;
    // The handle's own sizing cursor, one of the four shapes CheckDots gives, stays on during the
    // resize.
    if (auto cur = std::dynamic_pointer_cast<TCursor>(oDot.oCursor)) cur->Show();
    // A nonzero nMResize tells MouseMove and LButtonUp that this capture resizes along handle
    // nType instead of moving the control.
    nMResize = nType;
    CTRLDRAWFOCUS(hWnd, 0, 0, r, c, nType);
    lCaptured = true;
    pf::set_capture(hWnd);
}

HResult TControl::MouseMove(int nRow, int nCol, int nFlags) {
    nRow = unwrap(nRow);
    nCol = unwrap(nCol);
    ControlState& s = state();
    if (lDrag.value_or(false)) {
        if (lCaptured.value_or(false)) {
            // Only a move shows the grab cursor; a resize keeps the cursor shown in MResize.
            if (nMResize.value_or(0) == 0) CURSORCATCH()->Show();
            const std::uint32_t p = nPoint.value_or(0);
            const int r0 = point_row(p), c0 = point_col(p);
            // The outline is redrawn only after the mouse has gone at least one grid step from the
            // last snapped point in either direction. Example: with row step 8 and the last point
            // at row 16, row 22 does nothing and row 24 redraws.
            if (std::abs(r0 - nRow) >= s.row_step || std::abs(c0 - nCol) >= s.col_step) {
                const int m = nMResize.value_or(0);
                // The first call erases the outline at the old point and the second draws it at
                // the new one. Both use the same form: offsets for a move, the handle number for a
                // resize.
                if (m)
                    CTRLDRAWFOCUS(hWnd, 0, 0, r0, c0, m);
                else
                    CTRLDRAWFOCUS(hWnd, r0 - s.origin_row, c0 - s.origin_col);
                const int r = KvSnap(nRow, s.row_step), c = KvSnap(nCol, s.col_step);
                nPoint = pack_point(r, c);
                if (m)
                    CTRLDRAWFOCUS(hWnd, 0, 0, r, c, m);
                else
                    CTRLDRAWFOCUS(hWnd, r - s.origin_row, c - s.origin_col);
            }
            return LResult{0};
        }
        if (auto cur = std::dynamic_pointer_cast<TCursor>(oCursor)) cur->Show();
        return TWindow::MouseMove(nRow, nCol, nFlags);
    }
    // Outside design mode a drag starts only while the button is held, a drag cursor is set and
    // the pointer is more than five pixels from the press point in either direction. A missing
    // last point counts as no movement.
    if (lMouseDown.value_or(false) && oDragCursor &&
        (std::abs(nRow - nLastRow.value_or(nRow)) > 5 ||
         std::abs(nCol - nLastCol.value_or(nCol)) > 5)) {
        auto drag_cursor = std::dynamic_pointer_cast<TCursor>(oDragCursor);
        // The dragging flag is shared through state(), not kept per control. The first qualifying
        // move begins the drag; later moves only update the cursor.
        if (!s.dragging) {
            DragBegin(nRow, nCol, nFlags);
            if (drag_cursor) drag_cursor->Show();
        } else {
            if (bMMoved) bMMoved(nRow, nCol, nFlags);
            const pf::Point screen = pf::client_to_screen(hWnd, {nCol, nRow});
            const Handle under = pf::window_from_point(screen);
            std::shared_ptr<TWindow> target = OWNDFROMHWND(under);
            // The drag cursor stays over this control or over a window whose object has a
            // bDropOver; elsewhere the "no" cursor shows.
            if (under == hWnd || (target && target->bDropOver)) {
                if (drag_cursor) drag_cursor->Show();
            } else {
                CURSORNO()->Show();
            }
        }
        return LResult{0};
    }
    return TWindow::MouseMove(nRow, nCol, nFlags);
}

HResult TControl::LButtonUp(int nRow, int nCol, int nFlags) {
    lMouseDown = false;
    ControlState& s = state();
    // A running drag ends here whatever the design state. The capture is released and the window
    // under the release point gets UM_DROPOVER, with the flags and with the row in the low word
    // and the column in the high word.
    if (s.dragging) {
        s.dragging = false;
        pf::release_capture();
        const pf::Point screen = pf::client_to_screen(hWnd, {unwrap(nCol), unwrap(nRow)});
        const Handle under = pf::window_from_point(screen);
        if (under)
            pf::send_message(under, UM_DROPOVER, static_cast<WParam>(nFlags), MAKELONG(nRow, nCol));
        return std::nullopt;
    }
    if (lDrag.value_or(false)) {
        if (lCaptured.value_or(false)) {
            pf::release_capture();
            lCaptured = false;
            // Erases the last outline with the same arguments MouseMove drew it with, before the
            // control moves.
            const std::uint32_t p = nPoint.value_or(0);
            const int row = point_row(p), col = point_col(p);
            const int m = nMResize.value_or(0);
            if (m)
                CTRLDRAWFOCUS(hWnd, 0, 0, row, col, m);
            else
                CTRLDRAWFOCUS(hWnd, row - s.origin_row, col - s.origin_col);
            CoorsUpdate();
            if (m == 0) {
                // A move adds the snapped displacement to the position and keeps the size.
                // Example: origin (8, 16) and last point (24, 40) move the control down 16 and
                // right 24.
                Move(nTop + row - s.origin_row, nLeft + col - s.origin_col, nWidth(), nHeight(),
                     true);
                Refresh();
            } else {
                // A resize needs the point in the parent's client space, because
                // KvResizeFromHandle compares it with nTop and nLeft; it is snapped again there.
                const pf::Handle parent = pf::get_parent(hWnd);
                const pf::Point pp =
                    pf::screen_to_client(parent, pf::client_to_screen(hWnd, {col, row}));
                const int R = KvSnap(pp.y, s.row_step), K = KvSnap(pp.x, s.col_step);
                const ResizeResult r =
                    KvResizeFromHandle(m, R, K, nTop, nLeft, nWidth(), nHeight());
                Move(r.top, r.left, r.width, r.height, true);
                // Only a resize clears nPoint.
                nPoint.reset();
            }
            if (oWnd) oWnd->ReSize();
            if (!aDots.empty()) ShowDots();
            nMResize = 0;
        }
        // In design mode the release always ends with this control focused.
        if (pf::get_focus() != hWnd) pf::set_focus(hWnd);
        return LResult{0};
    }
    return TWindow::LButtonUp(nRow, nCol, nFlags);
}

HResult TControl::LDblClick(int nRow, int nCol, int nFlags) {
    if (lDrag.value_or(false)) {
        // The double click runs bLDblClick and then ends like a release, so a capture taken by the
        // first press is released and its outline erased.
        if (bLDblClick) bLDblClick(nRow, nCol, nFlags, *this);
        return LButtonUp(nRow, nCol, nFlags);
    }
    return TWindow::LDblClick(nRow, nCol, nFlags);
}

void TControl::DragBegin(int nRow, int nCol, int nFlags) {
    ControlState& s = state();
    // The capture is taken once per drag even if DragBegin is called again, but bDragBegin runs on
    // every call.
    if (!s.dragging) {
        s.dragging = true;
        pf::set_capture(hWnd);
    }
    if (bDragBegin) bDragBegin(nRow, nCol, nFlags, *this);
}

void TControl::CheckDots() {
    ControlState& s = state();
    if (lDrag.value_or(false) && hWnd) {
        // In design mode the control is first fitted to the grid: its position and size are
        // divided down to multiples of the steps. Example: step 8 turns top 13 and height 30 into
        // 8 and 24.
        Move(nTop / s.row_step * s.row_step, nLeft / s.col_step * s.col_step,
             (nRight - nLeft + 1) / s.col_step * s.col_step,
             (nBottom - nTop + 1) / s.row_step * s.row_step, true);
    }
    // The eight handles are created once and shared by every control. They are kept while the
    // first one still has a window; otherwise they are rebuilt inside oWnd.
    if (!aDots.empty() && aDots.front() && aDots.front()->hWnd) return;
    if (!oWnd || !oWnd->hWnd) return;
    aDots.clear();
    // Handles k and k+4 share a shape: 1 and 5 get SIZENWSE, 2 and 6 SIZENS, 3 and 7 SIZENESW, 4
    // and 8 SIZEWE.
    static const char* cursors[] = {"SIZENWSE", "SIZENS", "SIZENESW", "SIZEWE"};
    for (int k = 1; k <= 8; ++k) {
        auto dot = std::make_shared<TWindow>();
        dot->New(0, 0, 2, 2, std::nullopt, WS_CHILD | WS_CLIPSIBLINGS, nullptr, nullptr, nullptr,
                 oWnd, std::nullopt, std::nullopt, 0, 0, TCursor::New(cursors[(k - 1) % 4]),
                 std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, true);
        // The closure holds the parent weakly. A click goes to whichever control is that parent's
        // oCtlFocus at the time, with the handle number k as the resize type.
        std::weak_ptr<TWindow> parent = oWnd;
        dot->bLClicked = [k, parent](int r, int c, int, TWindow& d) {
            HideDots();
            if (auto p = parent.lock())
                if (auto focused = std::dynamic_pointer_cast<TControl>(p->oCtlFocus))
                    focused->MResize(k, r, c, d);
        };
        // The handles are created hidden; ShowDots places and shows them.
        pf::show_window(dot->hWnd, SW_HIDE);
        aDots.push_back(dot);
    }
}

void TControl::ShowDots() {
    if (aDots.empty() || !oWnd) return;
    // When this control has a different parent from the handles, they are moved into that parent
    // and their closures are rebound to it.
    if (aDots.front()->oWnd != oWnd) {
        HideDots();
        std::weak_ptr<TWindow> parent = oWnd;
        for (int k = 1; k <= 8; ++k) {
            auto& dot = aDots[static_cast<std::size_t>(k - 1)];
            dot->bLClicked = [k, parent](int r, int c, int, TWindow& d) {
                HideDots();
                if (auto p = parent.lock())
                    if (auto focused = std::dynamic_pointer_cast<TControl>(p->oCtlFocus))
                        focused->MResize(k, r, c, d);
            };
            dot->oWnd = oWnd;
            pf::set_parent(dot->hWnd, oWnd->hWnd);
        }
    }
    // Missing entries stay empty, and DOTSADJUST skips them.
    std::array<Handle, 8> handles{};
    for (std::size_t i = 0; i < 8 && i < aDots.size(); ++i)
        handles[i] = aDots[i]->hWnd;
    DOTSADJUST(hWnd, handles);
    // SW_SHOWNA shows the handles without activating them, so the focus stays on the control.
    for (const auto& d : aDots)
        pf::show_window(d->hWnd, SW_SHOWNA);
}

void TControl::HideDots() {
    if (aDots.empty()) return;
    // After a delete the handles stay hidden until a focused control shows them again.
    for (const auto& d : aDots)
        if (d && d->hWnd) pf::show_window(d->hWnd, SW_HIDE);
    SYSREFRESH();
}

} // namespace korvel
