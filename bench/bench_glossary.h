#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

namespace dexil::bench {

// The short term of generated record i: 50 characters, like a full term.
QString generatedTerm(int i);

// A glossary of `count` generated records (terms of 50 characters, a
// definition of a few sentences, 40 categories), built once and kept in
// the build tree for later runs.
QString generatedGlossary(int count);

// `db` made anew as a writable copy of the template glossary `templateFile`.
void freshGlossary(const QString& db, const QString& templateFile);

// The peak resident memory a stretch of work added, from Linux's
// high-water mark, which /proc/self/clear_refs sets back to the present
// size; -1 when the mark cannot be set back.
class PeakMemory {
public:
    // Starts a stretch: freed memory is given back first, so that the
    // stretch cannot reuse it unseen.
    void start();
    // The growth of the stretch in bytes.
    double growth() const;

private:
    static qint64 statusKb(QByteArrayView key);

    bool reset_ = false;
    qint64 before_ = 0;
};

} // namespace dexil::bench
