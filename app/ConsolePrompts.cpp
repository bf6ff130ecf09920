#include "ConsolePrompts.h"

#include <cstdio>

#include "DeviceUtils.h"

Prompts::Answer ConsolePrompts::message(const QString& caption, const QString& text, Icon, Buttons buttons)
{
    // One line a box, so that a log of the run keeps each box together.
    const QString line = QStringLiteral("lumaro: %1: %2").arg(caption, EscapeControlCharacters(text));
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
    switch (buttons) {
    case Buttons::Ok: return Answer::Ok;
    case Buttons::OkCancel: return Answer::Cancel;
    case Buttons::YesNo:
    case Buttons::YesNoDefaultNo: return Answer::No;
    }
    return Answer::Ok;
}

QString ConsolePrompts::openFile(const QString&, const QString&, const QString&, const QString&) { return {}; }

QString ConsolePrompts::saveFile(const QString&, const QString&, const QString&, const QString&, const QString&)
{
    return {};
}

std::optional<QFont> ConsolePrompts::chooseFont(const QFont&) { return std::nullopt; }
