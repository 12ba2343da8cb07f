#pragma once

namespace dexil {

// The names of the program's own files in the folder it works in.

// The settings file, read at start-up and written when the program ends.
inline constexpr char SettingsFileName[] = "dexil.ini";
// The template database every new glossary is copied from, the first
// glossary included (see firstGlossary).
inline constexpr char TemplateDatabase[] = "dx-tpl.mdb";
// The help file, shipped beside the template.
inline constexpr char HelpFileName[] = "dexil.hlp";

} // namespace dexil
