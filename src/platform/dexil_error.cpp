/*
 * Copies the text into the base class first, because the members initialised afterwards move it
 * away.
 */
#include "dexil_error.h"

#include <utility>

namespace dexil {

DexilError::DexilError(int number, QString text, QString source)
    : std::runtime_error(text.toStdString()), number_(number), text_(std::move(text)),
      source_(std::move(source))
{
}

} // namespace dexil
