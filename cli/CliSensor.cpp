/*
 * Carries out change-span: the new value goes through ChangeSpanGas on the session's link, and
 * what was read back from the detector is printed as a sentence or, with --json, as an object.
 */
#include "CliSensor.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "CliOut.h"
#include "CliRun.h"
#include "DeviceUtils.h"
#include "SGDComms.h"
#include "SensorCalSequences.h"
#include "SensorCalibration.h"
#include "Settings.h"

int RunChangeSpan(const CliArgs& args, CliSession& session, QTextStream& out, QTextStream& err)
{
    // The sensor's name comes from the sensor type table; without a settings
    // file loaded, the built-in one.
    if (SensorTypes.empty())
        SensorTypes = BuiltInSensorTypes();

    const SpanGasChange change = ChangeSpanGas(session.link, session.ctx, SpanGasTenths(args.spanGas));
    // A platform error brings its own text, which is printed in place of the LinkResult line.
    if (change.result != LR::Success)
        return CliOut::Failed(out, err,
                              change.platformError.isEmpty() ? LinkResultLine(change.result, session.ctx) : change.platformError);
    if (args.json) {
        const int type = FindSensorType(change.readBack.SensorCode);
        QJsonObject o{{QStringLiteral("OldSpanGas"), change.oldSpanGas},
                      {QStringLiteral("SpanGas"), change.readBack.SpanGas},
                      {QStringLiteral("SensorCode"), change.readBack.SensorCode}};
        // A negative index means that no row of the table has this code; SensorType is then null
        // and the table is not indexed.
        o.insert(QStringLiteral("SensorType"),
                 type >= 0 ? QJsonValue(SensorTypes[std::size_t(type)].Name) : QJsonValue(QJsonValue::Null));
        CliOut::PrintJson(out, QJsonDocument(o));
    } else {
        CliOut::PrintLine(out, SpanGasChangeText(change));
    }
    return kExitOk;
}
