// The schema verbs of the korvo program, run as a user runs them: the shared
// real-world schemas imported with auto-detection, the example's own export
// read back, dialect exports, the diagram check, arrangement, and a SQLite
// database file read live.
#include "CKorvoDoc.h"
#include "CatalogText.h"
#include "DiagramFile.h"
#include "DiagramMetrics.h"
#include "ProgramRun.h"
#include "TestBytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <gtest/gtest.h>

// Texts in failure messages as text.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

const QString kExample = QStringLiteral(KORVO_EXAMPLE);
const std::string kSchemas = KORVO_SHARED_DIR "/schemas";
const std::string kExpected = KORVO_SOURCE_DIR "/tests/schema/expected";

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::unique_ptr<CKorvoDoc> LoadErd(const QString& path)
{
    auto doc = std::make_unique<CKorvoDoc>();
    const LoadOutcome outcome = LoadDiagramFile(QFile::encodeName(path).toStdString(), *doc);
    EXPECT_EQ(outcome.status, LoadStatus::Loaded) << path.toStdString() << ": " << outcome.text;
    return doc;
}

// What a schema script's engine makes of it: the captured catalog, or the
// sqlite3 engine's own for a SQLite script.
std::string ExpectedCatalog(const std::string& file)
{
    const std::string stem = std::filesystem::path(file).stem().string();
    if (stem == "chinook.sqlite")
        return SqliteEngineCatalog(ReadText(kSchemas + "/" + file));
    return ReadText(kExpected + "/" + stem + ".catalog");
}

std::vector<std::string> CorpusScripts()
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(kSchemas))
        if (entry.path().extension() == ".sql")
            files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    return files;
}

// The diagram without positions or sizes: what the tables hold.
std::string Unplaced(CKorvoDoc& doc)
{
    for (const auto& table : doc.m_tables)
        table->m_x = table->m_y = table->m_cx = table->m_cy = 0;
    doc.m_nMaxPagesX = doc.m_nMaxPagesY = 1;
    return doc.SaveToBytes();
}

void SaveErd(const CKorvoDoc& doc, const QString& path)
{
    ASSERT_TRUE(SaveDiagramFile(QFile::encodeName(path).toStdString(), doc).ok);
}

KorvoTableView* NewTable(CKorvoDoc& doc, const std::string& name,
                         const std::vector<std::pair<std::string, std::string>>& columns, bool keyFirst = true)
{
    auto table = std::make_unique<KorvoTableView>();
    table->m_def.m_strName = name;
    for (size_t i = 0; i < columns.size(); ++i)
        table->m_def.AddColumn(std::make_unique<CColumn>(columns[i].first, columns[i].second, false, "",
                                                         keyFirst && i == 0, false, "", ""));
    return doc.AddTable(std::move(table));
}

void Relate(CKorvoDoc& doc, KorvoTableView* from, std::vector<int> fromColumns, KorvoTableView* to,
            std::vector<int> toColumns)
{
    auto relation = std::make_unique<CRelation>(from, nullptr, to, nullptr);
    relation->m_sourceColumns.clear();
    relation->m_destColumns.clear();
    for (int c : fromColumns)
        relation->m_sourceColumns.push_back(from->m_def.m_columns[size_t(c)].get());
    for (int c : toColumns)
        relation->m_destColumns.push_back(to->m_def.m_columns[size_t(c)].get());
    doc.AddRelation(std::move(relation));
}

// A small diagram with nothing to report: customer and orders, related by key.
std::unique_ptr<CKorvoDoc> CleanShop()
{
    auto doc = std::make_unique<CKorvoDoc>();
    KorvoTableView* customer = NewTable(*doc, "customer", {{"id", "INT"}, {"name", "VARCHAR(40)"}});
    KorvoTableView* orders = NewTable(*doc, "orders", {{"id", "INT"}, {"customer_id", "INT"}});
    Relate(*doc, orders, {1}, customer, {0});
    return doc;
}

} // namespace

TEST(KorvoSchemaVerbs, ImportSqlReadsEveryRealSchemaAsItsEngineDoes)
{
    QTemporaryDir dir;
    const std::vector<std::string> files = CorpusScripts();
    ASSERT_EQ(files.size(), 9u) << "a new script in the shared folder needs its expected catalog";
    for (const std::string& file : files) {
        const QString script = Q(kSchemas + "/" + file);
        const QString out = dir.filePath(Q(file + ".erd"));
        const ProgramRun run = Korvo({"--import-sql", script, "-o", out});
        ASSERT_EQ(run.exitCode, 0) << file << run.err.toStdString();
        const QStringList lines = KorvoLines(run.err);
        ASSERT_GE(lines.size(), 1) << file;
        EXPECT_LE(lines.size(), 2) << file;
        EXPECT_TRUE(lines[0].startsWith("korvo: " + script + ": Imported ")) << lines[0].toStdString();
        EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" (detected)."))) << lines[0].toStdString();

        // Every table, column, NOT NULL, key and foreign key the engine
        // makes; a unique key over several columns is what the diagram
        // cannot show, and the summary says so.
        const std::string expected = ExpectedCatalog(file);
        ASSERT_FALSE(expected.empty()) << file;
        const std::string actual = DiagramCatalogText(*LoadErd(out));
        EXPECT_TRUE(actual == AsDiagramShowsIt(expected))
            << file << "\n" << CatalogDifference(actual, AsDiagramShowsIt(expected));
        std::istringstream catalog(expected);
        bool compositeUnique = false;
        for (std::string line; std::getline(catalog, line);)
            compositeUnique = compositeUnique || (line.rfind("unique\t", 0) == 0 && line.find(',') != std::string::npos);
        if (compositeUnique) {
            ASSERT_EQ(lines.size(), 2) << file;
            EXPECT_TRUE(lines[1].contains(QStringLiteral("not shown"))) << lines[1].toStdString();
        }
    }
}

// Korvo's own export of its example used to fail on DEFAULT CURRENT_DATE;
// read with auto-detection it comes back whole. Korvo's language asked for
// by name still reads as it always did.
TEST(KorvoSchemaVerbs, TheExamplesOwnExportImportsBack)
{
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("example.sql"));
    ASSERT_EQ(Korvo({"--export-sql", kExample, script}).exitCode, 0);
    const QString back = dir.filePath(QStringLiteral("back.erd"));
    const ProgramRun run = Korvo({"--import-sql", script, "-o", back});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(KorvoLines(run.err).size(), 1);
    const std::string actual = DiagramCatalogText(*LoadErd(back));
    const std::string expected = DiagramCatalogText(*LoadErd(kExample));
    EXPECT_TRUE(actual == expected) << CatalogDifference(actual, expected);

    const ProgramRun korvo = Korvo({"--import-sql", script, "--dialect", "korvo", "-o", back});
    EXPECT_EQ(korvo.exitCode, 1);
    EXPECT_EQ(KorvoLines(korvo.err), QStringList{"korvo: " + script + ": 5: parse error at CURRENT_DATE"});
}

TEST(KorvoSchemaVerbs, ImportSqlMistakesAndFailures)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out.erd"));
    const QString script = dir.filePath(QStringLiteral("s.sql"));
    WriteBytes(script, "INSERT INTO t VALUES (1);\n");
    const struct {
        QStringList arguments;
        int exitCode;
        QString line;
    } table[] = {
        {{"--import-sql", script, "--dialect", "cobol", "-o", out}, 2,
         "korvo: --dialect wants auto, korvo, postgresql, mysql, mariadb, sqlite, sqlserver, oracle or db2, not "
         "'cobol'"},
        // Nothing read, by any reader: ddlread's own account of the script.
        {{"--import-sql", script, "--dialect", "mysql", "-o", out}, 1, "korvo: " + script + ": 2: parse error at"},
        {{"--import-sql", script, "-o", out}, 1, "korvo: " + script + ": 2: parse error at"},
    };
    for (const auto& row : table) {
        const ProgramRun run = Korvo(row.arguments);
        EXPECT_EQ(run.exitCode, row.exitCode) << row.arguments.join(' ').toStdString();
        EXPECT_EQ(KorvoLines(run.err).value(0), row.line) << run.err.toStdString();
        EXPECT_FALSE(QFile::exists(out));
    }

    // A dialect forced on a script: what that reader makes of it, and the
    // summary names the dialect without "(detected)".
    WriteBytes(script, "CREATE TABLE `a b` (id INT AUTO_INCREMENT PRIMARY KEY, note TEXT COMMENT 'x');\n");
    const ProgramRun mysql = Korvo({"--import-sql", script, "--dialect", "mariadb", "-o", out});
    ASSERT_EQ(mysql.exitCode, 0) << mysql.err.toStdString();
    EXPECT_EQ(KorvoLines(mysql.err),
              QStringList{"korvo: " + script + ": Imported 1 table and 0 relations from MySQL/MariaDB."});
    const auto doc = LoadErd(out);
    ASSERT_EQ(doc->m_tables.size(), 1u);
    EXPECT_EQ(doc->m_tables[0]->m_def.m_strName, "a b");
    EXPECT_EQ(doc->m_tables[0]->m_def.m_columns[1]->m_strDescription, "x");
}

TEST(KorvoSchemaVerbs, ExportSqlWritesEachDialectToAFileOrStandardOutput)
{
    QTemporaryDir dir;
    const struct {
        const char* dialect;
        const char* firstLine;
    } table[] = {
        {"postgresql", "-- PostgreSQL script written by Korvo"},
        {"mysql", "-- MySQL/MariaDB script written by Korvo"},
        {"mariadb", "-- MySQL/MariaDB script written by Korvo"},
        {"sqlite", "-- SQLite script written by Korvo"},
        {"sqlserver", "-- SQL Server script written by Korvo"},
    };
    for (const auto& row : table) {
        const QString file = dir.filePath(QString::fromLatin1(row.dialect) + QStringLiteral(".sql"));
        const ProgramRun written = Korvo({"--export-sql", kExample, file, "--dialect", row.dialect});
        ASSERT_EQ(written.exitCode, 0) << row.dialect << written.err.toStdString();
        EXPECT_TRUE(KorvoLines(written.err).isEmpty()) << written.err.toStdString();
        const ProgramRun piped = Korvo({"--export-sql", "--dialect", row.dialect, kExample, "-"});
        ASSERT_EQ(piped.exitCode, 0) << row.dialect;
        QFile sql(file);
        ASSERT_TRUE(sql.open(QIODevice::ReadOnly));
        const QByteArray bytes = sql.readAll();
        EXPECT_EQ(bytes, piped.out) << row.dialect;
        EXPECT_TRUE(bytes.startsWith(QByteArray(row.firstLine) + "\n")) << row.dialect;
        EXPECT_FALSE(bytes.contains('\r')) << row.dialect;
    }
    // The SQLite script runs in sqlite3 and makes the example's tables.
    const std::string sqlite = SqliteEngineCatalog(ReadText(dir.filePath(QStringLiteral("sqlite.sql")).toStdString()));
    EXPECT_EQ(sqlite.find("fails"), std::string::npos) << sqlite;
    EXPECT_NE(sqlite.find("table\tcustomer\n"), std::string::npos) << sqlite;

    // Without --dialect, Korvo's own script, exactly as before.
    const ProgramRun own = Korvo({"--export-sql", kExample, "-"});
    ASSERT_EQ(own.exitCode, 0);
    EXPECT_EQ(own.out, QByteArray::fromStdString(LoadErd(kExample)->ExportSQLText()));

    const ProgramRun oracle = Korvo({"--export-sql", kExample, "-", "--dialect", "oracle"});
    EXPECT_EQ(oracle.exitCode, 2);
    EXPECT_EQ(KorvoLines(oracle.err),
              QStringList{"korvo: --export-sql knows the dialects korvo, postgresql, mysql, mariadb, sqlite and "
                          "sqlserver, not 'oracle'"});
    const QString noDir = dir.filePath(QStringLiteral("no/dir/x.sql"));
    const ProgramRun failed = Korvo({"--export-sql", kExample, noDir, "--dialect", "sqlite"});
    EXPECT_EQ(failed.exitCode, 1);
    ASSERT_EQ(KorvoLines(failed.err).size(), 1);
    EXPECT_TRUE(KorvoLines(failed.err)[0].contains(noDir)) << failed.err.toStdString();
}

TEST(KorvoSchemaVerbs, CheckFindsEachPlantedMistakeAndNothingInACleanDiagram)
{
    QTemporaryDir dir;
    const QString clean = dir.filePath(QStringLiteral("clean.erd"));
    SaveErd(*CleanShop(), clean);
    for (const QString& path : {clean, kExample}) {
        const ProgramRun run = Korvo({"--check", path});
        EXPECT_EQ(run.exitCode, 0) << path.toStdString() << run.out.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_TRUE(KorvoLines(run.err).isEmpty());
    }
    // A real schema, imported: nothing to say without a dialect.
    const QString chinook = dir.filePath(QStringLiteral("chinook.erd"));
    ASSERT_EQ(Korvo({"--import-sql", Q(kSchemas + "/chinook.sqlite.sql"), "-o", chinook}).exitCode, 0);
    EXPECT_EQ(Korvo({"--check", chinook}).exitCode, 0);

    using Plant = void (*)(CKorvoDoc&);
    const struct {
        const char* what;
        Plant plant;
        std::vector<const char*> dialect;
        const char* lines;
    } table[] = {
        {"duplicate table", [](CKorvoDoc& d) { NewTable(d, "customer", {{"id", "INT"}}); }, {},
         "customer: duplicate table name (table 1 has it too)\n"},
        {"duplicate column", [](CKorvoDoc& d) { NewTable(d, "t", {{"id", "INT"}, {"id", "TEXT"}}); }, {},
         "t.id: duplicate column name (column 1 has it too)\n"},
        {"empty names", [](CKorvoDoc& d) { NewTable(d, "", {{"", "INT"}}); }, {},
         "(table 3): the table has no name\n(table 3).(column 1): the column has no name\n"},
        {"no type", [](CKorvoDoc& d) { NewTable(d, "t", {{"id", ""}}); }, {}, "t.id: the column has no type\n"},
        {"column counts", [](CKorvoDoc& d) {
             Relate(d, d.m_tables[1].get(), {0, 1}, d.m_tables[0].get(), {0});
         }, {}, "orders.id: the relation to customer has 2 source columns but 1 destination column\n"},
        {"types differ", [](CKorvoDoc& d) { d.m_tables[1]->m_def.m_columns[1]->m_strType = "VARCHAR(10)"; }, {},
         "orders.customer_id: type \"VARCHAR(10)\" differs from customer.id (\"INT\")\n"},
        {"not on a key", [](CKorvoDoc& d) {
             d.m_tables[0]->m_def.m_columns[1]->m_strType = "INT";
             Relate(d, d.m_tables[1].get(), {1}, d.m_tables[0].get(), {1});
         }, {}, "orders.customer_id: the relation to customer ends on customer (name), which is neither its primary "
                "key nor unique\n"},
        {"no primary key", [](CKorvoDoc& d) { NewTable(d, "log", {{"at", "TIMESTAMP"}}, false); }, {},
         "log: the table has no primary key\n"},
        {"name to quote", [](CKorvoDoc& d) { d.m_tables[1]->m_def.m_strName = "order"; }, {"--dialect", "postgresql"},
         "order: PostgreSQL needs this name in quotes: it is a reserved word\n"},
        {"name too long", [](CKorvoDoc& d) { d.m_tables[0]->m_def.m_columns[1]->m_strName = std::string(70, 'n'); },
         {"--dialect", "mysql"}, ""},
    };
    for (const auto& row : table) {
        auto doc = CleanShop();
        row.plant(*doc);
        const QString path = dir.filePath(QString::fromLatin1(row.what) + QStringLiteral(".erd"));
        SaveErd(*doc, path);
        QStringList arguments{"--check", path};
        for (const char* word : row.dialect)
            arguments.append(QString::fromLatin1(word));
        const ProgramRun run = Korvo(arguments);
        EXPECT_EQ(run.exitCode, 1) << row.what;
        if (*row.lines) {
            EXPECT_EQ(run.out.toStdString(), row.lines) << row.what;
        } else {
            EXPECT_EQ(run.out.count('\n'), 1) << row.what << ": " << run.out.toStdString();
        }
        EXPECT_TRUE(KorvoLines(run.err).isEmpty()) << row.what;
        // Without the dialect, a name is no mistake.
        if (!row.dialect.empty()) {
            EXPECT_EQ(Korvo({"--check", path}).exitCode, 0) << row.what;
        }
    }

    // Usage mistakes and a diagram that cannot be read: 2, never 1.
    const QString foreign = dir.filePath(QStringLiteral("foreign.erd"));
    WriteBytes(foreign, QByteArray("not a diagram at all"));
    for (const QStringList& arguments : {QStringList{"--check", foreign}, QStringList{"--check"},
                                         QStringList{"--check", clean, "--dialect", "db2"},
                                         QStringList{"--check", clean, "-o", foreign}}) {
        const ProgramRun run = Korvo(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments.join(' ').toStdString();
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_FALSE(KorvoLines(run.err).isEmpty());
    }
}

// The import's columns against the arrangement: no table on another, and
// clearly fewer crossings on the real schemas.
TEST(KorvoSchemaVerbs, ArrangeUntanglesTheImportedSchemas)
{
    QTemporaryDir dir;
    int64_t importedCrossings = 0;
    int64_t arrangedCrossings = 0;
    for (const char* file : {"chinook.postgresql.sql", "northwind.postgresql.sql", "pagila.postgresql.sql",
                             "employees.mysql.sql"}) {
        const QString imported = dir.filePath(QString::fromLatin1(file) + QStringLiteral(".erd"));
        ASSERT_EQ(Korvo({"--import-sql", Q(kSchemas + "/" + file), "-o", imported}).exitCode, 0);
        const QString arranged = dir.filePath(QString::fromLatin1(file) + QStringLiteral(".arranged.erd"));
        const ProgramRun run = Korvo({"--arrange", imported, "-o", arranged});
        ASSERT_EQ(run.exitCode, 0) << file << run.err.toStdString();
        EXPECT_TRUE(KorvoLines(run.err).isEmpty());

        const auto before = LoadErd(imported);
        const auto after = LoadErd(arranged);
        const LayoutMetrics a = MeasureLayout(*before);
        const LayoutMetrics b = MeasureLayout(*after);
        EXPECT_EQ(b.overlaps, 0) << file;
        EXPECT_EQ(CountTablesCloserThan(*after, 0), 0) << file;
        EXPECT_LE(b.crossings, a.crossings) << file;
        importedCrossings += a.crossings;
        arrangedCrossings += b.crossings;
        // Only the layout changed.
        EXPECT_EQ(Unplaced(*after), Unplaced(*before)) << file;
    }
    EXPECT_LE(2 * arrangedCrossings, importedCrossings)
        << "imported " << importedCrossings << " crossings, arranged " << arrangedCrossings;

    const ProgramRun missing = Korvo({"--arrange", dir.filePath(QStringLiteral("absent.erd")), "-o",
                                      dir.filePath(QStringLiteral("x.erd"))});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(KorvoLines(missing.err).size(), 1);
    const ProgramRun noOutput = Korvo({"--arrange", kExample});
    EXPECT_EQ(noOutput.exitCode, 2);
    EXPECT_EQ(KorvoLines(noOutput.err), QStringList{"korvo: --arrange wants -o OUT.erd"});
}

TEST(KorvoSchemaVerbs, ImportDbReadsASqliteFileWithoutTouchingIt)
{
    QTemporaryDir dir;
    const QString database = Q(kSchemas + "/chinook.sqlite");
    const QFileInfo info(database);
    const QDateTime modified = info.lastModified();
    const qint64 size = info.size();
    const std::string expected = AsDiagramShowsIt(SqliteFileCatalog(database.toStdString()));
    for (const QString& source : {database, "sqlite:" + database}) {
        const QString out = dir.filePath(QStringLiteral("chinook.erd"));
        const ProgramRun run = Korvo({"--import-db", source, "-o", out});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(KorvoLines(run.err), QStringList{"korvo: Imported 11 tables and 11 relations from " + database + "."});
        const std::string actual = DiagramCatalogText(*LoadErd(out));
        EXPECT_TRUE(actual == expected) << CatalogDifference(actual, expected);
    }
    EXPECT_EQ(QFileInfo(database).lastModified(), modified);
    EXPECT_EQ(QFileInfo(database).size(), size);

    // Into a diagram: its tables stay, the database's come beside them.
    const QString merged = dir.filePath(QStringLiteral("merged.erd"));
    ASSERT_EQ(Korvo({"--import-db", database, "--into", kExample, "-o", merged}).exitCode, 0);
    const auto doc = LoadErd(merged);
    const auto example = LoadErd(kExample);
    ASSERT_EQ(doc->m_tables.size(), example->m_tables.size() + 11);
    for (size_t i = 0; i < example->m_tables.size(); ++i)
        EXPECT_EQ(doc->m_tables[i]->m_x, example->m_tables[i]->m_x);
    EXPECT_EQ(CountTablesCloserThan(*doc, 0), 0);

    const QString text = dir.filePath(QStringLiteral("text.db"));
    WriteBytes(text, "CREATE TABLE t (a INT);\n");
    const struct {
        QStringList arguments;
        int exitCode;
    } table[] = {
        {{"--import-db", text, "-o", merged}, 1},
        {{"--import-db", dir.filePath(QStringLiteral("absent.db")), "-o", merged}, 1},
        {{"--import-db", "mariadb://me:Secret7@host:99999/db", "-o", merged}, 2},
        {{"--import-db", database}, 2},
        {{"--import-db", database, "--schema"}, 2},
        {{"--import-sql", database, "--schema", "main", "-o", merged}, 2},
    };
    for (const auto& row : table) {
        const QDateTime before = QFileInfo(merged).lastModified();
        const ProgramRun run = Korvo(row.arguments);
        EXPECT_EQ(run.exitCode, row.exitCode) << row.arguments.join(' ').toStdString();
        EXPECT_EQ(KorvoLines(run.err).size(), 1) << run.err.toStdString();
        EXPECT_FALSE(run.err.contains(QStringLiteral("Secret7"))) << run.err.toStdString();
        EXPECT_EQ(QFileInfo(merged).lastModified(), before) << "a failure writes nothing";
    }
}
