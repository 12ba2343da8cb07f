#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dexil {

// What Find matches a typed text against.
enum class FindScope {
    Term,         // the short term only
    TermAndTexts, // the short term, the definition and the other notes
};

// One record as the find index is given it (the tests and benchmarks build
// an index from these; a glossary file is read into them).
struct FindRecord {
    qint64 rowid = 0;
    std::string term;       // UTF-8, as stored
    std::string definition; // UTF-8; read only for TermAndTexts
    std::string notes;      // UTF-8; read only for TermAndTexts
    std::string category;   // UTF-8; tells records of one term apart
};

// A text (UTF-8) as one short line for a list's row: runs of white space
// and control characters (line ends included) become one blank, and a text
// longer than `characters` is cut there and ends with "…".
std::string definitionExcerpt(std::string_view text, int characters = 40);

// A glossary's terms in memory, in the order of their folded form, for
// Find: the term as stored (what the list shows), its folded form and its
// row number; with texts, the folded definition and notes too. Each kind of
// text is kept in one block, every entry ended by a zero byte, so a search
// scans one block with memmem and maps its hits back to entries.
// Immutable once built, so worker threads may search it while the window
// reads it.
class FindIndex {
public:
    FindIndex() = default;
    FindIndex(std::vector<FindRecord> records, bool withTexts);

    // Reads every record of the glossary file at `path` through a read-only
    // connection of its own, in one pass: the row number and the term, and
    // with `withTexts` the definition and the notes. The category and the
    // start of the definition are read afterwards only for the records
    // whose terms are shared. Nothing is written to the file. Throws DexilError: FileNotFound,
    // NotAGlossary, Locked, Other. `stopped`, asked now and then, ends a load nobody waits for any
    // more early, with an empty index.
    static FindIndex load(const QString& path, bool withTexts,
                          const std::function<bool()>& stopped = {});

    std::size_t size() const { return rowids_.size(); }
    bool hasTexts() const { return hasTexts_; }

    qint64 rowid(std::size_t entry) const { return rowids_[entry]; }
    QString term(std::size_t entry) const;
    // What tells the entry's record apart from the others whose term Find
    // cannot tell from its own (equal once folded): its category when no
    // other of them has it, otherwise the start of its definition, quoted.
    // Empty for a term of one record, and where neither is there.
    QString detail(std::size_t entry) const;

    // Appends to `hits`, in index order, the entries of [from, to) whose
    // text in `scope` holds `folded` (a text already folded with foldUtf8).
    // An empty text matches every entry. TermAndTexts on an index without
    // texts matches terms only.
    void search(std::string_view folded, FindScope scope, std::size_t from, std::size_t to,
                std::vector<std::uint32_t>& hits) const;

private:
    struct Block {
        std::string bytes;               // every entry's text, each ended by '\0'
        std::vector<std::size_t> starts; // entry i is at starts[i]; starts[size] is the end
        void add(std::string_view text);
        std::string_view of(std::size_t entry) const
        {
            return std::string_view(bytes).substr(starts[entry],
                                                  starts[entry + 1] - starts[entry] - 1);
        }
    };
    static void searchBlock(const Block& block, std::string_view folded, std::size_t from,
                            std::size_t to, std::vector<std::uint32_t>& hits);

    // The records as they are read, each kind of text in one block, before
    // they are put in order: a block costs no allocation a record.
    struct Gathered {
        std::vector<qint64> rowids;
        Block terms;  // as stored
        Block folded; // the folded terms
        Block texts;  // the folded definition, '\0', the folded notes
        Gathered();
        void add(qint64 rowid, std::string_view term, std::string_view definition,
                 std::string_view notes, bool withTexts);
    };
    FindIndex(Gathered gathered, bool withTexts);

    // Hands the category and the definition (or its start) of each record
    // of `rowids` (in ascending order) to `found`, in that order; false when
    // stopped.
    using Found =
        std::function<void(qint64 rowid, std::string_view category, std::string_view definition)>;
    using Lookup = std::function<bool(const std::vector<qint64>& rowids, const Found& found)>;
    // Finds the entries whose folded term is shared and gives them their
    // details, read through `lookup`. False when the lookup was stopped.
    bool describeShared(const Lookup& lookup);

    std::vector<qint64> rowids_;
    Block terms_;  // the terms as stored
    Block folded_; // the folded terms
    Block texts_;  // the folded definition, '\0', the folded notes
    // The entries with a detail, in ascending order, and their details.
    std::vector<std::uint32_t> detailed_;
    Block details_;
    bool hasTexts_ = false;
};

} // namespace dexil
