#pragma once
// The golden event and status log files (tests/link/data) and a comparison
// that leaves out each row's date and time, for files written with the clock
// as it runs (the window, lumaro-cli) instead of the golden files' fixed one.
#include <gtest/gtest.h>

#include <QFile>
#include <QList>
#include <QRegularExpression>

inline QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

inline QByteArray GoldenLogFile(const char* name)
{
    return ReadAll(QStringLiteral(LUMARO_SOURCE_DIR "/tests/link/data/") + QLatin1String(name));
}

// The file's lines, each row without its leading "yyyy-mm-dd,hh:nn:ss,".
inline QList<QByteArray> WithoutRowTimes(const QByteArray& file)
{
    static const QRegularExpression rowTime(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d,\\d\\d:\\d\\d:\\d\\d,"));
    QList<QByteArray> lines = file.split('\n');
    for (QByteArray& line : lines)
        if (rowTime.match(QString::fromLatin1(line)).hasMatch())
            line = line.mid(20);
    return lines;
}
