// Kills a program with SIGKILL at random moments while it writes one kind of
// the tool's files over an older one (soak-writer, the product's own writers),
// and looks at what is left under the file's name: a complete file of the
// generation before (the older file intact) or of the one being written, never
// a half or broken one. The gas CSV of a run is its header and whole rows so
// far; the history database passes its integrity check and holds every record
// that was reported written.
#include <chrono>
#include <random>
#include <thread>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "ProfileFile.h"
#include "SoakFiles.h"
#include "SoakSupport.h"

namespace {

using namespace soakfiles;
using soak::Tally;

// Older is the generation last reported complete and Newer the one after it. RunInProgress can
// come only from the gas CSV, whose rows are written in place. Missing and Broken both end the
// rounds for that kind and count as a lost older file.
enum class Left { Older, Newer, RunInProgress, Missing, Broken };

// A file that cannot be opened reads the same as an empty one, so Check asks whether the file
// exists before it calls this.
QByteArray Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The expected bytes are made afresh from the generation number, so nothing has to be kept from
// the writer. Settings and history are judged by their contents instead and get the empty default.
QByteArray Content(Kind kind, std::uint32_t g)
{
    switch (kind) {
    case Kind::EventLog: return EventCsv(g);
    case Kind::StatusLog: return StatusCsv(g);
    case Kind::Eeprom: return EepromCsv(g);
    case Kind::GasCsv: return GasCsv(g);
    default: return {};
    }
}

// Which generation the settings file holds, as the tool reads it: -1 when it
// cannot be read or is not whole.
long long SettingsGeneration(const QString& path)
{
    ProfileFile file(path);
    if (!file.load())
        return -1;
    bool ok1 = false, ok2 = false;
    const long long gen = file.value(QStringLiteral("SOAK"), QStringLiteral("GEN")).toLongLong(&ok1);
    const long long end = file.value(QStringLiteral("SOAK"), QStringLiteral("END")).toLongLong(&ok2);
    // GEN and END must both parse and agree, so a file with one of them absent, or taken from
    // another generation, is not whole.
    if (!ok1 || !ok2 || gen != end || gen < 0)
        return -1;
    // Each fill value depends on the generation, so a file mixing the keys of two generations
    // fails here even when GEN and END agree.
    for (int key = 0; key < kFillKeys; ++key)
        if (file.rawValue(QStringLiteral("SOAK"), FillKey(key)) != Fill(std::uint32_t(gen), key))
            return -1;
    return gen;
}

// The database is judged by its records, one for each generation from 0 on. With last = 4 there
// must be 5 records up to HistoryId(4). A total of 5 is then Older, 6 is Newer, and any other
// total stays Broken. Failed integrity and lost records are also tallied apart from the verdict.
Left CheckHistory(const QString& path, std::uint32_t last, Tally& t)
{
    if (!QFile::exists(path))
        return Left::Missing;
    Left left = Left::Broken;
    const QString name = QStringLiteral("soak-check");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            const bool whole = q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next() &&
                               q.value(0).toString() == QLatin1String("ok");
            q.finish();
            QSqlQuery older(db);
            older.prepare(QStringLiteral("SELECT count(*) FROM records WHERE id <= ?"));
            older.addBindValue(HistoryId(last));
            const bool haveOlder = older.exec() && older.next() && older.value(0).toLongLong() == (long long)last + 1;
            older.finish();
            QSqlQuery all(db);
            // A failed query gives -1, which matches neither accepted total.
            const long long total = all.exec(QStringLiteral("SELECT count(*) FROM records")) && all.next() ? all.value(0).toLongLong() : -1;
            all.finish();
            if (!whole)
                ++t["history_integrity_failures"];
            if (!haveOlder)
                ++t["history_records_lost"];
            if (whole && haveOlder && total == (long long)last + 1)
                left = Left::Older;
            else if (whole && haveOlder && total == (long long)last + 2)
                left = Left::Newer;
            db.close();
        }
    }
    // Qt wants no QSqlDatabase or QSqlQuery still using a connection when it is removed. The inner
    // block above has destroyed them by now.
    QSqlDatabase::removeDatabase(name);
    return left;
}

// What is under the file's name after a kill, when generation `last` was the
// last one reported complete.
Left Check(Kind kind, const QString& path, std::uint32_t last, Tally& t)
{
    if (kind == Kind::History)
        return CheckHistory(path, last, t);
    if (!QFile::exists(path))
        return Left::Missing;
    if (kind == Kind::Settings) {
        const long long gen = SettingsGeneration(path);
        // The -1 of an unreadable or partial file equals neither generation and so falls through
        // to Broken.
        return gen == last ? Left::Older : gen == last + 1 ? Left::Newer : Left::Broken;
    }
    const QByteArray bytes = Read(path);
    if (bytes == Content(kind, last))
        return Left::Older;
    const QByteArray next = Content(kind, last + 1);
    if (bytes == next)
        return Left::Newer;
    // A gas file cut short passes only if it is a prefix of the next generation, ends on a row
    // boundary and holds the full header. Header and three whole rows pass; a cut within a row,
    // half a header or an empty file is Broken.
    if (kind == Kind::GasCsv && next.startsWith(bytes) && bytes.endsWith("\r\n")) {
        QByteArray header;
        for (const QByteArray& line : GasHeader(last + 1))
            header += line + "\r\n";
        if (bytes.startsWith(header))
            return Left::RunInProgress;
    }
    return Left::Broken;
}

// Temporary files the killed writer left beside the final name; removed.
int RemoveLeftovers(const QString& folder, Kind kind)
{
    QDir dir(folder);
    int n = 0;
    for (const QString& f : dir.entryList({FileName(kind) + QStringLiteral(".*.tmp")}, QDir::Files)) {
        dir.remove(f);
        ++n;
    }
    return n;
}

// An unfinished last line stays in pending for the next call, so the caller keeps one buffer per
// process. "done 12\ndo" yields "done 12" and leaves "do". A report cut off by the kill is
// therefore never read as a shorter number.
QStringList Lines(QByteArray& pending, QProcess& p)
{
    pending += p.readAllStandardOutput();
    QStringList lines;
    int eol;
    while ((eol = pending.indexOf('\n')) >= 0) {
        lines << QString::fromUtf8(pending.left(eol));
        pending.remove(0, eol + 1);
    }
    return lines;
}

// Each round starts from a whole file of generation last, lets the writer go on from last + 1,
// kills it and judges the file. A missing or broken file ends the rounds early, and main counts
// the kills that were not made.
Tally Kills(Kind kind, const QString& writer, int rounds, std::uint32_t seed)
{
    Tally t;
    QTemporaryDir dir;
    const QString folder = dir.path();
    const QString path = QDir(folder).filePath(FileName(kind));
    const QString kindName = QString::fromLatin1(Name(kind));
    std::mt19937 rng(seed);
    // The older file: generation 0, written whole.
    {
        QProcess first;
        first.start(writer, {kindName, folder, QStringLiteral("0"), QStringLiteral("1")});
        if (!first.waitForFinished(60000) || first.exitCode() != 0) {
            ++t["writer_failures"];
            return t;
        }
    }
    std::uint32_t last = 0;
    double generationSeconds = 0.02;  // a running mean of one generation's time
    for (int round = 0; round < rounds; ++round) {
        QProcess p;
        p.start(writer, {kindName, folder, QString::number(last + 1), QStringLiteral("0")});
        QByteArray pending;
        bool ready = false;
        // Waiting for "ready" keeps the program's start-up time out of the random window.
        while (!ready && p.waitForReadyRead(30000))
            for (const QString& line : Lines(pending, p))
                ready = ready || line == QLatin1String("ready");
        if (!ready) {
            ++t["writer_failures"];
            p.kill();
            p.waitForFinished();
            continue;
        }
        // A random moment within the next few generations.
        const auto start = std::chrono::steady_clock::now();
        // The window begins at 3 * 0.02 = 0.06 s and follows the measured speed, up to half a
        // second for slow kinds.
        const double window = std::min(0.5, 3 * generationSeconds);
        std::this_thread::sleep_for(std::chrono::duration<double>(std::uniform_real_distribution<double>(0, window)(rng)));
        p.kill();  // SIGKILL
        p.waitForFinished(30000);
        const double ran = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Starts at last, so a kill before the first report still expects the older file. The file
        // may be one generation ahead of done, as the kill can fall between completing it and
        // reporting it.
        std::uint32_t done = last;
        int generations = 0;
        for (const QString& line : Lines(pending, p)) {
            if (line.startsWith(QLatin1String("done "))) {
                done = std::max(done, line.mid(5).toUInt());
                ++generations;
            } else if (line.startsWith(QLatin1String("fail "))) {
                ++t["writer_failures"];
            }
        }
        // Two generations in 0.06 s move a mean of 0.02 to 0.016 + 0.006 = 0.022. Rounds without a
        // finished generation leave it alone, which also avoids dividing by zero.
        if (generations > 0)
            generationSeconds = 0.8 * generationSeconds + 0.2 * (ran / generations);
        ++t["kills"];
        // Clearing them every round makes the count belong to this kill alone.
        const int leftovers = RemoveLeftovers(folder, kind);
        if (leftovers > 0)
            ++t["kills_during_a_write"];
        t["temporary_files_left"] += leftovers;
        switch (Check(kind, path, done, t)) {
        case Left::Older:
            ++t["older_intact"];
            last = done;
            break;
        case Left::Newer:
            ++t["newer_complete"];
            // With done = 7 the file already holds 8 unreported, so the next writer must start at
            // 9.
            last = done + 1;
            break;
        case Left::RunInProgress:
            ++t["gas_run_in_progress"];
            last = done + 1;
            // The next round writes over a whole file again.
            {
                QProcess whole;
                // Writes the interrupted generation again, this time to its end, because Check
                // compares the next round's older file with its full content.
                whole.start(writer, {kindName, folder, QString::number(last), QStringLiteral("1")});
                whole.waitForFinished(60000);
            }
            break;
        case Left::Missing:
            ++t["older_lost"];
            return t;
        case Left::Broken: {
            // Kept for a look, outside the temporary folder.
            const QString kept = QDir::temp().filePath(QStringLiteral("soak-broken-%1-%2").arg(kindName).arg(done));
            // QFile::copy does not overwrite, so a file kept by an earlier run has to go first.
            // The copy must be made before returning, when the temporary folder is deleted.
            QFile::remove(kept);
            QFile::copy(path, kept);
            std::fprintf(stderr, "soak-kills: %s after generation %u is broken; kept as %s\n", Name(kind), done,
                         qPrintable(kept));
            ++t["broken_or_half"];
            ++t["older_lost"];
            return t;
        }
        }
    }
    return t;
}

}  // namespace

int main(int argc, char** argv)
{
    const soak::Args args = soak::ParseArgs(argc, argv, int(Kind::Count));
    const int kills = args.full ? 1000 : 60;
    // The writer lies beside this program.
    const QString writer = QFileInfo(QString::fromLocal8Bit(argv[0])).absoluteDir().filePath(QStringLiteral("soak-writer"));
    // One shard a kind, the kills shared out among them.
    const int kinds = int(Kind::Count);
    const Tally t = soak::RunShards(kinds, [&](int shard) {
        int qargc = 1;
        char name[] = "soak-kills";
        char* qargv[] = {name, nullptr};
        // QCoreApplication keeps references to argc and argv, so these locals are declared before
        // it and outlive it.
        QCoreApplication app(qargc, qargv);
        const Kind kind = Kind(shard);
        Tally k = Kills(kind, writer, int(soak::ShareOf(kills, shard, kinds)), args.seed + std::uint32_t(shard));
        Tally named = k;
        // A key of its own for each kind keeps its kills apart in the merged tally, where "kills"
        // covers all kinds.
        named[std::string("kills_") + Name(kind)] = soak::Get(k, "kills");
        return named;
    });
    std::string perKind;
    for (int i = 0; i < kinds; ++i)
        perKind += (perKind.empty() ? "" : " ") + std::string(Name(Kind(i))) + "=" +
                   std::to_string(soak::Get(t, std::string("kills_") + Name(Kind(i))));
    bool ok = soak::Figure("kill9_broken_or_half_files", soak::Get(t, "broken_or_half"), 0,
                           soak::Fields(t, {"kills", "kills_during_a_write", "temporary_files_left"}) + " " + perKind);
    // &= evaluates its right side even after a failure, so every figure is still reported; &&
    // would skip the rest.
    ok &= soak::Figure("kill9_older_file_lost", soak::Get(t, "older_lost"), 0,
                       soak::Fields(t, {"older_intact", "newer_complete", "gas_run_in_progress", "history_integrity_failures",
                                        "history_records_lost", "writer_failures", "shard_failures"}));
    // Rounds cut short count too: 57 kills out of 60 add 3. A writer that never became ready
    // counts twice, as a failure and as a kill not made, which does not matter against a limit of
    // 0.
    ok &= soak::Figure("kill9_runs_not_done", soak::Get(t, "writer_failures") + soak::Get(t, "shard_failures") +
                                                  std::max<long long>(0, kills - soak::Get(t, "kills")),
                       0);
    return ok ? 0 : 1;
}
