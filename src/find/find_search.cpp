/*
 * Loads an index and searches it on a worker thread, and brings the outcome back to this object's
 * thread as signals. Two counters, one for loads and one for searches, tell what is still wanted:
 * work that carries an older number stops early or has its results dropped. The worker never
 * changes index_, loading_ or searching_ itself; it queues those changes to this object's thread.
 */
#include "find_search.h"

#include "text_fold.h"

#include <QElapsedTimer>
#include <QMetaObject>

namespace dexil {

namespace {

// Hits found meanwhile are handed on at most this often, so that a search
// matching most of a large glossary does not flood the event loop.
constexpr qint64 PostIntervalMs = 15;

} // namespace

FindSearch::FindSearch(QObject* parent) : QObject(parent)
{
    // One worker: a dropped search ends within a block, so the next one
    // starts almost at once, and searches never run side by side.
    pool_.setMaxThreadCount(1);
}

FindSearch::~FindSearch()
{
    // Raising both counters makes running work stop at its next check. The wait must follow,
    // because that work uses this object's members.
    ++generation_;
    ++loadGeneration_;
    pool_.waitForDone();
}

template <typename Work> void FindSearch::post(quint64 generation, Work work)
{
    QMetaObject::invokeMethod(
        this,
        [this, generation, work = std::move(work)]() mutable {
            // Checked on arrival as well, because the search may have been cancelled or replaced
            // while the call sat in the queue.
            if (generation == generation_.load())
                work();
        },
        Qt::QueuedConnection);
}

void FindSearch::load(const QString& path, bool withTexts)
{
    const quint64 generation = ++loadGeneration_;
    loading_ = true;
    pool_.start([this, path, withTexts, generation] {
        const auto stopped = [this, generation] { return generation != loadGeneration_.load(); };
        std::shared_ptr<const FindIndex> index;
        std::optional<DexilError> failure;
        try {
            index = std::make_shared<const FindIndex>(FindIndex::load(path, withTexts, stopped));
        } catch (const DexilError& error) {
            failure = error;
        }
        // A dropped load comes back with an empty index, which must not be taken for a real one.
        if (stopped())
            return;
        QMetaObject::invokeMethod(
            this,
            [this, generation, index = std::move(index), failure = std::move(failure)] {
                if (generation != loadGeneration_.load())
                    return;
                loading_ = false;
                if (failure) {
                    emit loadFailed(*failure);
                    return;
                }
                // Set before the signal, so that a slot can start a search at once.
                index_ = index;
                emit indexReady();
            },
            Qt::QueuedConnection);
    });
}

void FindSearch::setIndex(std::shared_ptr<const FindIndex> index)
{
    // A load still under way would otherwise replace the index set here. It will no longer clear
    // loading_ either, so that is done now.
    ++loadGeneration_;
    loading_ = false;
    // Hits are entry numbers of the old index and would name the wrong terms in the new one.
    cancel();
    index_ = std::move(index);
}

void FindSearch::cancel()
{
    ++generation_;
    searching_ = false;
}

void FindSearch::start(const QString& text, FindScope scope)
{
    // The previous search is dropped even when there is no index; in that case neither found nor
    // finished follows.
    const quint64 generation = ++generation_;
    searching_ = false;
    if (!index_)
        return;
    searching_ = true;
    // The captured pointer keeps this index alive for the worker even if index_ is replaced
    // meanwhile. The text is folded once here, as the index compares folded texts.
    pool_.start([this, generation, index = index_, scope, needle = foldText(text).toStdString()] {
        std::vector<std::uint32_t> hits;
        QElapsedTimer sincePost;
        sincePost.start();
        bool posted = false;
        for (std::size_t from = 0; from < index->size(); from += BlockSize) {
            if (generation != generation_.load())
                return;
            index->search(needle, scope, from, from + BlockSize, hits);
            // The first hits go out at once; later ones gather in `hits` until 15 ms have passed
            // since the last post.
            if (!hits.empty() && (!posted || sincePost.elapsed() >= PostIntervalMs)) {
                post(generation, [this, entries = std::move(hits)] { emit found(entries); });
                hits = {};
                posted = true;
                sincePost.restart();
            }
        }
        if (!hits.empty())
            post(generation, [this, entries = std::move(hits)] { emit found(entries); });
        // Queued calls arrive in the order they were posted, so finished comes after the last
        // found.
        post(generation, [this] {
            searching_ = false;
            emit finished();
        });
    });
}

} // namespace dexil
