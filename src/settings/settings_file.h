#pragma once

#include "platform/dexil_error.h"
#include "platform/window_geometry.h"
#include "settings/settings.h"

#include <QString>
#include <functional>
#include <optional>

namespace dexil {

// Fills every field of settings from the INI file and places the main
// window, giving it left, top, height and width in that order, each as soon
// as it is read. Never fails: a key that cannot be read takes its default.
// Numbers for the 16-bit fields that exceed 32767 are held as 32767; the
// main window's own numbers are passed on whole.
// A file that exists but is not read (a FIFO, a device, a folder, a file
// larger than 1 MB, one that cannot be opened) gives every key its default,
// and is returned as the failure to read it.
// First the temporaries that a save killed before its end left beside the
// file are removed (see removeSaveLeftovers).
std::optional<DexilError> loadSettings(Settings& settings, WindowGeometry& mainWindow,
                                       const QString& iniFile);

// Whether the settings file names a last glossary at all: it holds the key
// LastFilename, empty or not. No file, one that cannot be read, or one
// without the key means a first start, whatever the default of the field.
bool namesLastGlossary(const QString& iniFile);

// Removes the temporaries a settings save leaves when it is killed before
// it renames its new file into place: regular files beside `iniFile` named
// like it with a dot and six letters after it ("dexil.ini.AbCdEf"). Links,
// other files and files elsewhere are left alone.
void removeSaveLeftovers(const QString& iniFile);

// What came of a settings save.
struct SettingsSave {
    // The file could not be read or written, and is as it was.
    std::optional<DexilError> failure;
    // A text with a line break cannot be written and was left out; the
    // other keys were saved.
    bool keysLeftOut = false;

    // Whether every key was saved.
    bool done() const { return !failure && !keysLeftOut; }
};

// Writes all 23 keys, and PageStyle when it is not "designed" or the file
// holds it already, in their fixed order, from settings, the main window's
// current geometry and currentFile (the open database, saved as
// LastFilename), then saves the file once, whole.
SettingsSave saveSettings(const Settings& settings, const WindowGeometry& mainWindow,
                          const QString& currentFile, const QString& iniFile);

// The settings file a program without a window (dexil-cli) reads: `given`
// when it is not empty (--settings), else the dexil.ini of `currentFolder`
// when there is one, else the one of the program folder. `programFolder` is
// asked only then, as finding it may create the user's folder; an empty
// answer (no program folder) gives an empty name: the defaults.
QString settingsFileToRead(const QString& given, const QString& currentFolder,
                           const std::function<QString()>& programFolder);

} // namespace dexil
