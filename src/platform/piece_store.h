#pragma once

#include "spill_file.h"

#include <QByteArrayView>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dexil {

// Pieces of bytes kept in the order they come, to be read back in another
// order once all have come (records written in an order known only at the
// end). The first pieces stay in memory, up to a bound; the rest go to a
// temporary file, so memory stays flat however many come.
class PieceStore {
public:
    // `memoryBytes`: how many bytes of pieces are kept in memory; the file
    // is made by `makeSpill` when the first piece past them comes. Its
    // failures throw as SpillFile's do.
    PieceStore(std::size_t memoryBytes, SpillFile::Maker makeSpill);
    ~PieceStore();
    PieceStore(const PieceStore&) = delete;
    PieceStore& operator=(const PieceStore&) = delete;

    // Room for as many pieces, when it is known.
    void reserve(std::uint32_t pieces) { places_.reserve(pieces); }
    // Keeps the piece as number count() before the call.
    void add(QByteArrayView piece);
    std::uint32_t count() const { return std::uint32_t(places_.size()); }
    // Piece `n`, valid until the next call.
    QByteArrayView piece(std::uint32_t n);

private:
    // In memory: in block `block` from `at`; in the file: from `at` there.
    struct Place {
        std::uint64_t at;
        std::uint32_t length;
        std::uint32_t block;
    };
    static constexpr std::uint32_t InFile = UINT32_MAX;

    std::size_t memoryBytes_;
    std::size_t held_ = 0; // bytes of pieces in memory
    SpillFile::Maker makeSpill_;
    std::unique_ptr<SpillFile> spill_;
    std::vector<std::string> blocks_;
    std::vector<Place> places_;
    // The bytes last read from the file, from where, and where the piece
    // read last ended there.
    std::string read_;
    std::uint64_t readAt_ = 0;
    std::uint64_t lastEnd_ = UINT64_MAX;
};

} // namespace dexil
