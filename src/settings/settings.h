#pragma once

#include "platform/program_files.h"
#include "settings/fixed_text.h"

#include <QString>
#include <cstdint>

namespace dexil {

// The main window's place when the settings file does not give one, in twips.
// Its geometry is not kept in Settings: it goes from the file to the window.
namespace MainWindowDefault {
inline constexpr int Left = 800;
inline constexpr int Top = 800;
inline constexpr int Height = 7000;
inline constexpr int Width = 10000;
} // namespace MainWindowDefault

// The user's preferences and the remembered window positions, shared by all
// windows for the whole run. Filled by loadSettings and written back by
// saveSettings; each field starts at the value used when the settings file
// lacks its key. Positions and sizes are in twips.
struct Settings {
    std::int16_t RptLeft = 800;
    std::int16_t RptTop = 800;
    std::int16_t RptHeight = 7000;
    std::int16_t RptWidth = 10000;

    std::int16_t PrefLeft = 2010;
    std::int16_t PrefTop = 2055;
    std::int16_t PrefHeight = 6000;
    std::int16_t PrefWidth = 5700;

    FixedText<15> BGColor{QStringLiteral("lightgray")};
    FixedText<15> TextColor{QStringLiteral("black")};
    std::int16_t PrintSmall = 0;
    std::int16_t PrintToFile = 0;
    FixedText<30> PrintFilename{QStringLiteral("dexil.prt")};
    std::int16_t PageBreak = 0;
    // "DEF", "UNNUM" or "NUM"; any other text is kept as it is.
    QString PubType = QStringLiteral("UNNUM");
    // Records per published page as decimal text.
    FixedText<4> ItemsPerPage{QStringLiteral("50")};
    std::int16_t DefExpDays = 90;
    std::int16_t BoldTerms = 1;
    // The look of a published page: "designed" or "modern"; any other text
    // is kept as it is and publishes the designed page.
    QString PageStyle = QStringLiteral("designed");
    // The glossary to open at start-up, held whole: a path of any length is
    // opened again at the next start. A file without the key means a first
    // start (see namesLastGlossary): the default is then not opened.
    QString LastFilename = QString::fromLatin1(TemplateDatabase);

    bool operator==(const Settings&) const = default;
};

} // namespace dexil
