#pragma once

#include "find_index.h"
#include "platform/dexil_error.h"

#include <QObject>
#include <QThreadPool>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace dexil {

// Runs Find's work off the window's thread: reading a glossary into a
// FindIndex, and searching it a block of entries at a time. The window's
// thread never waits for either: each new search or load drops the one
// before it (a generation number the worker checks between blocks), and
// the results are handed back through the event loop, the first ones as
// soon as they are found. Signals arrive in the thread that owns this
// object, and only for the latest search or load.
class FindSearch final : public QObject {
    Q_OBJECT

public:
    // Entries searched between two looks at the generation number.
    static constexpr std::size_t BlockSize = 16384;

    explicit FindSearch(QObject* parent = nullptr);
    // Drops the work in progress and waits for the worker to see it.
    ~FindSearch() override;
    FindSearch(const FindSearch&) = delete;
    FindSearch& operator=(const FindSearch&) = delete;

    // Reads the glossary file at `path` in the background; indexReady() or
    // loadFailed() follows. The index in use stays until then.
    void load(const QString& path, bool withTexts);
    bool loading() const { return loading_; }
    // Puts an index in use at once (an index made in memory).
    void setIndex(std::shared_ptr<const FindIndex> index);
    const std::shared_ptr<const FindIndex>& index() const { return index_; }

    // Starts searching the index in use for `text`, folded; found() brings
    // the matching entries in index order, finished() the end. Without an
    // index nothing is searched: start again after indexReady().
    void start(const QString& text, FindScope scope);
    // Drops the search in progress: no more found() or finished() for it.
    void cancel();
    bool searching() const { return searching_; }

signals:
    void indexReady();
    void loadFailed(const dexil::DexilError& error);
    // More entries of the latest search, after those already brought.
    void found(const std::vector<std::uint32_t>& entries);
    void finished();

private:
    // Runs `work` in the owner's thread if the search it belongs to is
    // still the latest.
    template <typename Work> void post(quint64 generation, Work work);

    QThreadPool pool_;
    std::shared_ptr<const FindIndex> index_;
    std::atomic<quint64> generation_{0};
    std::atomic<quint64> loadGeneration_{0};
    bool searching_ = false;
    bool loading_ = false;
};

} // namespace dexil
