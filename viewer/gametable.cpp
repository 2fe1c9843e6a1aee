/*
 * Decides which games the game list shows and in what order, and supplies the text of its cells. A
 * filter scan picks the games first; a tag column then needs a scan that collects sort keys before
 * a sort runs on its own thread, while the game and fault columns need no keys. The workers call
 * wake, which posts a message, and Take collects their results in answer to it. sortColumn and
 * ascending hold the order asked for, shownColumn and shownAscending the order the rows have. The
 * sort thread reads keys and fault ranks without a lock, so it must be stopped before they change.
 */
#include "viewer/gametable.h"

#include <algorithm>
#include <cstring>

#include "platform/winapi.h"
#include "viewer/textmatch.h"
#include "viewer/vevodozi.h"

namespace {

// The position here is the column number used throughout, and column c from 1 to 7 reads kTags[c -
// 1]. The two lists have to change together.
const char* const kHeaders[GameTable::kColumns] = {"Game",  "White", "Black", "Result", "Date",
                                                   "Event", "Round", "ECO",   "Fault"};
// The tags of columns 1 to 7.
const char* const kTags[7] = {"White", "Black", "Result", "Date", "Event", "Round", "ECO"};
// Eight widths for nine columns: the last one, Fault, has none.
const int kWidths[GameTable::kColumns - 1] = {60, 130, 130, 70, 80, 140, 50, 45};

// Painting the caption more often would show no more.
constexpr auto kCaptionInterval = std::chrono::milliseconds(50);

// A tag value as it sorts: its letters folded, as the filter folds them.
std::string SortKeyOf(const char* value, size_t length) {
    // Plain ASCII values are folded byte by byte below; a single byte of 0x80 or more sends the
    // whole value through FoldCase instead.
    bool ascii = true;
    for (size_t i = 0; i < length && ascii; ++i) ascii = static_cast<unsigned char>(value[i]) < 0x80;
    if (!ascii) return FoldCase(value, length);
    std::string key(value, length);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    return key;
}

// Every game is a hit, its line the key of one tag.
class KeyJudge : public ScanJudge {
public:
    explicit KeyJudge(const char* tag) : tag(tag) {}
    void Judge(GameText& text, ScanVerdict& verdict) override {
        TagValue value{};
        FindTagValues(text.Text(), text.movetext, &tag, 1, &value);
        // A game without the tag is a hit too, with an empty line. Skipping it would shift the
        // keys of the games after it, since keyEnds is indexed by game number.
        verdict.hit = true;
        if (value.text) verdict.line = SortKeyOf(value.text, value.length);
    }

private:
    const char* tag;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Compares text with runs of digits taken as numbers, so "9" comes before "10". Leading zeros do
// not count: "07" and "7" compare equal, and the caller has to break such ties itself.
int NaturalCompare(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            while (i < a.size() && a[i] == '0') ++i;
            while (j < b.size() && b[j] == '0') ++j;
            size_t ei = i, ej = j;
            while (ei < a.size() && IsDigit(a[ei])) ++ei;
            while (ej < b.size() && IsDigit(b[ej])) ++ej;
            // More digits, without leading zeros, is a bigger number.
            if (ei - i != ej - j) return ei - i < ej - j ? -1 : 1;
            // Both runs have the same number of digits here, so comparing them as text gives their
            // numeric order. Nothing is converted, so a run of any length cannot overflow.
            const int c = a.substr(i, ei - i).compare(b.substr(j, ej - j));
            if (c != 0) return c;
            i = ei;
            j = ej;
            continue;
        }
        // Compared as unsigned, bytes of 0x80 and above sort after ASCII even where char is
        // signed.
        if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

// Sorts runs of 32768 rows, then merges neighbours in passes that double the run length, so that
// stop can be obeyed and progress told along the way. 100000 rows make 4 runs and 2 passes,
// reported as 125, 250, 375 and 500, then 750 and 1000. It returns false when stopped, with the
// rows only partly in order.
bool SortRows(std::vector<int>& rows, const std::function<bool(int, int)>& less, const std::atomic<bool>& stop,
              const std::function<void(int permille)>& progress) {
    constexpr size_t kRun = size_t{1} << 15;
    const size_t n = rows.size();
    size_t passes = 0;
    for (size_t w = kRun; w < n; w *= 2) ++passes;
    // Half the work is sorting the runs, half merging them.
    auto report = [&](size_t part, size_t of, size_t half) {
        if (progress) progress(static_cast<int>(half * 500 + (of ? part * 500 / of : 500)));
    };
    const size_t runs = (n + kRun - 1) / kRun;
    for (size_t r = 0; r < runs; ++r) {
        if (stop.load()) return false;
        std::sort(rows.begin() + static_cast<std::ptrdiff_t>(r * kRun),
                  rows.begin() + static_cast<std::ptrdiff_t>(std::min(n, (r + 1) * kRun)), less);
        report(r + 1, runs, 0);
    }
    std::vector<int> other(n);
    size_t pass = 0;
    for (size_t w = kRun; w < n; w *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * w) {
            // Both ends are cut at n, so the last pair may have a short or empty right side; its
            // left rows are then simply copied across.
            const size_t mid = std::min(n, lo + w), hi = std::min(n, lo + 2 * w);
            size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) {
                // On a tie the left row goes first, which keeps the merge stable. std::sort on the
                // runs is not, so less has to settle ties itself if their order matters.
                other[k++] = less(rows[j], rows[i]) ? rows[j++] : rows[i++];
                // Asking once in 65536 rows keeps the atomic load out of most steps.
                if ((k & 0xFFFF) == 0 && stop.load()) return false;
            }
            while (i < mid) other[k++] = rows[i++];
            while (j < hi) other[k++] = rows[j++];
        }
        rows.swap(other);
        report(++pass, passes, 1);
    }
    return true;
}

// A sort on a thread of its own: rows in, then sorted.
struct GameTable::SortJob {
    std::thread thread;
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    std::atomic<int> permille{0};
    std::vector<int> rows;
    bool finished = false;
};

GameTable::GameTable(TWindow* o, int i, const pgnDataMan& s, const std::vector<FaultLine>& f, std::function<void()> w)
    : owner(o), id(i), store(s), faults(f), wake(std::move(w)) {}

GameTable::~GameTable() { Halt(); }

ScanOptions GameTable::Options() const {
    ScanOptions options;
    options.threads = OnlineCores();
    options.wake = wake;
    return options;
}

// Makes the window on first use, and reads the games again only if the list is stale or the file
// or game count differs from what it last took in.
void GameTable::Open(const std::string& file) {
    if (!window) {
        window = std::make_unique<TTableWindow>(owner, id, "Game List", kHeaders, kColumns, true, this);
        window->SetColumnWidths(kWidths);
        stale = true;
    }
    // Show has to come before Reload, which leaves a hidden list stale and starts no work for it.
    window->Show();
    if (stale || file != path || store.GetGameCount() != count) Reload(file);
}

// Drops everything derived from the old games but keeps the filter text, sortColumn and ascending,
// so the same filter and order are applied to the new ones.
void GameTable::Reload(const std::string& file) {
    Halt();
    path = file;
    count = store.GetGameCount();
    tags.clear();
    keyColumn = -1;
    keysComplete = false;
    keyText.clear();
    keyEnds.clear();
    filterRows.clear();
    filtered = !filterText.empty();
    shownColumn = -1;
    sortedRows.clear();
    if (!window) return;
    ShowRows();
    // Put away, the list waits to be opened again before it reads anything.
    stale = !window->IsShown();
    if (stale) return;
    // With a filter set, only the scan starts here; Take starts the sort once the matching games
    // are known.
    if (filtered)
        StartFilter();
    else if (sortColumn >= 0)
        StartSort();
    ShowCaption();
}

// Both stops hand their scans to ended, so it is cleared last.
void GameTable::Halt() {
    StopFilter();
    StopSort();
    ended.Clear();
}

int GameTable::RowCount() const {
    if (shownColumn >= 0) return static_cast<int>(sortedRows.size());
    return filtered ? static_cast<int>(filterRows.size()) : count;
}

// Turns a row into a game number counted from 1, or 0 if there is no such row. Sorted rows take
// precedence over filtered ones, and with neither, row 0 is game 1.
int GameTable::GameAt(int row) const {
    if (row < 0 || row >= RowCount()) return 0;
    if (shownColumn >= 0) return sortedRows[static_cast<size_t>(row)];
    return filtered ? filterRows[static_cast<size_t>(row)] : row + 1;
}

int GameTable::CurrentGame() const { return window ? GameAt(window->GetCurrentRow()) : 0; }

std::vector<int> GameTable::BaseRows() const {
    if (filtered) return filterRows;
    std::vector<int> rows(static_cast<size_t>(count));
    for (int g = 1; g <= count; ++g) rows[static_cast<size_t>(g - 1)] = g;
    return rows;
}

void GameTable::ShowRows() {
    window->ResetRows(RowCount());
    window->SetSortMark(shownColumn, shownAscending);
}

void GameTable::Handle(unsigned code) {
    if (!window) return;
    switch (code) {
    case TN_FILTERCHANGE: {
        const std::string text = TrimmedText(window->GetFilterText());
        // An edit that changes only the blanks around the text leaves a running scan and the rows
        // alone.
        if (text == filterText) return;
        filterText = text;
        StopFilter();
        StopSort();
        filterRows.clear();
        filtered = !filterText.empty();
        shownColumn = -1;
        sortedRows.clear();
        ShowRows();
        if (filtered)
            StartFilter();
        else if (sortColumn >= 0)
            StartSort();
        break;
    }
    case TN_HEADERCLICK: {
        const int column = window->GetClickedColumn();
        if (column < 0 || column >= kColumns) return;
        // The same column again, sorted already: the other way round.
        if (column == shownColumn && !Busy()) {
            // Reversing equals a new sort in the other direction because the comparisons flip
            // their ties by game number as well.
            std::reverse(sortedRows.begin(), sortedRows.end());
            ascending = shownAscending = !shownAscending;
            ShowRows();
            break;
        }
        StopSort();
        if (column == sortColumn)
            ascending = !ascending;
        else
            ascending = true;
        sortColumn = column;
        // The header marks the order the rows show until the sort is done.
        window->SetSortMark(shownColumn, shownAscending);
        // While the filter still runs, the column is only noted, as the rows to sort are not all
        // known yet.
        if (!filterScan) StartSort();
        break;
    }
    case TN_ESCAPE:
        if (filterScan) {
            // Stopped, the filter is taken back: every game again.
            StopFilter();
            // filterText still holds the old text, so the call below sees a change and rebuilds
            // the full list, starting the sort again if a column is chosen.
            window->SetFilterText("");
            Handle(TN_FILTERCHANGE);
        } else if (keyScan || sortJob) {
            StopSort();
            // The request goes back to the order on show, so the next header click starts from
            // what the user sees. A value of -1 means no sort.
            sortColumn = shownColumn;
            ascending = shownAscending;
            window->SetSortMark(shownColumn, shownAscending);
        } else {
            window->Hide();
        }
        break;
    default: return;
    }
    ShowCaption();
}

void GameTable::StartFilter() {
    // The scan gets its own copy because Handle assigns filterText before it stops the scan that
    // is running.
    const std::string text = filterText;
    filterScan = std::make_unique<StoreScan>(
        store, std::vector<ScanRange>{{1, count}}, [text] { return MakeTagTextJudge(text); }, Options());
    nextCaption = std::chrono::steady_clock::now();
}

void GameTable::StopFilter() { ended.Retire(std::move(filterScan)); }

void GameTable::StartSort() {
    if (sortColumn < 0) return;
    if (sortColumn == kGameColumn) {
        // BaseRows lists games in rising order, provided the filter's hits arrived that way, so
        // this column needs neither keys nor a thread.
        sortedRows = BaseRows();
        if (!ascending) std::reverse(sortedRows.begin(), sortedRows.end());
        shownColumn = sortColumn;
        shownAscending = ascending;
        ShowRows();
        return;
    }
    if (sortColumn == kFaultColumn) {
        // Rank 0 marks a game with a fault and 1 one without, indexed by game number with slot 0
        // unused. With five games and a fault in game 3, ascending order is 3, 1, 2, 4, 5.
        faultRank.assign(static_cast<size_t>(count) + 1, 1);
        for (const FaultLine& f : faults)
            if (f.game >= 1 && f.game <= count) faultRank[static_cast<size_t>(f.game)] = 0;
        StartSortJob();
        return;
    }
    // Keys are read for all games, not just the filtered ones, so a complete set serves again
    // after the filter changes.
    if (keyColumn == sortColumn && keysComplete) {
        StartSortJob();
        return;
    }
    keyColumn = sortColumn;
    keysComplete = false;
    keyText.clear();
    keyEnds.clear();
    const char* tag = kTags[sortColumn - 1];
    keyScan = std::make_unique<StoreScan>(
        store, std::vector<ScanRange>{{1, count}}, [tag] { return std::make_unique<KeyJudge>(tag); }, Options());
    nextCaption = std::chrono::steady_clock::now();
}

void GameTable::StartSortJob() {
    sortJob = std::make_unique<SortJob>();
    SortJob* job = sortJob.get();
    job->rows = BaseRows();
    const bool up = ascending;
    std::function<bool(int, int)> less;
    if (sortColumn == kFaultColumn) {
        less = [this, up](int a, int b) {
            const unsigned char ra = faultRank[static_cast<size_t>(a)], rb = faultRank[static_cast<size_t>(b)];
            if (ra != rb) return up ? ra < rb : ra > rb;
            return up ? a < b : a > b;
        };
    } else {
        // The keys stay as they are until the job is stopped or taken.
        auto key = [this](int g) {
            // Keys lie end to end in keyText, and keyEnds[g - 1] is where that of game g ends.
            // Keys "adams", "" and "li" give "adamsli" with ends 5, 5 and 7: game 2 is empty and
            // game 3 runs from 5 to 7.
            const size_t from = g > 1 ? keyEnds[static_cast<size_t>(g - 2)] : 0;
            return std::string_view(keyText).substr(from, keyEnds[static_cast<size_t>(g - 1)] - from);
        };
        less = [key, up](int a, int b) {
            const int c = NaturalCompare(key(a), key(b));
            if (c != 0) return up ? c < 0 : c > 0;
            // The game number settles equal keys, so the result does not depend on how the runs
            // were sorted.
            return up ? a < b : a > b;
        };
    }
    // The thread holds a bare pointer to the job and, through less, to this table, so it must be
    // joined before either goes away. StopSort and Take both join before they reset sortJob.
    job->thread = std::thread([job, less, w = wake] {
        // The caption follows the work, woken a few times a pass.
        job->finished = SortRows(job->rows, less, job->stop, [job, &w](int permille) {
            job->permille.store(permille);
            if (w) w();
        });
        // done is set before the last wake, so the Take which that wake brings finds the job
        // ended.
        job->done.store(true);
        if (w) w();
    });
    nextCaption = std::chrono::steady_clock::now();
}

void GameTable::StopSort() {
    ended.Retire(std::move(keyScan));
    // Half-read keys must not pass for a usable set; complete ones stay for the next sort on that
    // column.
    if (!keysComplete) keyColumn = -1;
    if (sortJob) {
        sortJob->stop.store(true);
        // Joining waits until SortRows next looks at stop, at worst after sorting one run or
        // merging 65536 rows.
        sortJob->thread.join();
        sortJob.reset();
    }
}

void GameTable::FaultsChanged() {
    if (!window) return;
    // faultRank was built from the earlier faults, so an order by fault, shown or in progress, is
    // made anew. Other orders only need their cells redrawn.
    if (sortColumn == kFaultColumn && (shownColumn == kFaultColumn || sortJob)) {
        StopSort();
        StartSort();
    }
    window->RefreshCells();
    ShowCaption();
}

// Moves finished work to its next stage: filter, then keys, then sort. It tests what is there
// instead of relying on the message, so a late or repeated wake does no harm.
void GameTable::Take() {
    ended.Sweep();
    if (!window) return;
    bool changed = false;
    if (filterScan) {
        const size_t before = filterRows.size();
        const ScanEnd end = filterScan->Take([this](const ScanHit& hit) { filterRows.push_back(hit.game); });
        if (filterRows.size() > before) window->AddRows(static_cast<int>(filterRows.size() - before));
        if (end != ScanEnd::Running) {
            // The failure and its game are read before the scan is handed to ended, after which
            // filterScan no longer holds it.
            const ReadStatus failure = filterScan->ReadFailure();
            const int at = filterScan->EndGame();
            ended.Retire(std::move(filterScan));
            changed = true;
            if (end == ScanEnd::ReadFailed) ShowReadFailure(window->HWindow, failure, at);
            if (sortColumn >= 0) StartSort();
        }
    }
    if (keyScan) {
        const ScanEnd end = keyScan->Take([this](const ScanHit& hit) {
            // Hits have to come in game order, since a key is later found by its position alone.
            keyText += hit.line;
            keyEnds.push_back(keyText.size());
        });
        if (end != ScanEnd::Running) {
            const ReadStatus failure = keyScan->ReadFailure();
            const int at = keyScan->EndGame();
            ended.Retire(std::move(keyScan));
            changed = true;
            // A scan may end early, and a missing key would make the comparison read past keyEnds,
            // so the count is checked as well.
            keysComplete = end == ScanEnd::Done && keyEnds.size() == static_cast<size_t>(count);
            if (keysComplete) {
                StartSortJob();
            } else {
                keyColumn = -1;
                sortColumn = shownColumn;
                ascending = shownAscending;
                window->SetSortMark(shownColumn, shownAscending);
                if (end == ScanEnd::ReadFailed) ShowReadFailure(window->HWindow, failure, at);
            }
        }
    }
    if (sortJob && sortJob->done.load()) {
        sortJob->thread.join();
        if (sortJob->finished) {
            sortedRows = std::move(sortJob->rows);
            shownColumn = sortColumn;
            shownAscending = ascending;
            ShowRows();
        }
        sortJob.reset();
        changed = true;
    }
    const auto now = std::chrono::steady_clock::now();
    if (changed || now >= nextCaption) {
        ShowCaption();
        nextCaption = now + kCaptionInterval;
    }
}

void GameTable::ShowCaption() {
    std::string caption = "Game List  [" + path + "]  ";
    const StoreScan* scan = filterScan ? filterScan.get() : keyScan.get();
    if (scan) {
        caption += filterScan ? "Searching game " : "Reading game ";
        // Judged counts finished games, so the one in work is the next; the cap keeps the number
        // from passing the total at the end.
        caption += GroupDigits(static_cast<unsigned long long>(std::min(scan->Judged() + 1, scan->Total())));
        caption += " of " + GroupDigits(static_cast<unsigned long long>(count));
    } else if (sortJob) {
        caption += "Sorting " + std::to_string(sortJob->permille.load() / 10) + "%";
    } else if (filtered) {
        caption += GroupDigits(static_cast<unsigned long long>(RowCount())) + " of " +
                   GroupDigits(static_cast<unsigned long long>(count)) + " games";
    } else {
        caption += GroupDigits(static_cast<unsigned long long>(count)) + " games";
    }
    window->SetCaption(caption.c_str());
}

// The reference lasts only until a later call empties the cache, so CellText returns a copy. A
// game whose tags could not be read is cached with empty cells until then.
const std::array<std::string, 7>& GameTable::RowTags(int game) {
    auto it = tags.find(game);
    if (it != tags.end()) return it->second;
    // Only the rows in view are asked for; a few screens' worth is kept.
    if (tags.size() >= 4096) tags.clear();
    std::array<std::string, 7>& row = tags[game];
    TagValue values[7] = {};
    if (store.ReadTagValues(game, kTags, 7, values, scratch) == ReadStatus::Done)
        for (int i = 0; i < 7; ++i)
            if (values[i].text) row[static_cast<size_t>(i)].assign(values[i].text, values[i].length);
    return row;
}

std::string GameTable::CellText(int row, int column) {
    const int game = GameAt(row);
    if (game < 1) return std::string();
    if (column == kGameColumn) return std::to_string(game);
    if (column == kFaultColumn) {
        // The binary search needs faults in rising game order, and it finds the first fault of a
        // game that has several.
        auto it =
            std::lower_bound(faults.begin(), faults.end(), game, [](const FaultLine& f, int g) { return f.game < g; });
        if (it == faults.end() || it->game != game) return std::string();
        // The diagnosis without the line's head, "Game 12 ".
        const std::string line = ErrorList.substr(it->at, it->length);
        // The search starts past the blank after "Game": in "Game 12 x" it finds the blank at 7,
        // and the text from 8 on is returned.
        const size_t blank = line.find(' ', 5);
        return blank == std::string::npos ? line : line.substr(blank + 1);
    }
    if (column < 1 || column >= kFaultColumn) return std::string();
    return RowTags(game)[static_cast<size_t>(column - 1)];
}

void TZelWindow::CMGameList() {
    if (LastMove == -1) return;
    if (!ListOfGames) {
        HWND w = HWindow;
        // The callback runs on worker threads, so it only posts a message and holds the window
        // handle by value; Take then runs where the window's messages are handled.
        ListOfGames =
            std::make_unique<GameTable>(this, 161, DataMan, FaultLines, [w] { PostMessage(w, WM_TABLESCANNED, 0, 0); });
    }
    ListOfGames->Open(FilePath);
}

void TZelWindow::HandleGameTableMsg(TMessage& msg) {
    if (!ListOfGames) return;
    if (msg.LParam != TN_ACTIVATE) {
        ListOfGames->Handle(static_cast<unsigned>(msg.LParam));
        return;
    }
    // The row is turned into a game through the current filter and order. The game is shown only
    // once the store holds it, which may not yet be so while the file is being read.
    const int g = ListOfGames->CurrentGame();
    if (g > 0 && LastMove != -1 && DataMan.IsGameStored(g)) ShowGameAt(g, 0);
}

void TZelWindow::WMTableScanned(TMessage&) {
    if (ListOfGames) ListOfGames->Take();
}
