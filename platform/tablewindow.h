// A window of its own beside the main window: a table of many rows, whose
// cells are asked for only as they come into view, with an optional line
// above it to type a filter into. It tells its owner what the user does
// through the owner's child entry for its id, with one of the TN_ codes.
#pragma once

#include <string>

#include "platform/window.h"

class TableWidget;

// The cells of a table.
class TTableSource {
public:
    virtual ~TTableSource() = default;
    // The text of a cell, as bytes from a file (UTF-8 when valid, else
    // Windows-1252), asked for while the row is in view.
    virtual std::string CellText(int row, int column) = 0;
};

// What the owner hears, as the notification code of a child message.
enum : unsigned {
    TN_ACTIVATE = 1,      // Enter on a row (or in the filter line), or a double click: GetCurrentRow
    TN_HEADERCLICK = 2,   // a click on a column's header: GetClickedColumn
    TN_FILTERCHANGE = 3,  // the filter line's text changed: GetFilterText
    TN_ESCAPE = 4,        // Escape
};

class TTableWindow {
public:
    // Hidden until Show. headers names the columns, or is null for one
    // column without a header row.
    TTableWindow(TWindow* owner, int id, const char* caption, const char* const* headers, int columns, bool filterLine,
                 TTableSource* source);
    ~TTableWindow();
    TTableWindow(const TTableWindow&) = delete;
    TTableWindow& operator=(const TTableWindow&) = delete;

    void SetCaption(const char* text);
    // The table now has rows rows, each of which may have changed; the
    // current row goes to the first.
    void ResetRows(int rows);
    // Rows added at the end; those before stay as they are, the current
    // one too.
    void AddRows(int rows);
    // Cells' texts may have changed, not the number of rows.
    void RefreshCells();
    // The header marks column as sorted in that order; -1 for none.
    void SetSortMark(int column, bool ascending);
    // Design widths in pixels, one for each column; the last one stretches.
    void SetColumnWidths(const int* widths);
    int GetRowCount() const;
    // -1 when there is none.
    int GetCurrentRow() const;
    void SetCurrentRow(int row);
    int GetClickedColumn() const { return clickedColumn; }
    std::string GetFilterText() const;  // as UTF-8
    void SetFilterText(const char* text);
    // The first time, beside the owner where the screen has room; then
    // where the user left it. Brought to the front and given the focus.
    void Show();
    void Hide();
    bool IsShown() const;
    // The window while it exists, for tests.
    HWND HWindow;

private:
    friend class TableWidget;
    void Notify(unsigned code);

    TWindow* owner;
    int id;
    TableWidget* widget;
    int clickedColumn = -1;
    bool placed = false;
};
