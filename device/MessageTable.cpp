#include "MessageTable.h"

namespace {
// Index 0 is unused so that text n lives at index n.
std::array<QString, kMessageCount + 1> g_texts;
const QString g_empty;
// The texts this thread reads instead of the table, if any.
thread_local const MessageTexts* t_texts = nullptr;
}  // namespace

const QString& MessageText(int n)
{
    if (t_texts) return (*t_texts)(n);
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

MessageTexts::MessageTexts() : m_texts(std::make_shared<const std::array<QString, kMessageCount + 1>>(g_texts)) {}

const QString& MessageTexts::operator()(int n) const
{
    if (n < 1 || n > kMessageCount) return g_empty;
    return (*m_texts)[size_t(n)];
}

ScopedMessageTexts::ScopedMessageTexts(MessageTexts texts) : m_texts(std::move(texts)), m_previous(t_texts)
{
    t_texts = &m_texts;
}

ScopedMessageTexts::~ScopedMessageTexts() { t_texts = m_previous; }
