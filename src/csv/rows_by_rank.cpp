/*
 * Hands rows that come in any order back by rank, with full blocks kept in a spill file. A rank
 * divided by ranksPerBucket_ gives its bucket; add() gathers the bucket's rows in one block,
 * writeBlock() moves that block to the file when the next row would not fit, and places_ holds
 * block, offset and length by rank. After the last add(), writeInOrder() loads one bucket at a
 * time and walks its ranks.
 */
#include "rows_by_rank.h"

#include <algorithm>

namespace dexil {

namespace {
// A bucket's block; a larger row is a block of its own.
constexpr std::size_t BlockSize = std::size_t(256) << 10;
// At most this many buckets: a block in memory for each.
constexpr std::uint32_t MaxBuckets = 64;
// Keeps a small export from being cut into thin buckets: up to 262144 rows (4096 * 64), a bucket
// holds 4096 ranks.
constexpr std::uint32_t MinRanksPerBucket = 4096;
} // namespace

RowsByRank::RowsByRank(std::uint32_t rows, SpillFile::Maker makeSpill)
    : ranksPerBucket_(std::max(MinRanksPerBucket, (rows + MaxBuckets - 1) / MaxBuckets)),
      makeSpill_(std::move(makeSpill)), places_(rows)
{
    // 10000 rows make 10000 / 4096 + 1 = 3 buckets, and rank 9999 falls in bucket 2. With no rows
    // there is still one bucket.
    const std::uint32_t buckets = rows / ranksPerBucket_ + 1;
    filling_.assign(buckets, NoBlock);
    fillingBytes_.resize(buckets);
}

RowsByRank::~RowsByRank() = default;

void RowsByRank::writeBlock(std::uint32_t bucket)
{
    if (!spill_)
        spill_ = makeSpill_();
    Block& block = blocks_[filling_[bucket]];
    std::string& bytes = fillingBytes_[bucket];
    // Taken before the append, so it is where this block begins. Places name a block by its
    // number, not its position, so those already recorded stay good.
    block.start = spill_->size();
    block.length = std::uint32_t(bytes.size());
    spill_->append(QByteArrayView(bytes));
    bytes.clear();
    filling_[bucket] = NoBlock;
}

void RowsByRank::add(std::uint32_t rank, QByteArrayView row)
{
    const std::uint32_t bucket = rank / ranksPerBucket_;
    std::string& bytes = fillingBytes_[bucket];
    const auto length = std::size_t(row.size());
    if (filling_[bucket] != NoBlock && bytes.size() + length > BlockSize)
        writeBlock(bucket);
    if (filling_[bucket] == NoBlock) {
        blocks_.push_back(Block{bucket});
        filling_[bucket] = std::uint32_t(blocks_.size() - 1);
        bytes.reserve(std::max(BlockSize, length));
    }
    places_[rank] = Place{filling_[bucket], std::uint32_t(bytes.size()), std::uint32_t(length)};
    bytes.append(row.data(), length);
}

bool RowsByRank::writeInOrder(const std::function<bool(QByteArrayView row)>& write)
{
    // Each bucket's blocks, in the order they were made.
    std::vector<std::vector<std::uint32_t>> bucketBlocks(filling_.size());
    for (std::uint32_t b = 0; b < blocks_.size(); ++b)
        bucketBlocks[blocks_[b].bucket].push_back(b);
    std::string read;
    std::vector<const char*> blockData(blocks_.size(), nullptr);
    for (std::uint32_t bucket = 0; bucket < bucketBlocks.size(); ++bucket) {
        // The bucket's blocks in the file, read one after another into one
        // buffer; the block still being filled is read where it is.
        std::size_t size = 0;
        // The sizes are summed first because growing the buffer between reads could move it and
        // leave pointers in blockData dangling.
        for (const std::uint32_t b : bucketBlocks[bucket]) {
            if (blocks_[b].start >= 0)
                size += blocks_[b].length;
        }
        read.resize(size);
        std::size_t at = 0;
        for (const std::uint32_t b : bucketBlocks[bucket]) {
            if (blocks_[b].start < 0) {
                blockData[b] = fillingBytes_[bucket].data();
                continue;
            }
            spill_->read(blocks_[b].start, blocks_[b].length, read.data() + at);
            blockData[b] = read.data() + at;
            at += blocks_[b].length;
        }
        const auto first = std::size_t(bucket) * ranksPerBucket_;
        // The last bucket may be short, or empty when the rows divide evenly.
        const std::size_t end = std::min(places_.size(), first + ranksPerBucket_);
        for (std::size_t rank = first; rank < end; ++rank) {
            const Place& place = places_[rank];
            if (place.block == NoBlock)
                continue;
            if (!write(
                    QByteArrayView(blockData[place.block] + place.offset, qsizetype(place.length))))
                return false;
        }
    }
    return true;
}

} // namespace dexil
