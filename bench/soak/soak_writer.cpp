// Writes one kind of file the tool writes over and over, through the
// product's own writer of that kind, for the kill soak to kill at a random
// moment:
//
//   soak-writer KIND FOLDER FIRST COUNT
//
// KIND is settings, event-log, status-log, eeprom, gas-csv or history. Prints
// "ready" once set up, then writes generations FIRST, FIRST+1, ... (COUNT of
// them, 0 for no end) and prints "done G" after generation G is complete; on
// a failure "fail REASON" and exit status 3.
#include <cstdio>

#include <QCoreApplication>
#include <QDir>

#include "FileWriter.h"
#include "HistorySamples.h"
#include "HistoryStore.h"
#include "ProfileFile.h"
#include "SGDComms.h"
#include "SimDetector.h"
#include "SoakFiles.h"
#include "USBtoUART.h"

namespace {

using namespace soakfiles;

void Say(const QByteArray& line)
{
    std::fputs((line + '\n').constData(), stdout);
    std::fflush(stdout);
}

[[noreturn]] void Fail(const QString& reason)
{
    Say("fail " + reason.toUtf8());
    std::exit(3);
}

// One generation of the settings: the [SOAK] keys set as the window sets its
// settings, the rest of the file kept.
void WriteSettings(const QString& path, std::uint32_t g)
{
    ProfileFile file(path);
    QString error;
    if (!file.load(&error) && QFile::exists(path))
        Fail(error);
    file.setValue(QStringLiteral("SENSORCAL"), QStringLiteral("H2S"), QString::number(g % 1000));
    file.setValue(QStringLiteral("SOAK"), QStringLiteral("GEN"), QString::number(g));
    for (int key = 0; key < kFillKeys; ++key)
        file.setRawValue(QStringLiteral("SOAK"), FillKey(key), Fill(g, key));
    file.setValue(QStringLiteral("SOAK"), QStringLiteral("END"), QString::number(g));
    if (!file.save(&error))
        Fail(error);
}

void WriteGasCsv(const QString& path, std::uint32_t g)
{
    GasLogCsvFile file(path);
    file.WriteHeader(GasHeader(g));
    for (int i = 0; i < GasRows(g); ++i)
        if (!file.AppendLine(GasRow(g, i)))
            Fail(QStringLiteral("the file went away"));
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Kind kind{};
    if (argc != 5 || !KindNamed(QString::fromLocal8Bit(argv[1]), kind)) {
        std::fprintf(stderr, "usage: soak-writer KIND FOLDER FIRST COUNT\n");
        return 2;
    }
    const QString path = QDir(QString::fromLocal8Bit(argv[2])).filePath(FileName(kind));
    const std::uint32_t first = std::uint32_t(std::strtoul(argv[3], nullptr, 10));
    const std::uint32_t count = std::uint32_t(std::strtoul(argv[4], nullptr, 10));

    // The EEPROM dump comes from a simulated detector inside this process,
    // read through the link as the tool reads a detector.
    std::unique_ptr<SimDetector> sim;
    std::unique_ptr<TComSGD> link;
    std::unique_ptr<HistoryStore> store;
    if (kind == Kind::Eeprom) {
        SimDetector::Options o;
        o.pacing = false;
        o.idleSeconds = 3600;
        sim = std::make_unique<SimDetector>(o, SimTransport::InProcess);
        UseOnlyBridgePort(sim->slavePath());
        RememberedPort = 0;
        link = std::make_unique<TComSGD>();
        if (link->Connect(RememberedPort, 5.0f) != 0)
            Fail(QStringLiteral("the simulated detector did not answer"));
    } else if (kind == Kind::History) {
        store = std::make_unique<HistoryStore>(path, HistoryStore::Options{5000, nullptr});
    }
    Say("ready");
    try {
        for (std::uint32_t g = first; count == 0 || g < first + count; ++g) {
            switch (kind) {
            case Kind::Settings:
                WriteSettings(path, g);
                break;
            case Kind::EventLog:
                WriteFileAtomically(path, EventCsv(g));
                break;
            case Kind::StatusLog:
                WriteFileAtomically(path, StatusCsv(g));
                break;
            case Kind::Eeprom: {
                sim->withState([g](SimState& s) {
                    const QByteArray image = EepromImage(g);
                    std::memcpy(s.eeprom.data(), image.constData(), s.eeprom.size());
                });
                const LinkResult r = link->DumpEeprom(path);
                if (r != 0)
                    Fail(QStringLiteral("LinkResult %1").arg(r));
                break;
            }
            case Kind::GasCsv:
                WriteGasCsv(path, g);
                break;
            case Kind::History: {
                HistoryRecord r = history_samples::Read(QStringLiteral("G%1").arg(g % 1000), 1'800'000'000'000 + g);
                r.id = HistoryId(g);
                const HistoryOutcome outcome = store->record(r);
                if (!outcome.ok())
                    Fail(outcome.error);
                break;
            }
            case Kind::Count:
                break;
            }
            Say("done " + QByteArray::number(g));
        }
    } catch (const FileError& e) {
        Fail(e.message());
    }
    return 0;
}
