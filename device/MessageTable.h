#pragma once
// The 600 texts of the chosen language, numbered 1 to 600. Every text is empty
// until a language is loaded; a number outside 1..600 reads as empty.
#include <array>
#include <memory>

#include <QString>

constexpr int kMessageCount = 600;

const QString& MessageText(int n);
void SetMessageText(int n, const QString& text);
void ClearMessageTable();

// A copy of the texts as they are when it is made. Work on another thread
// reads such a copy, while the thread that loads languages may change the
// table meanwhile.
class MessageTexts {
public:
    MessageTexts();
    const QString& operator()(int n) const;

private:
    std::shared_ptr<const std::array<QString, kMessageCount + 1>> m_texts;
};

// While it lives, MessageText on the thread that made it reads texts, not
// the table: the texts an operation started with, on the thread that runs it.
class ScopedMessageTexts {
public:
    explicit ScopedMessageTexts(MessageTexts texts);
    ~ScopedMessageTexts();
    ScopedMessageTexts(const ScopedMessageTexts&) = delete;
    ScopedMessageTexts& operator=(const ScopedMessageTexts&) = delete;

private:
    MessageTexts m_texts;
    const MessageTexts* m_previous;
};
