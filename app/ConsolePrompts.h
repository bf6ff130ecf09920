#pragma once
// Prompts for a window that runs unattended (lumaro --screenshot): a box is
// written to standard error instead of waiting for a click, a question gets
// its cautious answer (Cancel, No) and file and font dialogs are cancelled.
#include "Prompts.h"

class ConsolePrompts : public Prompts {
public:
    Answer message(const QString& caption, const QString& text, Icon icon, Buttons buttons = Buttons::Ok) override;
    QString openFile(const QString& title, const QString& folder, const QString& filter,
                     const QString& defaultSuffix) override;
    QString saveFile(const QString& title, const QString& folder, const QString& proposedName,
                     const QString& filter, const QString& defaultSuffix) override;
    std::optional<QFont> chooseFont(const QFont& initial) override;
};
