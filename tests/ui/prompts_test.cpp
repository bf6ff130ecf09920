/*
 * Checks two things behind the user interface's prompts: the rewriting of pipe-separated file
 * filters into Qt's form, and a scripted prompt object that answers boxes and dialogs from lists
 * filled beforehand. Each call on the script returns a prepared answer, or a default once none is
 * left, and leaves a record in asked. The records are read by position afterwards, so their
 * indexes follow the order of the calls.
 */
#include <gtest/gtest.h>

#include "Prompts.h"

namespace {

TEST(ConvertFileFilter, PipeFiltersBecomeQtFilters)
{
    // Label and masks come in pairs: a semicolon between masks turns into a space, ";;" joins the
    // pairs, and a trailing pipe adds no empty entry.
    const std::pair<const char*, const char*> cases[] = {
        {"Image File|*.img", "Image File (*.img)"},
        {"Image File|*.img|All Files|*.*", "Image File (*.img);;All Files (*.*)"},
        {"Data|*.csv;*.txt", "Data (*.csv *.txt)"},
        {"Config|*.bin|", "Config (*.bin)"},
        {"Image File (*.img)", "Image File (*.img)"},  // already in Qt's form
        {"", ""},
    };
    for (auto [in, want] : cases)
        EXPECT_EQ(ConvertFileFilter(QString::fromLatin1(in)), QString::fromLatin1(want)) << in;
}

TEST(ScriptedPrompts, AnswersInOrderAndRecordsEachPrompt)
{
    ScriptedPrompts p;
    // Each list is one entry short of the calls made on it, so every kind of prompt also shows its
    // default.
    p.answers = {Prompts::Answer::No, Prompts::Answer::Cancel};
    p.files = {QStringLiteral("/tmp/a.img")};
    p.fonts = {QFont(QStringLiteral("Serif"), 11)};

    EXPECT_EQ(p.message(QStringLiteral("C1"), QStringLiteral("T1"), Prompts::Icon::Question, Prompts::Buttons::YesNo),
              Prompts::Answer::No);
    EXPECT_EQ(p.message(QStringLiteral("C2"), QStringLiteral("T2"), Prompts::Icon::Warning, Prompts::Buttons::OkCancel),
              Prompts::Answer::Cancel);
    // Once the script is used up, boxes are answered Ok and dialogs cancelled.
    EXPECT_EQ(p.message(QStringLiteral("C3"), QStringLiteral("T3"), Prompts::Icon::Error), Prompts::Answer::Ok);
    EXPECT_EQ(p.openFile(QStringLiteral("Open"), QStringLiteral("/f"), QStringLiteral("Image File|*.img"),
                         QStringLiteral("img")),
              QStringLiteral("/tmp/a.img"));
    EXPECT_TRUE(p.saveFile(QStringLiteral("Save"), QStringLiteral("/g"), QStringLiteral("X.CSV"),
                           QStringLiteral("CSV|*.csv"), QStringLiteral("csv"))
                    .isEmpty());
    const auto font = p.chooseFont(QFont());
    ASSERT_TRUE(font.has_value());
    EXPECT_EQ(font->family(), QStringLiteral("Serif"));
    EXPECT_FALSE(p.chooseFont(QFont()).has_value());

    // Three messages, one open, one save and two fonts make 7, so unanswered prompts are recorded
    // too. The assertion stops the test before a short list is indexed.
    ASSERT_EQ(p.asked.size(), 7u);
    EXPECT_EQ(p.asked[0].kind, QStringLiteral("message"));
    EXPECT_EQ(p.asked[0].caption, QStringLiteral("C1"));
    EXPECT_EQ(p.asked[0].text, QStringLiteral("T1"));
    EXPECT_EQ(p.asked[0].icon, Prompts::Icon::Question);
    EXPECT_EQ(p.asked[0].buttons, Prompts::Buttons::YesNo);
    EXPECT_EQ(p.asked[2].icon, Prompts::Icon::Error);
    EXPECT_EQ(p.asked[3].kind, QStringLiteral("open"));
    EXPECT_EQ(p.asked[3].folder, QStringLiteral("/f"));
    EXPECT_EQ(p.asked[3].filter, QStringLiteral("Image File|*.img"));
    EXPECT_EQ(p.asked[4].kind, QStringLiteral("save"));
    EXPECT_EQ(p.asked[4].text, QStringLiteral("X.CSV"));
    EXPECT_EQ(p.asked[4].defaultSuffix, QStringLiteral("csv"));
    EXPECT_EQ(p.asked[5].kind, QStringLiteral("font"));
}

}  // namespace
