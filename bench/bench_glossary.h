#pragma once

#include <QString>

namespace dexil::bench {

// The short term of generated record i: 50 characters, like a full term.
QString generatedTerm(int i);

// A glossary of `count` generated records (terms of 50 characters, a
// definition of a few sentences, 40 categories), built once and kept in
// the build tree for later runs.
QString generatedGlossary(int count);

} // namespace dexil::bench
