#include "piece_store.h"

#include <algorithm>

namespace dexil {

namespace {
// Pieces are kept in memory in blocks of this size; a larger piece is a
// block of its own.
constexpr std::size_t BlockSize = std::size_t(1) << 20;
// A piece read from the file right after the one before it there is likely
// followed by the next: this much is read with it.
constexpr std::uint64_t ReadAhead = std::uint64_t(256) << 10;
} // namespace

PieceStore::PieceStore(std::size_t memoryBytes, SpillFile::Maker makeSpill)
    : memoryBytes_(memoryBytes), makeSpill_(std::move(makeSpill))
{
}

PieceStore::~PieceStore() = default;

void PieceStore::add(QByteArrayView piece)
{
    const auto length = std::size_t(piece.size());
    if (held_ + length > memoryBytes_) {
        if (!spill_)
            spill_ = makeSpill_();
        const auto at = std::uint64_t(spill_->size());
        spill_->append(piece);
        places_.push_back(Place{at, std::uint32_t(length), InFile});
        return;
    }
    if (blocks_.empty() || blocks_.back().size() + length > blocks_.back().capacity()) {
        blocks_.emplace_back();
        blocks_.back().reserve(std::max(BlockSize, length));
    }
    std::string& block = blocks_.back();
    places_.push_back(Place{std::uint64_t(block.size()), std::uint32_t(length),
                            std::uint32_t(blocks_.size() - 1)});
    block.append(piece.data(), length);
    held_ += length;
}

QByteArrayView PieceStore::piece(std::uint32_t n)
{
    const Place& place = places_[n];
    if (place.block != InFile)
        return QByteArrayView(blocks_[place.block].data() + place.at, qsizetype(place.length));
    const std::uint64_t end = place.at + place.length;
    if (place.at < readAt_ || end > readAt_ + read_.size()) {
        const std::uint64_t size = std::uint64_t(spill_->size());
        const std::uint64_t until =
            place.at == lastEnd_ ? std::min(size, std::max(end, place.at + ReadAhead)) : end;
        read_.resize(std::size_t(until - place.at));
        spill_->read(qint64(place.at), qint64(until - place.at), read_.data());
        readAt_ = place.at;
    }
    lastEnd_ = end;
    return QByteArrayView(read_.data() + (place.at - readAt_), qsizetype(place.length));
}

} // namespace dexil
