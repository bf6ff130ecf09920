#include "MessageTable.h"

#include <array>

namespace {
// Index 0 is unused so that text n lives at index n.
std::array<QString, kMessageCount + 1> g_texts;
const QString g_empty;
}  // namespace

const QString& MessageText(int n)
{
    if (n < 1 || n > kMessageCount) return g_empty;
    return g_texts[size_t(n)];
}

void SetMessageText(int n, const QString& text)
{
    if (n < 1 || n > kMessageCount) return;
    g_texts[size_t(n)] = text;
}

void ClearMessageTable()
{
    for (QString& t : g_texts) t.clear();
}
