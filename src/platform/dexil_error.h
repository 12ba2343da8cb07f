#pragma once

#include <QString>
#include <stdexcept>

namespace dexil {

// Error numbers the program's logic tests, and the numbers of the other
// failures the store reports. The window code compares against these names.
namespace ErrorNumber {
inline constexpr int TypeMismatch = 13;      // a text is not a date, a value of the wrong kind
inline constexpr int InvalidFileName = 52;   // a name that cannot be a file's name
inline constexpr int FileExists = 58;        // a file to be created exists already
inline constexpr int FileInUse = 70;         // a file that must not be replaced while in use
inline constexpr int ObjectNotSet = 91;      // no database / record set is open
inline constexpr int InvalidFormat = 321;    // a file that is not of the kind expected
inline constexpr int InvalidNull = 94;       // an empty value used where a value is needed
inline constexpr int NotEditing = 3020;      // a field written with no edit or new record pending
inline constexpr int NoCurrentRecord = 3021; // empty set, before first, after last, or deleted
inline constexpr int Duplicate = 3022;       // a unique index refused the change
inline constexpr int FileNotFound = 3024;    // the database file does not exist
inline constexpr int RolledBack = 3034;      // SQLite rolled the open transaction back
inline constexpr int ReadOnly = 3051;        // the file or its folder cannot be written
inline constexpr int FileMoved = 3044;       // the open file was deleted, renamed or replaced
inline constexpr int TermTooLong = 3163;     // a short term longer than 50 characters
inline constexpr int RecordDeleted = 3167;   // another program deleted the record
inline constexpr int Locked = 3260;          // another program holds the file locked
inline constexpr int UnknownField = 3265;    // no such field in the glossary table
inline constexpr int ValueRequired = 3314;   // a NOT NULL rule of the table refused an empty value
inline constexpr int RuleViolated = 3317;    // another constraint of the table refused the change
inline constexpr int RuleNotRun = 3320;      // a trigger or rule of the table that is not run
inline constexpr int NotAGlossary = 3343;    // not SQLite, damaged, truncated or without TPNote
inline constexpr int ObjectClosed = 3420;    // the record set's database was closed
inline constexpr int NoSuchTable = 3078;     // a table other than TPNote was asked for
inline constexpr int DiskFull = 3026;        // no space left on the device
inline constexpr int DiskError = 3043;       // the operating system could not read or write
inline constexpr int Other = 3146;           // any other failure of the database engine
} // namespace ErrorNumber

// A failure of the store or of a conversion, as the logic reports it:
// a number the logic can test, a text a user can read, and the component
// that raised it.
class DexilError : public std::runtime_error {
public:
    DexilError(int number, QString text, QString source);

    int number() const noexcept { return number_; }
    const QString& text() const noexcept { return text_; }
    const QString& source() const noexcept { return source_; }

private:
    int number_;
    QString text_;
    QString source_;
};

} // namespace dexil
