// The game list: the file's games in a window of their own, one row each
// with its tags, read only as rows come into view, so millions of them
// open at once; a filter on the tag values, and a sort by any column, each
// off the window's thread and stopped by Escape.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "pgn/dataman.h"
#include "pgn/storescan.h"
#include "platform/tablewindow.h"

struct FaultLine;

// How two sort keys compare: byte by byte, but a run of digits by its
// number, so that round 9 comes before round 10. Below 0, 0 or above.
int NaturalCompare(std::string_view a, std::string_view b);

// The rows in the order less gives, in pieces that look at stop in
// between; progress hears now and then how much is done, from 0 to 1000.
// False, the rows in no particular order, once stop was set.
bool SortRows(std::vector<int>& rows, const std::function<bool(int, int)>& less, const std::atomic<bool>& stop,
              const std::function<void(int permille)>& progress);

class GameTable : public TTableSource {
public:
    static constexpr int kColumns = 9;
    static constexpr int kGameColumn = 0;
    static constexpr int kFaultColumn = 8;

    // The table of the store's games for window owner, which hears what the
    // user does through its child entry for id. faults is the Find Errors
    // list, read on the owner's thread. wake is called from other threads
    // when a filter or sort has something new for Take.
    GameTable(TWindow* owner, int id, const pgnDataMan& store, const std::vector<FaultLine>& faults,
              std::function<void()> wake);
    ~GameTable() override;
    GameTable(const GameTable&) = delete;
    GameTable& operator=(const GameTable&) = delete;

    // Shows the window on the games of the file named path.
    void Open(const std::string& path);
    // The store has read the file named path afresh: what was read of the
    // games before goes, and the filter and sort asked for run again.
    void Reload(const std::string& path);
    // Stops the filter and the sort and waits for their threads: before the
    // store loads another file.
    void Halt();
    // The Find Errors list changed.
    void FaultsChanged();
    // What the user did: TN_HEADERCLICK, TN_FILTERCHANGE or TN_ESCAPE.
    void Handle(unsigned code);
    // The owner's thread, at each wake-up: takes what the threads found.
    void Take();

    // The game in the current row; 0 for none.
    int CurrentGame() const;
    int RowCount() const;
    int GameAt(int row) const;
    // A filter or a sort is on its way.
    bool Busy() const { return filterScan || keyScan || sortJob; }
    TTableWindow* Window() const { return window.get(); }

    std::string CellText(int row, int column) override;

private:
    struct SortJob;
    void StartFilter();
    void StopFilter();
    // The rows in the order asked for: the sort keys first, when they are
    // not read yet, then the sort itself.
    void StartSort();
    void StartSortJob();
    void StopSort();
    // The rows without a sort: the filter's, or every game.
    std::vector<int> BaseRows() const;
    void ShowRows();
    void ShowCaption();
    const std::array<std::string, 7>& RowTags(int game);
    ScanOptions Options() const;

    TWindow* owner;
    int id;
    const pgnDataMan& store;
    const std::vector<FaultLine>& faults;
    std::function<void()> wake;
    std::unique_ptr<TTableWindow> window;
    std::string path;
    int count = 0;
    // The games changed while the list was put away: it reads them afresh
    // when it opens.
    bool stale = false;

    // The filter typed, trimmed; the games whose tags hold it, in file order.
    std::string filterText;
    bool filtered = false;
    std::vector<int> filterRows;
    std::unique_ptr<StoreScan> filterScan;

    // The sort asked for, and the one the rows show (column -1: none).
    int sortColumn = -1;
    bool ascending = true;
    int shownColumn = -1;
    bool shownAscending = true;
    std::vector<int> sortedRows;

    // Every game's key for keyColumn, in game order; complete once all
    // are read.
    int keyColumn = -1;
    bool keysComplete = false;
    std::string keyText;
    std::vector<size_t> keyEnds;
    std::unique_ptr<StoreScan> keyScan;
    // For the fault column: 0 for a faulty game, 1 for the others.
    std::vector<unsigned char> faultRank;
    std::unique_ptr<SortJob> sortJob;
    ScanYard ended;

    // The tags of the rows last in view.
    std::unordered_map<int, std::array<std::string, 7>> tags;
    GameText scratch;
    std::chrono::steady_clock::time_point nextCaption;
};
