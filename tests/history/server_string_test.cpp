// [HISTORY] Server=: a libpq connection string, read as libpq reads it, and
// refused when it would put a password into LUMARO.INI.
#include <gtest/gtest.h>

#include "HistoryServer.h"

namespace {

using Pairs = std::vector<std::pair<QString, QString>>;

TEST(ServerStringTest, ReadsKeywordValuePairsAsLibpqDoes)
{
    const struct {
        const char* text;
        Pairs pairs;
    } cases[] = {
        {"host=db.shop.example port=5432 dbname=fleet user=bench1",
         {{"host", "db.shop.example"}, {"port", "5432"}, {"dbname", "fleet"}, {"user", "bench1"}}},
        {"  service = fleet  ", {{"service", "fleet"}}},
        {"host='/var/run/my db' application_name='o\\'brien\\\\x'", {{"host", "/var/run/my db"}, {"application_name", "o'brien\\x"}}},
        {"dbname=a\\ b sslmode=verify-full", {{"dbname", "a b"}, {"sslmode", "verify-full"}}},
        {"user='' host=h", {{"user", ""}, {"host", "h"}}},
        {"passfile=/home/tech/.pgpass host=h", {{"passfile", "/home/tech/.pgpass"}, {"host", "h"}}},
    };
    for (const auto& c : cases) {
        QString error;
        const auto pairs = ParseServerString(QString::fromUtf8(c.text), &error);
        ASSERT_TRUE(pairs) << c.text << ": " << error.toStdString();
        EXPECT_EQ(*pairs, c.pairs) << c.text;
    }
}

TEST(ServerStringTest, RefusesAPasswordAndWhatItCannotPassOn)
{
    const struct {
        const char* text;
        const char* says;
    } cases[] = {
        {"host=h user=bench1 password=secret", "holds a password"},
        {"host=h PASSWORD = 'sec ret'", "holds a password"},
        {"host=h dbname='host=h2 password=x'", "connection string of its own"},
        {"dbname=postgresql://u:pw@h/fleet", "connection string of its own"},
        {"postgresql://bench1:secret@db.shop.example/fleet", "not as a URI"},
        {"postgres://db.shop.example/fleet", "not as a URI"},
        {"host=h application_name=a;b", "\";\""},
        {"host h", "\"=\" missing after \"host\""},
        {"host='h", "not closed"},
        {"=h", "without a keyword"},
        {"   ", "empty"},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(ParseServerString(QString::fromUtf8(c.text), &error)) << c.text;
        EXPECT_TRUE(error.startsWith(QStringLiteral("[HISTORY] Server= is not used: "))) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.says))) << c.text << ": " << error.toStdString();
        EXPECT_FALSE(error.contains(QStringLiteral("secret"))) << "the refusal repeats the password";
    }
}

TEST(ServerStringTest, NoConnectionIsTriedWithARefusedString)
{
    HistoryServer server(QStringLiteral("host=h password=secret"));
    QString error;
    EXPECT_FALSE(server.connect(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("holds a password"))) << error.toStdString();
}

}  // namespace
