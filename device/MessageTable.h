#pragma once
// The 600 texts of the chosen language, numbered 1 to 600. Every text is empty
// until a language is loaded; a number outside 1..600 reads as empty.
#include <QString>

constexpr int kMessageCount = 600;

const QString& MessageText(int n);
void SetMessageText(int n, const QString& text);
void ClearMessageTable();
