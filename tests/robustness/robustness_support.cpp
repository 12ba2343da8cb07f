#include "robustness_support.h"

#include "glossary_fixture.h"
#include "records/store_error.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dexil::test {

namespace {

QString folderOf(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

// A real glossary of some size, so that half of it is a truncated database.
QString wholeGlossary(const QString& path)
{
    std::vector<QString> terms;
    for (int i = 0; i < 2000; ++i)
        terms.push_back(QStringLiteral("term number %1 with some length to it").arg(i));
    makeGlossary(path, terms);
    return path;
}

QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char& b : bytes)
        b = char(generator.bounded(256));
    return bytes;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write test file");
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read test file");
    return file.readAll();
}

} // namespace

FileSnapshot FileSnapshot::of(const QString& path)
{
    FileSnapshot snapshot;
    snapshot.folderEntries =
        QDir(folderOf(path))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDir::Name);
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return snapshot;
    snapshot.exists = true;
    snapshot.size = status.st_size;
    snapshot.modifiedNs = qint64(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(&file);
        snapshot.sha256 = hash.result().toHex();
    }
    return snapshot;
}

void PrintTo(const FileSnapshot& snapshot, std::ostream* out)
{
    if (!snapshot.exists)
        *out << "(no file)";
    else
        *out << snapshot.size << " bytes, sha256 " << snapshot.sha256.left(16).toStdString()
             << "..., modified at " << snapshot.modifiedNs << " ns";
    *out << "; folder: " << snapshot.folderEntries.join(QStringLiteral(", ")).toStdString();
}

bool runningAsRoot()
{
    return geteuid() == 0;
}

ReadOnly::ReadOnly(QString path) : path_(std::move(path)), isFolder_(QFileInfo(path_).isDir())
{
    const auto readable = QFile::ReadOwner | QFile::ReadUser | QFile::ReadGroup | QFile::ReadOther;
    const auto enterable = QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther;
    if (!QFile::setPermissions(path_, isFolder_ ? readable | enterable : readable))
        throw std::runtime_error("cannot make the test file read-only");
}

ReadOnly::~ReadOnly()
{
    // Writable again, so that the scratch folder can be removed.
    const auto owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
    QFile::setPermissions(path_, isFolder_ ? owner | QFile::ExeOwner | QFile::ExeUser : owner);
}

FailingFolder::FailingFolder(Kind kind, QString path) : kind_(kind), path_(std::move(path))
{
    if (kind_ == Kind::ReadOnly) {
        if (runningAsRoot())
            skipReason_ = QStringLiteral("root may write any file, so permissions cannot make a "
                                         "folder read-only");
        return;
    }
    if (!runningAsRoot()) {
        skipReason_ = QStringLiteral("only root may mount the small tmpfs of a full disk");
        return;
    }
    if (::mount("tmpfs", QFile::encodeName(path_).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                "size=64k,mode=0755") != 0) {
        skipReason_ = QStringLiteral("a tmpfs cannot be mounted here: %1")
                          .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    mounted_ = true;
}

FailingFolder::~FailingFolder()
{
    readOnly_.reset();
    // Detached, as the test's current folder may still be inside it.
    if (mounted_)
        ::umount2(QFile::encodeName(path_).constData(), MNT_DETACH);
}

void FailingFolder::fail()
{
    if (kind_ == Kind::ReadOnly) {
        readOnly_.emplace(path_);
        return;
    }
    // Whole blocks until the disk refuses one, then single bytes for what is left.
    QFile filler(path_ + QStringLiteral("/filler"));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw std::runtime_error("cannot create the filler of the full disk");
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size()) {
    }
    while (filler.write("f", 1) == 1) {
    }
}

QString FailingFolder::reasonText() const
{
    return kind_ == Kind::FullDisk ? QStringLiteral("No space left on device")
                                   : QStringLiteral("ermission denied");
}

OtherProgram::OtherProgram(const QString& path, const char* begin)
{
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READWRITE,
                        nullptr) != SQLITE_OK)
        throw std::runtime_error("the other program cannot open the glossary");
    exec(begin);
    open_ = true;
    // The first read takes the read lock a plain BEGIN only announces.
    exec("SELECT count(*) FROM sqlite_master");
}

OtherProgram::~OtherProgram()
{
    if (open_)
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
}

void OtherProgram::exec(const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "";
        sqlite3_free(error);
        throw std::runtime_error("the other program's SQL failed: " + message);
    }
}

void OtherProgram::commit()
{
    exec("COMMIT");
    open_ = false;
}

std::vector<CliRun> runCliTogether(const std::vector<QStringList>& commands, const QString& folder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C"));
    std::vector<std::unique_ptr<QProcess>> processes;
    for (const QStringList& arguments : commands) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        process->setWorkingDirectory(folder);
        process->start(QStringLiteral(DEXIL_PROGRAM_DIR "/dexil-cli"), arguments);
        processes.push_back(std::move(process));
    }
    std::vector<CliRun> runs;
    for (auto& process : processes) {
        CliRun run;
        // Generous: a run may wait out the store's busy timeout first.
        if (process->waitForFinished(120000) && process->exitStatus() == QProcess::NormalExit)
            run.exitCode = process->exitCode();
        run.out = QString::fromUtf8(process->readAllStandardOutput());
        run.err = QString::fromUtf8(process->readAllStandardError());
        runs.push_back(run);
    }
    return runs;
}

CliRun runCliProgram(const QStringList& arguments, const QString& folder)
{
    return runCliTogether({arguments}, folder).front();
}

void PrintTo(const BadDatabase& bad, std::ostream* out)
{
    *out << bad.name;
}

std::string caseName(const ::testing::TestParamInfo<BadDatabase>& info)
{
    return info.param.name;
}

const std::vector<BadDatabase>& badDatabases()
{
    using Condition = BadDatabase::Condition;
    static const std::vector<BadDatabase> cases = {
        {"Missing", [](const QString& f) { return f + "/absent.mdb"; }, ErrorNumber::FileNotFound,
         "does not exist"},
        {"Empty",
         [](const QString& f) {
             writeFile(f + "/empty.mdb", {});
             return f + "/empty.mdb";
         },
         ErrorNumber::NotAGlossary, "is empty"},
        {"RandomBytes",
         [](const QString& f) {
             writeFile(f + "/random.mdb", randomBytes(8192, 42));
             return f + "/random.mdb";
         },
         ErrorNumber::NotAGlossary, "is not a glossary database"},
        {"TruncatedCopy",
         [](const QString& f) {
             const QByteArray whole = readFile(wholeGlossary(f + "/whole.tmp"));
             QFile::remove(f + "/whole.tmp");
             writeFile(f + "/cut.mdb", whole.left(whole.size() / 2));
             return f + "/cut.mdb";
         },
         ErrorNumber::NotAGlossary, "truncated"},
        {"DamagedPages",
         [](const QString& f) {
             // The header and schema page are whole; the table's pages are noise.
             QByteArray bytes = readFile(wholeGlossary(f + "/damaged.mdb"));
             const qsizetype page = 4096;
             bytes.replace(page, bytes.size() - page, randomBytes(bytes.size() - page, 7));
             writeFile(f + "/damaged.mdb", bytes);
             return f + "/damaged.mdb";
         },
         ErrorNumber::NotAGlossary, "damaged"},
        {"NoGlossaryTable",
         [](const QString& f) {
             execSql(f + "/other.mdb", "CREATE TABLE Customers (Name TEXT)");
             return f + "/other.mdb";
         },
         ErrorNumber::NotAGlossary, "no glossary table (TPNote)"},
        {"MissingColumns",
         [](const QString& f) {
             execSql(f + "/partial.mdb",
                     "CREATE TABLE TPNote (ShortDesc TEXT, Note830 TEXT, Extra TEXT)");
             return f + "/partial.mdb";
         },
         ErrorNumber::NotAGlossary,
         "lacks the column(s) Log, category, subcategory, PubFlag, NewFlag, EntryDate, "
         "ExpireDate"},
        {"WithoutRowNumbers",
         [](const QString& f) {
             execSql(f + "/norowid.mdb",
                     "CREATE TABLE TPNote (ShortDesc TEXT PRIMARY KEY, Note830, Log, category, "
                     "subcategory, PubFlag, NewFlag, EntryDate, ExpireDate) WITHOUT ROWID");
             return f + "/norowid.mdb";
         },
         ErrorNumber::NotAGlossary, "WITHOUT ROWID"},
        {"ColumnsHidingEveryRowNumber",
         [](const QString& f) {
             execSql(f + "/hidden.mdb",
                     "CREATE TABLE TPNote (rowid, _rowid_, oid, ShortDesc, Note830, Log, category, "
                     "subcategory, PubFlag, NewFlag, EntryDate, ExpireDate);"
                     "INSERT INTO TPNote (rowid, _rowid_, oid, ShortDesc) VALUES (1, 1, 1, 'a')");
             return f + "/hidden.mdb";
         },
         ErrorNumber::NotAGlossary, "hide its row numbers"},
        {"ReadOnlyFile",
         [](const QString& f) {
             makeGlossary(f + "/kept.mdb", std::vector<QString>{"kept"});
             return f + "/kept.mdb";
         },
         ErrorNumber::ReadOnly, "is read-only", Condition::ReadOnlyFile},
        {"ReadOnlyFolder",
         [](const QString& f) {
             QDir(f).mkdir(QStringLiteral("shelf"));
             makeGlossary(f + "/shelf/kept.mdb", std::vector<QString>{"kept"});
             return f + "/shelf/kept.mdb";
         },
         ErrorNumber::ReadOnly, "The folder of", Condition::ReadOnlyFolder},
        {"LockedByAnotherProgram",
         [](const QString& f) {
             makeGlossary(f + "/busy.mdb", std::vector<QString>{"busy"});
             return f + "/busy.mdb";
         },
         ErrorNumber::Locked, "locked by another program", Condition::Locked},
    };
    return cases;
}

BadCondition::BadCondition(const BadDatabase& bad, const QString& path)
{
    switch (bad.condition) {
    case BadDatabase::Condition::None:
        break;
    case BadDatabase::Condition::ReadOnlyFile:
        readOnly_.emplace(path);
        break;
    case BadDatabase::Condition::ReadOnlyFolder:
        readOnly_.emplace(folderOf(path));
        break;
    case BadDatabase::Condition::Locked:
        // An exclusive lock keeps readers out as well as writers.
        other_.emplace(path, "BEGIN EXCLUSIVE");
        break;
    }
}

BadCondition::~BadCondition() = default;

void makeOddGlossary(const QString& path)
{
    execSql(path, "CREATE TABLE TPNote (ShortDesc INTEGER, Note830 BLOB, Log REAL, "
                  "category INTEGER, subcategory BLOB, PubFlag TEXT, NewFlag BLOB, "
                  "EntryDate INTEGER, ExpireDate REAL);"
                  // A number for a term, a text with a NUL in it as bytes, a
                  // number for notes and category, bytes that are no UTF-8,
                  // flags that are no yes or no, dates that are numbers.
                  "INSERT INTO TPNote VALUES (42, x'61626300646566', 3.5, 7, x'c328', "
                  "'maybe', x'01', 20260101, 1.5);"
                  "INSERT INTO TPNote VALUES (NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
                  "NULL);"
                  "INSERT INTO TPNote VALUES ('plain', 'An ordinary definition.', 'notes', "
                  "'Fruit', 'Red', 0, 1, 'not a date', '2099-01-01');");
}

} // namespace dexil::test
