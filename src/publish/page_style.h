#pragma once

#include <QLocale>
#include <QString>
#include <QStringView>
#include <optional>

namespace dexil {

// The two looks of a published page: the designed page (the default, kept
// as it always was) and the modern HTML5 page with its indexes and search.
enum class PageStyle { Designed, Modern };

// "designed" or "modern", as the settings file and dexil-cli spell them.
QString pageStyleName(PageStyle style);

// The style of a name spelled exactly "designed" or "modern"; nothing for
// any other text.
std::optional<PageStyle> parsePageStyle(QStringView name);

// The style a settings value asks for: "modern" is the modern page, any
// other text (an absent key included) the designed one.
PageStyle pageStyleSetting(QStringView value);

// The page's language as a BCP 47 tag from the locale's name ("en_GB" is
// "en-GB"); the C and POSIX locales are "en".
QString pageLanguage(const QLocale& locale);

} // namespace dexil
