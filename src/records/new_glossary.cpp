/*
 * Makes a new glossary by copying a template database, and the template's lock file if it has one,
 * under a checked name. The name check returns its error as a value; createGlossary throws it, and
 * builds paths from the name only once it has passed. The refusals that can be foreseen come
 * before the first copy, then the database is written, then the lock file. firstGlossary takes the
 * same route for the glossary of a first start and accepts one that appeared meanwhile. No state
 * is kept between calls except the files themselves.
 */
#include "new_glossary.h"

#include "platform/dexil_error.h"
#include "platform/save_file.h"
#include "platform/shown_path.h"
#include "platform/text_cut.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace dexil {

namespace {

const QString Source = QStringLiteral("Dexil.New");

[[noreturn]] void fail(int number, const QString& text)
{
    throw DexilError(number, text, Source);
}

// Characters that file names on Linux, macOS or Windows cannot hold, so a
// new glossary can be carried to any of them.
bool forbiddenInFileNames(QChar c)
{
    return QStringView(u"/\\:*?\"<>|").contains(c);
}

// Format characters count too: they are invisible, such as a zero-width joiner or a mark that
// reverses text direction, so two names could look alike and still differ.
bool isControl(QChar c)
{
    return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
}

} // namespace

// The first rule broken decides the text. The test for an empty name has to stay ahead of the last
// one, since front() and back() need at least one character.
std::optional<DexilError> newGlossaryNameProblem(const QString& name)
{
    const auto refused = [](const QString& text) {
        return DexilError(ErrorNumber::InvalidFileName, text, Source);
    };
    if (name.isEmpty())
        return refused(QStringLiteral("You need a filename, up to 30 characters first."));
    if (characterCount(name) > NewGlossaryNameLength)
        return refused(
            QStringLiteral("The name \"%1\" is too long: a new database's name has at most %2 "
                           "characters.")
                .arg(name)
                .arg(NewGlossaryNameLength));
    for (QChar c : name) {
        if (isControl(c))
            return refused(
                QStringLiteral("A file name cannot hold control characters. Type a name of "
                               "letters and digits."));
        // A separator must not get through: absoluteFilePath would follow "sub/x" into another
        // folder, and would take "/x" as it stands, ignoring the folder given.
        if (forbiddenInFileNames(c))
            return refused(
                QStringLiteral("A file name cannot hold the character %1, so \"%2\" cannot be "
                               "the name of a new database. Type a name without a folder.")
                    .arg(c)
                    .arg(name));
    }
    if (name.contains(u".."))
        return refused(
            QStringLiteral("A file name cannot hold \"..\", so \"%1\" cannot be the name of a "
                           "new database.")
                .arg(name));
    // Only the ends are looked at: "my list" and "a.b" pass, while " list" and "list." are
    // refused.
    if (name.front().isSpace() || name.back().isSpace() || name.front() == u'.' ||
        name.back() == u'.')
        return refused(
            QStringLiteral("A file name cannot begin or end with a blank or a dot, so \"%1\" "
                           "cannot be the name of a new database.")
                .arg(name));
    return std::nullopt;
}

QString createGlossary(const QDir& folder, const QString& name, const QString& openDatabase,
                       ExistingTarget existing, int busyTimeoutMs)
{
    return createGlossary(folder, folder, name, openDatabase, existing, busyTimeoutMs);
}

QString createGlossary(const QDir& templateFolder, const QDir& folder, const QString& name,
                       const QString& openDatabase, ExistingTarget existing, int busyTimeoutMs)
{
    if (const std::optional<DexilError> refused = newGlossaryNameProblem(name))
        throw *refused;

    const QString templateDatabase =
        templateFolder.absoluteFilePath(QString::fromLatin1(TemplateDatabase));
    const QString templateLockFile =
        templateFolder.absoluteFilePath(QString::fromLatin1(TemplateLockFile));
    // The extension is appended, not substituted, so the name "a.b" gives "a.b.mdb".
    const QString database = folder.absoluteFilePath(name + QStringLiteral(".mdb"));
    const QString lockFile = folder.absoluteFilePath(name + QStringLiteral(".ldb"));

    if (!QFileInfo::exists(templateDatabase))
        fail(ErrorNumber::FileNotFound,
             QStringLiteral("The template database \"%1\" is missing, so no new database can be "
                            "made.")
                 .arg(shownPath(templateDatabase)));
    if (sameFile(database, templateDatabase))
        fail(ErrorNumber::FileInUse, QStringLiteral("\"%1\" is the template itself; a new database "
                                                    "needs another name.")
                                         .arg(shownPath(database)));
    // Holds with Replace as well. An empty `openDatabase` means there is none to protect.
    if (!openDatabase.isEmpty() && sameFile(database, openDatabase))
        fail(ErrorNumber::FileInUse,
             QStringLiteral("\"%1\" is the database Dexil has open, so it cannot be replaced. "
                            "Choose another name.")
                 .arg(shownPath(database)));

    // There is no lock file to copy unless the template has one.
    const bool withLockFile = QFileInfo::exists(templateLockFile);
    QStringList targets{database};
    if (withLockFile)
        targets << lockFile;
    // Refused before the question whether to replace an existing file:
    // what is not a regular file is never replaced.
    for (const QString& target : targets) {
        // Thrown anew with the same number and text, so that the error carries this file's Source
        // instead of the copy's.
        if (const std::optional<DexilError> refused = copyTargetProblem(target))
            fail(refused->number(), refused->text());
    }
    if (existing == ExistingTarget::Refuse) {
        // Both are checked before either is written, so a refusal leaves nothing behind.
        for (const QString& target : targets) {
            if (QFileInfo::exists(target))
                fail(ErrorNumber::FileExists,
                     QStringLiteral("The file \"%1\" exists already.").arg(shownPath(target)));
        }
    }

    // `existing` is passed on because the copy tests the target again: with Refuse, a file that
    // appeared since the check above still ends in FileExists.
    copyGlossary(templateDatabase, database, existing, busyTimeoutMs);
    if (withLockFile) {
        try {
            copyFileWhole(templateLockFile, lockFile, existing);
        } catch (const DexilError& error) {
            // The database stays in place, so the text says so. The number is kept because
            // firstGlossary decides by it.
            throw DexilError(error.number(),
                             QStringLiteral("The database \"%1\" was created, but not its lock "
                                            "file: %2")
                                 .arg(shownPath(database), error.text()),
                             error.source());
        }
    }
    return database;
}

QString firstGlossary(const QDir& folder, int busyTimeoutMs)
{
    const QString path = folder.absoluteFilePath(QString::fromLatin1(FirstGlossary));
    if (QFileInfo::exists(path))
        return path;
    try {
        // createGlossary adds ".mdb" itself, so it gets "glossary" and arrives at `path` again.
        // Those 8 characters are just within NewGlossaryNameLength; a longer FirstGlossary would
        // be refused.
        return createGlossary(folder, QFileInfo(path).completeBaseName(), QString(),
                              ExistingTarget::Refuse, busyTimeoutMs);
    } catch (const DexilError& error) {
        // Another instance that made it meanwhile made the same copy.
        if (error.number() == ErrorNumber::FileExists && QFileInfo::exists(path))
            return path;
        // FileExists can also come from a lock file left without its database: "glossary.ldb" is
        // there but `path` is not, so there is nothing to return.
        throw;
    }
}

} // namespace dexil
