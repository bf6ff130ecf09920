#pragma once
// What a PDF file says, read back with pdftotext (poppler-utils).
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

inline bool HavePdfTools()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

// The text of the PDF, its words separated by single blanks.
inline QString PdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

// Expects every one of the words in text.
inline void ExpectWords(const QString& text, const QStringList& words)
{
    for (const QString& w : words) {
        EXPECT_TRUE(text.contains(w)) << w.toStdString() << "\nin: " << text.toStdString();
    }
}
