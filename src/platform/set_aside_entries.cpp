/*
 * Keeps entries in a spill file, either as one plain stream or sorted into blocks by group. In
 * groups, each entry is appended to its group's block in memory, and the block goes to the file
 * when the next entry would overfill it or when one of its entries is read. An index of blocks and
 * entries finds them again. Single reads and runs share one read buffer and its position, while a
 * group read whole has a buffer of its own.
 */
#include "set_aside_entries.h"

#include <algorithm>

namespace dexil {

namespace {
// A block of one group's entries; an entry larger than this is a block of its own.
constexpr size_t BlockSize = size_t(256) << 10;
// Groups beyond these share the last one's blocks.
constexpr std::uint32_t MaxGroups = 64;
// Marks a group that has no block being filled.
constexpr std::uint32_t NoBlock = UINT32_MAX;
} // namespace

SetAsideEntries::SetAsideEntries(std::unique_ptr<SpillFile> file, bool inGroups)
    : file_(std::move(file)), inGroups_(inGroups)
{
}

std::uint32_t SetAsideEntries::openBlock(std::uint32_t group)
{
    blocks_.push_back(Block{group});
    return std::uint32_t(blocks_.size() - 1);
}

void SetAsideEntries::writeBlock(std::uint32_t block)
{
    // The block's place is the file's size before the append, so it must be taken first.
    // Afterwards the group has no open block, and its next entry starts a new one.
    const std::uint32_t group = blocks_[block].group;
    std::string& bytes = fillingBytes_[group];
    blocks_[block].start = file_->size();
    blocks_[block].length = std::uint32_t(bytes.size());
    file_->append(QByteArrayView(bytes));
    bytes.clear();
    filling_[group] = NoBlock;
}

void SetAsideEntries::add(QByteArrayView lines, std::uint32_t group)
{
    ++count_;
    if (!inGroups_) {
        file_->append(lines);
        return;
    }
    group = std::min(group, MaxGroups - 1);
    // Both vectors grow together, before the reference below is taken, since growing them would
    // leave it dangling.
    if (group >= filling_.size()) {
        filling_.resize(group + 1, NoBlock);
        fillingBytes_.resize(group + 1);
    }
    std::string& bytes = fillingBytes_[group];
    // With 200 KiB held, a 100 KiB entry would pass 256 KiB, so the block is written and the entry
    // opens the next. An oversized entry is still stored whole, as the test looks only at a block
    // already open.
    if (filling_[group] != NoBlock && bytes.size() + size_t(lines.size()) > BlockSize)
        writeBlock(filling_[group]);
    if (filling_[group] == NoBlock) {
        filling_[group] = openBlock(group);
        bytes.reserve(BlockSize);
    }
    entries_.push_back(
        Entry{filling_[group], std::uint32_t(bytes.size()), std::uint32_t(lines.size())});
    bytes.append(lines.data(), size_t(lines.size()));
}

void SetAsideEntries::writeAll(const std::function<void(QByteArrayView entries)>& write)
{
    if (inGroups_) {
        for (std::uint32_t n = 0; n < count_; ++n)
            write(entry(n));
        return;
    }
    // The entries lie in the file in the order they came: it is read
    // straight through.
    std::string& block = read_;
    const qint64 size = file_->size();
    for (qint64 at = 0; at < size;) {
        const qint64 length = std::min<qint64>(size - at, qint64(1) << 20);
        block.resize(size_t(length));
        file_->read(at, length, block.data());
        write(QByteArrayView(block));
        at += length;
    }
    // The buffer now holds bytes from the streaming pass, so the recorded position must not match
    // a later entry.
    readStart_ = -1;
}

QByteArrayView SetAsideEntries::entry(std::uint32_t n)
{
    return entry(n, false);
}

QByteArrayView SetAsideEntries::entry(std::uint32_t n, bool nextFollows)
{
    const Entry& e = entries_[n];
    const Block& block = blocks_[e.block];
    // Reading an entry of an unfinished block closes that block early. The reference stays good,
    // because writeBlock() changes the element in place.
    if (block.start < 0)
        writeBlock(e.block);
    const qint64 start = block.start + e.offset;
    const qint64 end = start + e.length;
    // Reads only when the entry is not wholly inside the bytes held.
    if (readStart_ < 0 || start < readStart_ || end > readStart_ + qint64(read_.size())) {
        // An entry that follows the last one read is likely followed by the
        // next: the rest of its block is read with it. Otherwise it alone.
        const qint64 until = start == lastEnd_ || nextFollows ? block.start + block.length : end;
        read_.resize(size_t(until - start));
        file_->read(start, until - start, read_.data());
        readStart_ = start;
    }
    lastEnd_ = end;
    return QByteArrayView(read_.data() + (start - readStart_), e.length);
}

QByteArrayView SetAsideEntries::entries(std::span<const std::uint32_t> order, size_t& taken)
{
    const auto follows = [&](std::uint32_t a, std::uint32_t b) {
        return entries_[b].block == entries_[a].block &&
               entries_[b].offset == entries_[a].offset + entries_[a].length;
    };
    // `order` must not be empty. Telling entry() that the second follows the first makes it read
    // the rest of the block, so the run can go on without another read.
    const QByteArrayView first = entry(order[0], order.size() > 1 && follows(order[0], order[1]));
    const qint64 heldEnd = readStart_ + qint64(read_.size());
    taken = 1;
    qsizetype length = first.size();
    for (; taken < order.size(); ++taken) {
        const Entry& e = entries_[order[taken]];
        const Block& block = blocks_[e.block];
        const qint64 start = block.start + e.offset;
        // Stops at an entry not yet written, one that does not start where the last ended, or one
        // past the bytes held. Moving lastEnd_ along lets the next call see that it continues the
        // run.
        if (block.start < 0 || start != lastEnd_ || start + e.length > heldEnd)
            break;
        lastEnd_ = start + e.length;
        length += e.length;
    }
    return QByteArrayView(first.data(), length);
}

void SetAsideEntries::readGroup(std::uint32_t group)
{
    group = std::min(group, MaxGroups - 1);
    blockData_.assign(blocks_.size(), nullptr);
    size_t size = 0;
    for (const Block& block : blocks_) {
        if (block.group == group && block.start >= 0)
            size += block.length;
    }
    // Sized in full before any pointer into it is stored, because growing it later could move the
    // bytes.
    groupBytes_.resize(size);
    size_t at = 0;
    for (std::uint32_t b = 0; b < blocks_.size(); ++b) {
        const Block& block = blocks_[b];
        if (block.group != group)
            continue;
        // The block still being filled is read where it is.
        if (block.start < 0) {
            // This pointer holds only until the group's buffer changes, so add() must not come
            // between readGroup() and groupEntry().
            blockData_[b] = fillingBytes_[group].data();
            continue;
        }
        file_->read(block.start, block.length, groupBytes_.data() + at);
        blockData_[b] = groupBytes_.data() + at;
        at += block.length;
    }
}

QByteArrayView SetAsideEntries::groupEntry(std::uint32_t n) const
{
    // `n` must belong to the group last read: blocks of other groups have a null pointer here.
    const Entry& e = entries_[n];
    return QByteArrayView(blockData_[e.block] + e.offset, e.length);
}

} // namespace dexil
