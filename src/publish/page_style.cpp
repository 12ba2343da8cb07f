/*
 * Converts page styles to and from their names, strictly or with a fallback to the designed page,
 * and turns a locale into a language tag.
 */
#include "page_style.h"

namespace dexil {

QString pageStyleName(PageStyle style)
{
    return style == PageStyle::Modern ? QStringLiteral("modern") : QStringLiteral("designed");
}

std::optional<PageStyle> parsePageStyle(QStringView name)
{
    if (name == u"designed")
        return PageStyle::Designed;
    if (name == u"modern")
        return PageStyle::Modern;
    return std::nullopt;
}

PageStyle pageStyleSetting(QStringView value)
{
    return value == u"modern" ? PageStyle::Modern : PageStyle::Designed;
}

QString pageLanguage(const QLocale& locale)
{
    QString name = locale.name();
    // Both checks come before the underscore is replaced, since a name such as "C" has none and
    // would pass through as a language.
    if (locale.language() == QLocale::C || name.isEmpty() || name == u"C" || name == u"POSIX")
        return QStringLiteral("en");
    name.replace(u'_', u'-');
    return name;
}

} // namespace dexil
