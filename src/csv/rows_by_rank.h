#pragma once

#include "platform/spill_file.h"

#include <QByteArrayView>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dexil {

// The rows of an export set aside by their place in the order they are
// written in (their rank), known as each comes, to be given back in that
// order once all have come. Ranks are grouped in buckets of neighbouring
// ranks; each bucket's rows go to a temporary file in blocks of their own,
// so a bucket is read back whole in a few long reads however the rows
// came, and memory holds a block for each bucket and one bucket at most.
class RowsByRank {
public:
    // `rows` ranks, from 0. The file is made by `makeSpill` when the first
    // block is full; its failures throw as SpillFile's do.
    RowsByRank(std::uint32_t rows, SpillFile::Maker makeSpill);
    ~RowsByRank();
    RowsByRank(const RowsByRank&) = delete;
    RowsByRank& operator=(const RowsByRank&) = delete;

    // Keeps the row of rank `rank`; a rank is given once.
    void add(std::uint32_t rank, QByteArrayView row);
    // Gives the rows to `write` in the order of their ranks, a rank never
    // given left out, until it returns false; false then.
    bool writeInOrder(const std::function<bool(QByteArrayView row)>& write);

private:
    struct Place {
        std::uint32_t block = NoBlock;
        std::uint32_t offset = 0; // in the block
        std::uint32_t length = 0;
    };
    struct Block {
        std::uint32_t bucket;
        qint64 start = -1; // in the file, once written
        std::uint32_t length = 0;
    };
    static constexpr std::uint32_t NoBlock = UINT32_MAX;
    void writeBlock(std::uint32_t bucket);

    std::uint32_t ranksPerBucket_;
    SpillFile::Maker makeSpill_;
    std::unique_ptr<SpillFile> spill_;
    std::vector<Place> places_;
    std::vector<Block> blocks_;
    // Each bucket's block being filled (NoBlock for none), and its bytes.
    std::vector<std::uint32_t> filling_;
    std::vector<std::string> fillingBytes_;
};

} // namespace dexil
