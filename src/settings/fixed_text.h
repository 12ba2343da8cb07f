#pragma once

#include "platform/text_cut.h"

#include <QString>

namespace dexil {

// A text field of fixed width: any value assigned is cut to at most Width
// characters, so the field never holds more than its width. Nothing is
// added to reach the width.
template <int Width> class FixedText {
    static_assert(Width > 0, "a text field holds at least one character");

public:
    static constexpr int width = Width;

    FixedText() = default;
    explicit FixedText(const QString& text) : text_(cutToCharacters(text, Width)) {}

    FixedText& operator=(const QString& text)
    {
        text_ = cutToCharacters(text, Width);
        return *this;
    }

    const QString& text() const { return text_; }
    bool isEmpty() const { return text_.isEmpty(); }
    void clear() { text_.clear(); }

    bool operator==(const FixedText&) const = default;
    bool operator==(const QString& text) const { return text_ == text; }

private:
    QString text_;
};

} // namespace dexil
