#pragma once
// The manual page lumaro-cli(1) and the bash and zsh completions, written
// from the command table, so that they list what the program takes. The
// build writes them with the hidden option "lumaro-cli --print-docs man|bash|zsh".
#include <QString>

// The document of that kind ("man", "bash" or "zsh"); empty for another word.
QString CliDocument(const QString& kind);
