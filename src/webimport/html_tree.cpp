#include "html_tree.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_set>

namespace dexil::html {

// The memory of one parse. Gumbo makes many small allocations and frees
// most of its temporaries at once; taking them from blocks of this arena,
// with a list of freed pieces for each size, is faster than malloc, wastes
// less on each piece, and frees the whole tree at once (gumbo's own freeing
// walks the tree recursively, which a deeply nested page would overflow).
class ParseArena {
public:
    ParseArena() = default;
    ~ParseArena()
    {
        for (void* big : big_)
            std::free(big);
    }
    ParseArena(const ParseArena&) = delete;
    ParseArena& operator=(const ParseArena&) = delete;

    static void* allocate(void* self, size_t size)
    {
        return static_cast<ParseArena*>(self)->take(size);
    }
    static void release(void* self, void* piece)
    {
        if (piece)
            static_cast<ParseArena*>(self)->give(piece);
    }

private:
    // Each piece has one header word: its size class, or 0 for a piece of
    // its own. Classes 1 to 32 are multiples of 8 bytes up to 256; the
    // classes above are powers of two up to 1 MB.
    static constexpr std::size_t Header = 8;
    static constexpr int SmallClasses = 32;
    static constexpr int Classes = SmallClasses + 12;
    static constexpr std::size_t BlockBytes = std::size_t(1) << 20;

    static int classOf(std::size_t size)
    {
        if (size <= 256)
            return int((size + 7) / 8) + (size == 0 ? 1 : 0);
        int c = SmallClasses + 1;
        for (std::size_t bytes = 512; bytes < size; bytes *= 2) {
            if (++c > Classes)
                return 0;
        }
        return c;
    }
    static std::size_t bytesOf(int c)
    {
        return c <= SmallClasses ? std::size_t(c) * 8 : std::size_t(512) << (c - SmallClasses - 1);
    }

    void* take(std::size_t size)
    {
        const int c = classOf(size);
        if (c == 0) {
            auto* piece = static_cast<char*>(std::malloc(size + Header));
            if (!piece)
                throw std::bad_alloc();
            std::memset(piece, 0, Header);
            big_.insert(piece);
            return piece + Header;
        }
        if (void* reused = free_[c]) {
            std::memcpy(&free_[c], reused, sizeof(void*));
            return reused;
        }
        const std::size_t need = bytesOf(c) + Header;
        if (std::size_t(end_ - next_) < need) {
            blocks_.push_back(std::make_unique<char[]>(std::max(BlockBytes, need)));
            next_ = blocks_.back().get();
            end_ = next_ + std::max(BlockBytes, need);
        }
        char* piece = next_;
        next_ += need;
        const std::uint64_t header = std::uint64_t(c);
        std::memcpy(piece, &header, Header);
        return piece + Header;
    }

    void give(void* piece)
    {
        char* start = static_cast<char*>(piece) - Header;
        std::uint64_t header;
        std::memcpy(&header, start, Header);
        if (header == 0) {
            big_.erase(start);
            std::free(start);
            return;
        }
        std::memcpy(piece, &free_[header], sizeof(void*));
        free_[header] = piece;
    }

    std::vector<std::unique_ptr<char[]>> blocks_;
    char* next_ = nullptr;
    char* end_ = nullptr;
    void* free_[Classes + 1] = {};
    std::unordered_set<void*> big_;
};

GumboTree::GumboTree(QByteArrayView utf8) : arena(std::make_unique<ParseArena>())
{
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = &ParseArena::allocate;
    options.deallocator = &ParseArena::release;
    options.userdata = arena.get();
    // Parse errors are not reported, and each would keep a copy of the
    // open elements: on a deeply nested page, memory without end.
    options.max_errors = 0;
    output = gumbo_parse_with_options(&options, utf8.data(), static_cast<size_t>(utf8.size()));
}

// The arena frees the whole tree at once.
GumboTree::~GumboTree() = default;

} // namespace dexil::html
