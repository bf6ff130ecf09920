// Writes the seed corpora of the fuzz targets (corpus/<target>/ beside this
// file, or the folder given as the first argument): inputs in each target's
// layout, made from the simulated detector's state, the built-in defaults and
// the shipped language files, with a few variants (ON/OFF model, German
// texts, detector texts holding CSV delimiters and control characters).
#include <cstdio>
#include <cstring>

#include <QDir>
#include <QFile>

#include "ConfigFile.h"
#include "Firmware.h"
#include "SimModel.h"

namespace {

QString g_root;

QByteArray Bytes(const void* p, std::size_t n) { return QByteArray(static_cast<const char*>(p), qsizetype(n)); }
template <typename T>
QByteArray Bytes(const T& v)
{
    return Bytes(&v, sizeof v);
}

void Write(const char* target, const char* name, const QByteArray& bytes)
{
    const QString folder = g_root + QLatin1Char('/') + QLatin1String(target);
    QDir().mkpath(folder);
    QFile f(folder + QLatin1Char('/') + QLatin1String(name));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s/%s\n", target, name);
        std::exit(1);
    }
}

QByteArray ReadSource(const char* relative)
{
    QFile f(QStringLiteral(LUMARO_SOURCE_DIR "/") + QLatin1String(relative));
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", relative);
        std::exit(1);
    }
    return f.readAll();
}

struct Detector {
    DeviceInfo info;
    PageImage image;
    QByteArray eventLog, statusLog;
    SensorValue channels[3];
};

Detector Sim(bool onOff)
{
    SimOptions options;
    options.onOffModel = onOff;
    const SimState s = MakeDefaultSimState(options);
    Detector d{s.info, {SettingsPageFromWire(s.settingsWire), SensorPageFromWire(s.sensorWire)}, s.eventLog,
               s.statusLog, {s.channels[0], s.channels[2], s.channels[1]}};
    return d;
}

// Detector texts that a CSV field or a terminal must not take as they stand.
void AwkwardTexts(Detector& d)
{
    std::memcpy(d.info.SerialNumber, "QS\"1,2\r\n\x1b[", 10);
    std::memcpy(d.image.Settings.SerialNumber, "QS\"1,2\r\n\x9b\x80", 10);
    std::memcpy(d.image.Settings.UserId, "A,\"B\"\n", 6);
    std::memcpy(d.image.Settings.LogoText, "\x1b]0;x\x07\xe9t\xe9", 10);
}

QByteArray Clock(const Detector& d) { return Bytes(d.info.LifeCounter); }

void Pages()
{
    for (bool onOff : {false, true}) {
        const Detector d = Sim(onOff);
        const WirePage s = EncodeSettingsPage(d.image.Settings), n = EncodeSensorPage(d.image.Sensor);
        Write("pages", onOff ? "sim_onoff" : "sim", Bytes(s) + Bytes(n) + Clock(d));
    }
    const PageImage defaults = DefaultPageImage();
    Write("pages", "defaults", Bytes(EncodeSettingsPage(defaults.Settings)) + Bytes(EncodeSensorPage(defaults.Sensor)));
}

void RecordJson()
{
    Detector d = Sim(false);
    Write("record-json", "sim", Bytes(d.info) + Bytes(d.image) + QByteArray(1, '\0'));
    Write("record-json", "sim_onoff_german", Bytes(Sim(true).info) + Bytes(Sim(true).image) + QByteArray(1, '\1'));
    AwkwardTexts(d);
    Write("record-json", "awkward_texts", Bytes(d.info) + Bytes(d.image) + QByteArray(1, '\0'));
}

void ConfigFile()
{
    const Detector d = Sim(false);
    PageImage file = d.image;
    file.Sensor.HighAlarm = 200;
    file.Sensor.LowAlarm = 120;
    file.Sensor.SpanGas = 500;
    std::memcpy(file.Settings.SerialNumber, "OTHER00001", 10);
    Write("config-file", "sim_same_sensor", Bytes(d.image) + Bytes(file));
    Write("config-file", "short_file", Bytes(d.image) + Bytes(file).left(128));
    file.Sensor.SensorCode = 2;
    Write("config-file", "other_sensor", Bytes(d.image) + Bytes(file) + QByteArray("trailing bytes"));
    Write("config-file", "defaults_only", Bytes(DefaultPageImage()));
}

void Firmware()
{
    // The makings of an image: a header block with format mark 1 and a body
    // pattern (the target repeats it and sets the CRC), then one change.
    QByteArray header(kFirmwareBlockSize, '\0');
    header[2] = 1;
    header[3] = 30;
    header[5] = 20;
    header[6] = 100;
    Write("firmware", "made_valid", header + QByteArray("QOR firmware body pattern"));
    Write("firmware", "made_one_change", header + QByteArray("QOR firmware body pattern") + QByteArray("\x12\x34\x01", 3));
    // A whole image as a file holds it.
    QByteArray image(kFirmwareImageSize, '\0');
    for (int i = 0; i < kFirmwareImageSize; ++i)
        image[i] = char((i * 13 + 7 + (i >> 7)) & 0xFF);
    image[2] = 1;
    image[3] = 30;
    const std::uint16_t crc =
        Crc16Xmodem(reinterpret_cast<const std::uint8_t*>(image.constData()) + 128, kFirmwareImageSize - 128);
    image[12] = char(crc >> 8);
    image[13] = char(crc & 0xFF);
    Write("firmware", "whole_image", image);
}

QByteArray LogInput(const Detector& d, std::uint8_t flags, const QByteArray& log)
{
    const std::uint32_t now = 24u * 365 * 86400 + 70 * 86400 + 9 * 3600 + 26 * 60 + 53;  // early 2024
    return Bytes(d.info) + Bytes(d.image.Settings) + QByteArray(1, char(flags)) + Bytes(now) + log;
}

void Logs()
{
    Detector d = Sim(false);
    Write("logs", "sim_event_log", LogInput(d, 0, d.eventLog));
    Write("logs", "sim_status_log_factory_german", LogInput(d, 3, d.statusLog));
    const Detector onOff = Sim(true);
    Write("logs", "sim_onoff_status_log", LogInput(onOff, 1, onOff.statusLog));
    AwkwardTexts(d);
    Write("logs", "awkward_texts", LogInput(d, 1, d.eventLog));
}

void GasLog()
{
    for (int variant = 0; variant < 3; ++variant) {
        Detector d = Sim(variant == 1);
        if (variant == 2)
            AwkwardTexts(d);
        QByteArray input = Bytes(d.image.Settings) + QByteArray(1, char(variant == 1));
        // Readings as a run gives them: rising gas, one over range, a
        // negative one, channels with every number of decimals, one cycle
        // without battery and temperature, and a pause of 25 s.
        const std::int16_t gas[] = {0, 12, 125, 480, 32767, -5, 1203, 75, 30, 0};
        for (int i = 0; i < 10; ++i) {
            SensorValue sensor = d.channels[0];
            sensor.Value = gas[i];
            sensor.Peak = std::uint16_t(gas[i] < 0 ? 0 : gas[i]);
            sensor.Status = std::uint8_t((i % 4) | (i == 5 ? 0x88 : 0) | (i == 6 ? 0x24 : 0));
            sensor.Alarms = std::uint8_t(i >= 3 && i <= 6 ? 0x0C : 0);
            input += Bytes(sensor) + Bytes(d.channels[1]) + Bytes(d.channels[2]);
            input += char(i == 7 ? 0 : 3);
            input += char(i == 8 ? 250 : 10);
        }
        static const char* const names[] = {"sim_run", "sim_onoff_german", "awkward_texts"};
        Write("gas-log", names[variant], input);
    }
}

QByteArray WriteInstruction(const char* section, const char* key, const QByteArray& value)
{
    return QByteArray("\0\0", 2) + section + '\0' + key + '\0' + value;
}

void ProfileFiles()
{
    const QByteArray settings =
        "; Settings of the QOR Lumaro service tool\r\n"
        "[SENSOR]\r\nH2S=1,ppm,H,180,0,100\r\nCO=2,ppm,C,180,0,1000\r\nO2=4,%,O,60,20,20.05\r\nXY=\r\n"
        "[SET]\r\nLANGUAGE=1\r\n"
        "[Folder]\r\nUpgradeFile=C:\\QOR\\Firmware\\QOR_30.img\r\n"
        "[FOLDER]\r\nDATA=C:\\QOR\\Data\r\nEVENTLOG=\"  C:\\QOR\\Logs  \"\r\n"
        "[WINDOW]\r\nWIDTH=500\r\nHEIGHT=780\r\nLEFT=0\r\nTOP=0\r\n"
        "[SENSORCAL]\r\nH2S=250\r\n";
    Write("profile-file", "lumaro_ini", settings + WriteInstruction("SENSORCAL", "CO", "500"));
    Write("profile-file", "lumaro_ini_folder", settings + WriteInstruction("FOLDER", "EEPROM", "  /home/tech/QOR dumps "));
    // An 8-bit file: a sensor name outside ASCII, and a text the code page
    // cannot hold written into it.
    const QByteArray latin = "[SENSOR]\r\n\xd6l=9,ppm,O,120,0,50\r\n[SENSORCAL]\r\n\xd6l=120\r\n";
    Write("profile-file", "cp1252_sensor", latin + WriteInstruction("SENSORCAL", "\xc3\x96l", "130"));
    Write("profile-file", "cp1252_to_utf8", latin + WriteInstruction("FOLDER", "DATA", "C:\\\xe6\x95\xb0\xe6\x8d\xae"));
    Write("profile-file", "utf8_bom", "\xef\xbb\xbf[SET]\nLANGUAGE=0\n" + WriteInstruction("FOLDER", "DATA", "/d\xc3\xa4ta"));
    Write("profile-file", "language_index",
          ReadSource("lang/Language/Language.INI") + WriteInstruction("LANGUAGE", "1", "English,1,Arial,10"));
    Write("profile-file", "english", ReadSource("lang/Language/English.INI") + WriteInstruction("Data", "5", "Text"));
    Write("profile-file", "german", ReadSource("lang/Language/German.INI") + WriteInstruction("Data", "7", "Gr\xc3\xb6\xc3\x9f" "e"));
}

void LanguageFiles()
{
    const QByteArray english = ReadSource("lang/Language/English.INI");
    Write("language-file", "english", english);
    Write("language-file", "german", ReadSource("lang/Language/German.INI"));
    Write("language-file", "utf8_bom", "\xef\xbb\xbf[LANGUAGE]\r\nCodePage=1252\r\nL1=Deutsch\r\n[Data]\r\n"
                                       "1=Monate\r\n2=Tage\r\n310=Alarmanzahl \xc3\xa4\xc3\xb6\xc3\xbc\r\n");
    Write("language-file", "macros", "[Data]\r\n1=%A %B %C %D %Z\r\n2=100%% sure %q\r\n3=trailing %\r\n");
    Write("language-file", "cyrillic_1251", "[LANGUAGE]\r\nCodePage=1251\r\nL1=\xd0\xf3\xf1\xf1\xea\xe8\xe9\r\n"
                                            "[Data]\r\n1=\xec\xe5\xf1.\r\n2=\xe4\xed.\r\n5=plain\r\n");
}

// Two-byte events of the calibration target: kind (with a delay in its high
// half) and the gas channel's Status.
QByteArray CalEvents(std::initializer_list<std::pair<int, int>> events)
{
    QByteArray out;
    for (const auto& [kind, status] : events)
        out += char(kind) + QByteArray(1, char(status));
    return out;
}

void CalibrationWatch()
{
    // The dialog: a pass with the fail bit kept from before beside the
    // progress bit, then the gas removal; a failure; a start re-checked.
    Write("calibration-watch", "dialog_pass_kept_fail_bit",
          QByteArray("\x00\x32", 2) + CalEvents({{0, 0x08}, {0, 0x88}, {0, 0x80}, {0x20, 0x80}, {0, 0x00}, {0, 0x01}}));
    Write("calibration-watch", "dialog_fail", QByteArray("\x00\x32", 2) + CalEvents({{0, 0x80}, {12, 0}, {0, 0x80}, {0, 0x08}}));
    Write("calibration-watch", "dialog_checked_start",
          QByteArray("\x06\x32", 2) + CalEvents({{0, 0x08}, {0, 0x80}, {0, 0x00}, {0, 0x00}}));
    // The logger: the step accepted, progress late, then a pass; a lost
    // reading in the middle; an abort by the user.
    Write("calibration-watch", "logger_pass_late_progress",
          QByteArray("\x01\x00", 2) + CalEvents({{0, 0}, {0, 0x08}, {0, 0x08}, {0, 0x88}, {0, 0x80}, {0, 0x00}}));
    Write("calibration-watch", "logger_lost_reading",
          QByteArray("\x03\x00", 2) + CalEvents({{0, 0}, {0, 0x80}, {12, 0}, {0, 0x00}}));
    Write("calibration-watch", "logger_user_abort",
          QByteArray("\x01\x00", 2) + CalEvents({{0, 0}, {0, 0x80}, {13, 0x80}, {0, 0}, {0, 0x80}}));
}

void CliArgs()
{
    const std::pair<const char*, QList<QByteArray>> lines[] = {
        {"read_json", {"--simulate", "--json", "read"}},
        {"gas_log", {"--port", "/dev/ttyUSB0", "gas-log", "--seconds", "60", "-o", "run.csv", "--no-battery"}},
        {"upgrade", {"--yes", "upgrade", "QOR_30.img"}},
        {"logo_after_end", {"--simulate", "--", "logo", "-HALVEX-"}},
        {"change_span", {"--port=/dev/ttyUSB1", "change-span", "25.5"}},
        {"calibrate_zero", {"calibrate", "--zero", "--help"}},
        {"help_topic", {"help", "gas-log"}},
        {"quiet_json_info", {"-q", "--json", "info", "--port=/dev/ttyUSB0"}},
    };
    for (const auto& [name, arguments] : lines)
        Write("cli-args", name, arguments.join('\0'));
}

// Conversations of the exchange target: a header (round trip in ms, the
// detector's wake delay in ms, the seed of its data), then operation bytes,
// each followed by the answers (kind, parameter, timing) to its frames.
struct Conversation {
    QByteArray bytes;
    Conversation(int roundTripMs, int wakeDelayMs) : bytes(QByteArray(1, char(roundTripMs)) + char(wakeDelayMs) + "QOR1") {}
    Conversation& op(int code, int param = 0)
    {
        bytes += char(code | param << 4);
        return *this;
    }
    Conversation& answer(int kind = 0, int param = 0, int chunk = 0, int holdMs = 0)
    {
        bytes += char(kind) + QByteArray(1, char(param)) + char(chunk | holdMs << 4);
        return *this;
    }
    Conversation& good(int frames)
    {
        for (int i = 0; i < frames; ++i)
            answer();
        return *this;
    }
};

void Exchange()
{
    enum { Identity = 0, SettingsPage = 1, SensorPage = 2, WriteSettings = 3, WriteSensor = 4, BeginFirmware = 5,
           FirmwareBlock = 6, EndFirmware = 7, SensorValue = 8, BothPages = 9, EventLog = 10 };
    enum { Nak = 6, Silence = 7, Missing = 8, Garbled = 9, NoiseAfter = 10, NoiseBefore = 11, OtherStatus = 12,
           WrongReply = 13, Late = 14 };
    Write("exchange", "read_identity", Conversation(5, 0).op(Identity).good(1).bytes);
    Write("exchange", "read_pages", Conversation(5, 0).op(BothPages).good(4).bytes);
    Write("exchange", "write_pages", Conversation(5, 0).op(WriteSettings).good(3).op(WriteSensor, 5).good(3).bytes);
    Write("exchange", "firmware_block",
          Conversation(5, 0).op(BeginFirmware).good(1).op(FirmwareBlock, 3).good(2).op(EndFirmware).good(1).bytes);
    Write("exchange", "event_log_and_reading", Conversation(5, 0).op(EventLog).good(4).op(SensorValue, 2).good(1).bytes);
    // Latency, a sleeping detector and replies the bridge hands on in pieces.
    Write("exchange", "slow_line_in_chunks",
          Conversation(45, 200).op(SettingsPage).answer(0, 0, 1, 15).answer(0, 0, 4, 15).op(Identity).answer(0, 0, 3, 8).bytes);
    // A garbled block and a refused selection, each tried again.
    Write("exchange", "read_pages_retried",
          Conversation(20, 10)
              .op(BothPages)
              .good(1).answer(Garbled, 40)
              .good(2)
              .answer(Nak).good(3)
              .bytes);
    // A late acknowledgement of a firmware block, then the block again.
    Write("exchange", "late_ack_then_retry",
          Conversation(10, 0).op(BeginFirmware).good(1).op(FirmwareBlock, 1).good(1).answer(Late, 10).good(2).bytes);
    // Noise around replies, a missing byte, another status and a wrong reply.
    Write("exchange", "noisy_line",
          Conversation(30, 0)
              .op(Identity).answer(NoiseAfter, 7, 2, 12)
              .op(Identity).answer(NoiseBefore, 3)
              .op(SettingsPage).good(1).answer(Missing, 100)
              .op(Identity).answer(WrongReply, 0)
              .op(SensorPage).answer(OtherStatus, 1)
              .op(WriteSettings).good(1).answer(Silence).op(Identity).good(1)
              .bytes);
}

}  // namespace

int main(int argc, char** argv)
{
    g_root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(LUMARO_SOURCE_DIR "/tests/fuzz/corpus");
    Pages();
    RecordJson();
    ConfigFile();
    Firmware();
    Logs();
    GasLog();
    ProfileFiles();
    LanguageFiles();
    CalibrationWatch();
    CliArgs();
    Exchange();
    std::printf("seed corpora written to %s\n", qPrintable(g_root));
    return 0;
}
