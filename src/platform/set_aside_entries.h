#pragma once

#include "spill_file.h"

#include <QByteArrayView>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace dexil {

// Entries (a page's, an export's rows) set aside in a temporary file while
// the rest of a long run is made. Each entry belongs to a group (a page by
// category groups them by heading, an export by their places); the entries
// of one group are kept together, a block at a time, so that reading a
// group's entries in the order they came, or a whole group at once, reads
// the file in long runs, not an entry at a time.
class SetAsideEntries {
public:
    // Entries kept `inGroups` are read back one by one (entry()); the
    // others only all together, in the order they came (writeAll()).
    SetAsideEntries(std::unique_ptr<SpillFile> file, bool inGroups);

    // Entry number count() before the call. The groups past the first
    // few share one.
    void add(QByteArrayView lines, std::uint32_t group = 0);
    std::uint32_t count() const { return count_; }
    // Gives every entry to `write`, runs of them at a time, in the order
    // they came.
    void writeAll(const std::function<void(QByteArrayView entries)>& write);
    // The lines of entry `n`, valid until the next call.
    QByteArrayView entry(std::uint32_t n);
    // The lines of the entries numbered in `order`, from the first on, as
    // far as they lie one after another in what is read at once (entries
    // of a group read in the order they came): one view for the run, valid
    // until the next call. `taken`: how many entries it holds, at least 1.
    QByteArrayView entries(std::span<const std::uint32_t> order, size_t& taken);
    // Reads every entry of `group` into memory at once, in a few long reads,
    // for groupEntry() to give in any order until the next call.
    void readGroup(std::uint32_t group);
    // Entry `n` of the group read last.
    QByteArrayView groupEntry(std::uint32_t n) const;

private:
    struct Block {
        std::uint32_t group;
        qint64 start = -1; // in the file, once written
        std::uint32_t length = 0;
    };
    struct Entry {
        std::uint32_t block;
        std::uint32_t offset; // in the block
        std::uint32_t length;
    };
    void writeBlock(std::uint32_t block);
    // `nextFollows`: the entry after it in the file is read next.
    QByteArrayView entry(std::uint32_t n, bool nextFollows);
    std::uint32_t openBlock(std::uint32_t group);

    std::unique_ptr<SpillFile> file_;
    bool inGroups_;
    std::uint32_t count_ = 0;
    std::vector<Block> blocks_;
    std::vector<Entry> entries_;
    // Each group's block being filled, and its bytes.
    std::vector<std::uint32_t> filling_;
    std::vector<std::string> fillingBytes_;
    // The bytes last read, from where in the file, and where the last
    // entry read ended.
    std::string read_;
    qint64 readStart_ = -1;
    qint64 lastEnd_ = -1;
    // The group read whole, and where each of its blocks' bytes are.
    std::string groupBytes_;
    std::vector<const char*> blockData_;
};

} // namespace dexil
