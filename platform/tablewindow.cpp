/*
 * Shows a table in a window of its own, with an optional filter line above it, and reports what
 * the user does to an owner window. The model holds only a row count and asks the source for each
 * cell's text when the view needs it, so the caller announces changes through ResetRows, AddRows
 * or RefreshCells. Keys, double clicks, header clicks and filter edits all end in Notify, which
 * passes the table's id and a code to the owner; the owner then reads the details back through the
 * getters.
 */
#include "platform/tablewindow.h"

#include <QAbstractTableModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>
#include <functional>
#include <vector>

#include "platform/text.h"

namespace {

// Rows are counted, not held: a cell's text is asked of the source when
// the view paints it.
class TableModel : public QAbstractTableModel {
public:
    // The column count comes separately because headers may be empty for a table without a header
    // row. The source is held by bare pointer and must outlive the model.
    TableModel(TTableSource* source, std::vector<QString> headers, int columns)
        : source(source), headers(std::move(headers)), columns(columns) {}

    // A valid parent is a cell, and cells of a flat table have no rows beneath them.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : rows; }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : columns; }
    QVariant data(const QModelIndex& index, int role) const override {
        // Other roles, such as font or alignment, get an empty value, so the view uses its
        // defaults and the source is asked for text only.
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        return DecodeBytes(source->CellText(index.row(), index.column()).c_str());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
            section >= static_cast<int>(headers.size()))
            return {};
        return headers[static_cast<size_t>(section)];
    }

    // A reset makes the view drop its current row and selection, so TTableWindow::ResetRows picks
    // a row again afterwards.
    void Reset(int n) {
        beginResetModel();
        rows = n;
        endResetModel();
    }
    void Add(int n) {
        if (n <= 0) return;
        // Qt wants the first and last new row, both inclusive: adding 50 to 100 announces 100 to
        // 149. The count may change only between the begin and end calls.
        beginInsertRows(QModelIndex(), rows, rows + n - 1);
        rows += n;
        endInsertRows();
    }
    // For texts that changed while the number of rows did not; the current row and scroll position
    // stay.
    void Refresh() {
        if (rows > 0) emit dataChanged(index(0, 0), index(rows - 1, columns - 1));
    }

private:
    TTableSource* source;
    std::vector<QString> headers;
    int columns;
    int rows = 0;
};

// Enter and Escape go to the owner; the other keys do what they do.
template <class Base>
class KeyedWidget : public Base {
public:
    // The callback comes first and the remaining arguments go on to the base widget's constructor.
    template <class... Args>
    explicit KeyedWidget(std::function<void(unsigned)> notify, Args&&... args)
        : Base(std::forward<Args>(args)...), notify(std::move(notify)) {}

protected:
    // Both the filter line and the table use this, so Enter in the filter activates just as it
    // does in the list. The two keys never reach the base class.
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            notify(TN_ACTIVATE);
            return;
        }
        if (e->key() == Qt::Key_Escape) {
            notify(TN_ESCAPE);
            return;
        }
        Base::keyPressEvent(e);
    }

private:
    std::function<void(unsigned)> notify;
};

}  // namespace

class TableWidget : public QWidget {
public:
    TableWidget(TTableWindow* owner, QWidget* parent, TTableSource* source, std::vector<QString> headers, int columns,
                bool filterLine)
        : QWidget(parent, Qt::Window), model(source, headers, columns) {
        // The owner is still being constructed at this point, so the handlers keep only its
        // address and use it when an event arrives.
        auto notify = [owner](unsigned code) { owner->Notify(code); };
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(4, 4, 4, 4);
        if (filterLine) {
            filter = new KeyedWidget<QLineEdit>(notify, this);
            filter->setClearButtonEnabled(true);
            layout->addWidget(filter);
            // textChanged also fires when SetFilterText alters the text, so the owner is notified
            // of its own changes as well.
            connect(filter, &QLineEdit::textChanged, this, [owner] { owner->Notify(TN_FILTERCHANGE); });
        }
        view = new KeyedWidget<QTableView>(notify, this);
        view->setModel(&model);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setWordWrap(false);
        // Tab then moves between the table and the filter line instead of from cell to cell.
        view->setTabKeyNavigation(false);
        view->setShowGrid(false);
        // Rows of one height are laid out without asking for each: a
        // table of millions opens at once.
        QHeaderView* rowsHeader = view->verticalHeader();
        rowsHeader->setSectionResizeMode(QHeaderView::Fixed);
        rowsHeader->setDefaultSectionSize(view->fontMetrics().height() + 6);
        rowsHeader->hide();
        QHeaderView* header = view->horizontalHeader();
        header->setStretchLastSection(true);
        header->setHighlightSections(false);
        header->setSectionsClickable(headers.size() > 0);
        if (headers.empty()) header->hide();
        connect(header, &QHeaderView::sectionClicked, this, [owner](int column) {
            // The column is stored before the notification, because the code passed to the owner
            // has no room for it.
            owner->clickedColumn = column;
            owner->Notify(TN_HEADERCLICK);
        });
        connect(view, &QAbstractItemView::doubleClicked, this, [owner] { owner->Notify(TN_ACTIVATE); });
        layout->addWidget(view);
    }

    TableModel model;
    QLineEdit* filter = nullptr;
    QTableView* view = nullptr;
};

TTableWindow::TTableWindow(TWindow* owner, int id, const char* caption, const char* const* headers, int columns,
                           bool filterLine, TTableSource* source)
    : HWindow(nullptr), owner(owner), id(id), widget(nullptr) {
    std::vector<QString> names;
    // A null headers array leaves the names empty, which hides the header row.
    for (int i = 0; headers && i < columns; ++i) names.push_back(TextFromBytes(headers[i]));
    QWidget* parent = owner && owner->HWindow ? owner->HWindow->window() : nullptr;
    widget = new TableWidget(this, parent, source, std::move(names), columns, filterLine);
    widget->setWindowTitle(TextFromBytes(caption));
    HWindow = widget;
}

// The main window's frame deletes its child windows when it goes; this one
// goes first.
TTableWindow::~TTableWindow() { delete widget; }

// Without an owner, notifications are dropped.
void TTableWindow::Notify(unsigned code) {
    if (owner) owner->DispatchChild(id, code);
}

void TTableWindow::SetCaption(const char* text) { widget->setWindowTitle(TextFromBytes(text)); }

void TTableWindow::ResetRows(int rows) {
    widget->model.Reset(rows);
    SetCurrentRow(rows > 0 ? 0 : -1);
}

// Rows are appended, so the current row keeps its place; only a list that was empty gets its first
// row selected.
void TTableWindow::AddRows(int rows) {
    const bool none = widget->model.rowCount(QModelIndex()) == 0;
    widget->model.Add(rows);
    if (none && rows > 0) SetCurrentRow(0);
}

void TTableWindow::RefreshCells() { widget->model.Refresh(); }

// Draws the arrow only; the order of the rows is the source's affair. A negative column removes
// the mark.
void TTableWindow::SetSortMark(int column, bool ascending) {
    QHeaderView* header = widget->view->horizontalHeader();
    header->setSortIndicatorShown(column >= 0);
    if (column >= 0) header->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void TTableWindow::SetColumnWidths(const int* widths) {
    const int columns = widget->model.columnCount(QModelIndex());
    // The last column stretches to fill the window and is skipped: with 3 columns only widths[0]
    // and widths[1] are read.
    for (int i = 0; i + 1 < columns; ++i) widget->view->setColumnWidth(i, widths[i]);
}

int TTableWindow::GetRowCount() const { return widget->model.rowCount(QModelIndex()); }

int TTableWindow::GetCurrentRow() const {
    const QModelIndex current = widget->view->currentIndex();
    return current.isValid() ? current.row() : -1;
}

// A row out of range, -1 included, clears the current row, and GetCurrentRow then returns -1.
void TTableWindow::SetCurrentRow(int row) {
    if (row < 0 || row >= GetRowCount()) {
        widget->view->setCurrentIndex(QModelIndex());
        return;
    }
    const QModelIndex at = widget->model.index(row, 0);
    widget->view->setCurrentIndex(at);
    widget->view->scrollTo(at);
}

std::string TTableWindow::GetFilterText() const {
    return widget->filter ? TextToUtf8(widget->filter->text()) : std::string();
}

void TTableWindow::SetFilterText(const char* text) {
    if (widget->filter) widget->filter->setText(QString::fromUtf8(text ? text : ""));
}

void TTableWindow::Show() {
    // The place is worked out on the first showing only; later ones leave the window where the
    // user put it.
    if (!placed) {
        placed = true;
        QWidget* frame = owner && owner->HWindow ? owner->HWindow->window() : nullptr;
        QScreen* screen = frame ? frame->screen() : QGuiApplication::primaryScreen();
        const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
        // Without an owner window, a strip of no width at the screen's left edge stands in, so the
        // list opens at that edge.
        const QRect beside = frame ? frame->frameGeometry() : QRect(room.topLeft(), QSize(0, room.height()));
        const int height = std::min(beside.height() > 0 ? beside.height() : 480, room.height());
        // Right of the window, or left of it, where the screen has room for
        // a narrower list at least; else over the window's right edge.
        constexpr int kWidth = 840, kNarrowest = 400;
        // QRect::right() is the last pixel inside, hence the + 1 below. On a screen 1920 wide, a
        // window over 100 to 1099 leaves 820 on its right, so the list is 820 wide at x 1100. A
        // window over 600 to 1799 leaves 120 there but 600 on its left, giving 600 at x 0. A
        // window filling the screen gets 840 at x 1080, on top of it.
        const int right = room.right() - beside.right(), left = beside.left() - room.left();
        int width = std::min(kWidth, room.width());
        int x = room.right() + 1 - width;
        if (right >= std::min(width, kNarrowest)) {
            width = std::min(width, right);
            x = beside.right() + 1;
        } else if (left >= std::min(width, kNarrowest)) {
            width = std::min(width, left);
            x = beside.left() - width;
        }
        widget->setGeometry(x, std::max(beside.top(), room.top()), width, height);
    }
    widget->show();
    widget->raise();
    widget->activateWindow();
    if (widget->filter)
        widget->filter->setFocus();
    else
        widget->view->setFocus();
}

void TTableWindow::Hide() { widget->hide(); }

bool TTableWindow::IsShown() const { return widget->isVisible(); }
