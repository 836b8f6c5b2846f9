// SOURCE texts of --import-db and what the dialog builds: which database
// each names, what is refused with which message, and that no password
// reaches a description or a message.
#include "CCatalogAssembly.h"
#include "DatabaseSource.h"
#include "LiveDatabase.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

namespace {

struct ParseCase {
    const char* text;
    DatabaseKind kind;
    const char* path;
    const char* conninfo;
    const char* host;
    int port;
    const char* database;
    const char* user;
    const char* password;
    const char* socket;
};

const char* Show(DatabaseKind kind)
{
    switch (kind) {
    case DatabaseKind::Sqlite:
        return "sqlite";
    case DatabaseKind::PostgreSql:
        return "postgresql";
    case DatabaseKind::MariaDb:
        return "mariadb";
    }
    return "?";
}

} // namespace

TEST(DatabaseSourceTest, EachFormNamesItsDatabase)
{
    const ParseCase cases[] = {
        {"chinook.sqlite", DatabaseKind::Sqlite, "chinook.sqlite", "", "", 0, "", "", "", ""},
        {"/srv/data/a b.db", DatabaseKind::Sqlite, "/srv/data/a b.db", "", "", 0, "", "", "", ""},
        {"sqlite:rel/x.db", DatabaseKind::Sqlite, "rel/x.db", "", "", 0, "", "", "", ""},
        {"SQLite:/abs/x.db", DatabaseKind::Sqlite, "/abs/x.db", "", "", 0, "", "", "", ""},
        {"sqlite:///abs/x.db", DatabaseKind::Sqlite, "/abs/x.db", "", "", 0, "", "", "", ""},
        {"sqlite:host=x", DatabaseKind::Sqlite, "host=x", "", "", 0, "", "", "", ""},
        {"postgresql://u@db.example:5433/shop?sslmode=require", DatabaseKind::PostgreSql, "",
         "postgresql://u@db.example:5433/shop?sslmode=require", "", 0, "", "", "", ""},
        {"postgres:///shop", DatabaseKind::PostgreSql, "", "postgres:///shop", "", 0, "", "", "", ""},
        {"host=/run/postgresql dbname=shop", DatabaseKind::PostgreSql, "", "host=/run/postgresql dbname=shop", "",
         0, "", "", "", ""},
        {"postgresql:dbname=shop user=ann", DatabaseKind::PostgreSql, "", "dbname=shop user=ann", "", 0, "", "", "",
         ""},
        {"mysql://ann:p%40ss%3Aw@db.example:3307/Shop%20Data?socket=/run/my%20sql.sock", DatabaseKind::MariaDb, "",
         "", "db.example", 3307, "Shop Data", "ann", "p@ss:w", "/run/my sql.sock"},
        {"mariadb://[::1]:3306/x", DatabaseKind::MariaDb, "", "", "::1", 3306, "x", "", "", ""},
        {"MariaDB://db.example", DatabaseKind::MariaDb, "", "", "db.example", 0, "", "", "", ""},
        {"mariadb://ann@/shop", DatabaseKind::MariaDb, "", "", "localhost", 0, "shop", "ann", "", ""},
    };
    for (const ParseCase& c : cases) {
        const LiveResult<DatabaseSource> parsed = ParseDatabaseSource(c.text);
        ASSERT_TRUE(parsed.Ok()) << c.text << ": " << parsed.error.message;
        const DatabaseSource& s = parsed.value;
        EXPECT_STREQ(Show(s.kind), Show(c.kind)) << c.text;
        EXPECT_EQ(s.path, c.path) << c.text;
        EXPECT_EQ(s.conninfo, c.conninfo) << c.text;
        EXPECT_EQ(s.host, c.host) << c.text;
        EXPECT_EQ(s.port, c.port) << c.text;
        EXPECT_EQ(s.database, c.database) << c.text;
        EXPECT_EQ(s.user, c.user) << c.text;
        EXPECT_EQ(s.password, c.password) << c.text;
        EXPECT_EQ(s.socket, c.socket) << c.text;
    }
}

TEST(DatabaseSourceTest, AFileNamedLikeAConninfoStaysAFile)
{
    TempDir dir;
    const std::string path = dir.File("host=x dbname=y");
    WriteWholeFile(path, "");
    const LiveResult<DatabaseSource> parsed = ParseDatabaseSource(path);
    ASSERT_TRUE(parsed.Ok());
    EXPECT_EQ(parsed.value.kind, DatabaseKind::Sqlite);
    EXPECT_EQ(parsed.value.path, path);
}

TEST(DatabaseSourceTest, UnreadableSourcesAreRefusedWithoutTheirPassword)
{
    const struct {
        const char* text;
        const char* says;
    } cases[] = {
        {"", "No database given"},
        {"sqlite:", "needs the path"},
        {"sqlite://", "needs the path"},
        {"postgresql://u:Hush1@h/db?bogus=1", "bogus"},
        {"postgresql://u:Hush1@[::1/db", "IPv6"},
        {"postgresql://u:Hu%zzsh1@h/db", "percent"},
        {"mysql://u:Hush1@h:99999/db", "port"},
        {"mysql://u:Hush1@h:33x/db", "port"},
        {"mysql://u:Hush1@h/db?compress=1", "unknown option compress"},
        {"mysql://u:Hush1@h/db?socket", "needs a value"},
        {"mysql://u:Hush1@h/a/b", "cannot hold '/'"},
        {"mysql://u:Hu%zzsh1@h/", "%-escape"},
        {"mariadb://[::1/x", "IPv6"},
        {"mariadb://h/db?connect_timeout=soon", "connect_timeout"},
    };
    for (const auto& c : cases) {
        const LiveResult<DatabaseSource> parsed = ParseDatabaseSource(c.text);
        EXPECT_EQ(parsed.error.code, LiveErrorCode::BadSource) << c.text;
        EXPECT_NE(parsed.error.message.find(c.says), std::string::npos) << c.text << ": " << parsed.error.message;
        EXPECT_EQ(parsed.error.message.find("Hush1"), std::string::npos) << parsed.error.message;
        EXPECT_EQ(parsed.error.message.find("Hu%zzsh1"), std::string::npos) << parsed.error.message;
        EXPECT_EQ(parsed.error.message.find('\n'), std::string::npos) << parsed.error.message;
    }
}

TEST(DatabaseSourceTest, DescriptionsNeverHoldThePassword)
{
    const struct {
        const char* text;
        const char* described;
    } cases[] = {
        {"postgresql://ann:Hush1@db.example:5433/shop", "postgresql://ann@db.example:5433/shop"},
        {"host=db.example port=5433 user=ann password=Hush1 dbname=shop", "postgresql://ann@db.example:5433/shop"},
        {"postgresql:///shop?password=Hush1&user=ann", "postgresql://ann@/shop"},
        {"mysql://ann:Hush1@db.example:3307/shop", "mariadb://ann@db.example:3307/shop"},
        {"mariadb://ann:Hush1@localhost/shop?socket=/run/x.sock", "mariadb://ann@localhost/shop?socket=/run/x.sock"},
        {"/data/chinook.sqlite", "/data/chinook.sqlite"},
    };
    for (const auto& c : cases) {
        const LiveResult<DatabaseSource> parsed = ParseDatabaseSource(c.text);
        ASSERT_TRUE(parsed.Ok()) << c.text;
        EXPECT_EQ(parsed.value.Describe(), c.described) << c.text;
    }

    // A dialog's fields: the password field and one inside a conninfo.
    DatabaseSource fields;
    fields.kind = DatabaseKind::PostgreSql;
    fields.conninfo = "host=h password=Inner7";
    fields.user = "ann";
    fields.password = "Outer7";
    EXPECT_EQ(fields.Describe(), "postgresql://ann@h");
    const std::vector<std::string> secrets = fields.Secrets();
    EXPECT_NE(std::find(secrets.begin(), secrets.end(), "Inner7"), secrets.end());
    EXPECT_NE(std::find(secrets.begin(), secrets.end(), "Outer7"), secrets.end());
}

TEST(DatabaseSourceTest, MessagesAreMaskedAndFoldedIntoOneLine)
{
    EXPECT_EQ(CleanMessage("connection to server failed:\n\tFATAL:  password \"Hush1\" is wrong\n", {"Hush1"}),
              "connection to server failed: FATAL: password \"***\" is wrong");
    EXPECT_EQ(CleanMessage("HushHush", {"Hush"}), "******");
    EXPECT_EQ(CleanMessage("  plain  ", {""}), "plain");
}

TEST(DatabaseSourceTest, OuterParenthesesGoOnlyWhenTheyHoldTheWhole)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"(a > 0)", "a > 0"},
        {" ((a > 0)) ", "(a > 0)"},
        {"(a > 0) AND (b > 0)", "(a > 0) AND (b > 0)"},
        {"(a = ')(')", "a = ')('"},
        {"a > 0", "a > 0"},
        {"()", ""},
        {"(", "("},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StripOuterParentheses(c.in), c.out) << c.in;
}
