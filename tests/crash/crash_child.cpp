// The program the crash tests start and kill. Each sub-command does one kind
// of work through the program's own code and writes a line to stdout after
// each piece of work is committed, so the test knows what must survive:
//
//   crash_child import --db FILE --in LIST [--batch-ms N]
//       imports the list; "<records committed>" after each batch, "done <n>" at the end.
//       Without --batch-ms it runs importDefinitionFile as the program does.
//   crash_child save --db FILE --run N
//       runs the Save loop of crash_plan.h; "<step>" after each commit.
//   crash_child settings --ini FILE
//       saves settings A and B in turn for ever; "<save>" after each.
#include "crash_plan.h"
#include "import/definition_import.h"
#include "platform/clock.h"
#include "platform/window_geometry.h"
#include "records/record_store.h"
#include "settings/settings_file.h"

#include <QCoreApplication>
#include <QStringList>
#include <cerrno>
#include <cstdio>
#include <unistd.h>

using namespace dexil;

namespace {

// Straight to the pipe with write(2): the line is out before the next step
// starts, with no buffer that a kill could lose.
void report(const QByteArray& line)
{
    const QByteArray bytes = line + '\n';
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n =
            ::write(STDOUT_FILENO, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            _exit(4);
        written += n;
    }
}

int fail(const QString& text)
{
    std::fprintf(stderr, "crash_child: %s\n", qPrintable(text));
    return 3;
}

QString option(const QStringList& arguments, const QString& name)
{
    const qsizetype at = arguments.indexOf(name);
    return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : QString();
}

int runImport(const QStringList& arguments)
{
    const QString db = option(arguments, QStringLiteral("--db"));
    const QString list = option(arguments, QStringLiteral("--in"));
    const QString batchMs = option(arguments, QStringLiteral("--batch-ms"));
    const SystemClock clock;
    Database database = Database::open(db);
    RecordSet noteSet = database.openRecordSet(QStringLiteral("TPNote"));
    const auto onCommit = [](qint64 committed) { report(QByteArray::number(committed)); };

    ImportResult result;
    if (batchMs.isEmpty()) {
        result = importDefinitionFile(list, database, noteSet, clock, 90, onCommit);
    } else {
        TextFile file = readTextFile(list);
        if (file.failure)
            return fail(file.failure->text());
        EncodedLines lines(std::move(file.bytes));
        GlossarySink sink(database, noteSet, clock, 90, batchMs.toLongLong());
        sink.setCommitObserver(onCommit);
        result = importDefinitions(lines, sink);
        sink.finish();
        result.stored = sink.committed();
    }
    if (!result.complete())
        return fail(result.message());
    report("done " + QByteArray::number(result.stored));
    return 0;
}

int runSaves(const QStringList& arguments)
{
    const QString db = option(arguments, QStringLiteral("--db"));
    const int run = option(arguments, QStringLiteral("--run")).toInt();
    Database database = Database::open(db);
    RecordSet noteSet = database.openRecordSet(QStringLiteral("TPNote"));
    for (int step = 0;; ++step) {
        const crash::SaveStep s = crash::saveStep(run, step);
        if (s.kind == crash::SaveStep::Kind::New) {
            noteSet.startNew();
        } else {
            noteSet.findFirst(u"ShortDesc", s.term);
            if (noteSet.noMatch())
                return fail(QStringLiteral("no record \"%1\" at step %2").arg(s.term).arg(step));
            if (s.kind == crash::SaveStep::Kind::Delete) {
                noteSet.deleteCurrent();
                report(QByteArray::number(step));
                continue;
            }
            noteSet.startEdit();
        }
        for (const auto& [field, value] : s.values)
            noteSet.setValue(field, value);
        noteSet.commit();
        report(QByteArray::number(step));
    }
}

// A main window's geometry as plain numbers.
class Geometry final : public WindowGeometry {
public:
    explicit Geometry(const crash::SettingsImage& image)
        : left_(image.left), top_(image.top), height_(image.height), width_(image.width)
    {
    }
    void setLeft(int twips) override { left_ = twips; }
    void setTop(int twips) override { top_ = twips; }
    void setHeight(int twips) override { height_ = twips; }
    void setWidth(int twips) override { width_ = twips; }
    int left() const override { return left_; }
    int top() const override { return top_; }
    int height() const override { return height_; }
    int width() const override { return width_; }

private:
    int left_, top_, height_, width_;
};

int runSettings(const QStringList& arguments)
{
    const QString ini = option(arguments, QStringLiteral("--ini"));
    const crash::SettingsImage images[] = {crash::settingsA(), crash::settingsB()};
    for (qint64 save = 0;; ++save) {
        const crash::SettingsImage& image = images[save % 2];
        if (!saveSettings(image.settings, Geometry(image), image.currentFile, ini).done())
            return fail(QStringLiteral("saveSettings failed at save %1").arg(save));
        report(QByteArray::number(save));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    const QString command = arguments.value(0);
    try {
        if (command == u"import")
            return runImport(arguments);
        if (command == u"save")
            return runSaves(arguments);
        if (command == u"settings")
            return runSettings(arguments);
    } catch (const DexilError& error) {
        return fail(error.text());
    }
    return fail(QStringLiteral("usage: crash_child import|save|settings ..."));
}
