/*
 * Keeps one SQLite address database per file. It creates new ones from the bundled template, opens
 * existing ones, and reads and writes their field definitions, settings and group titles. Every
 * query runs through a Scope, which opens a connection only when none is open and closes only what
 * it opened, so calls nest inside a transaction begun with beginTransaction(). The instance most
 * recently constructed or set is the process-wide current database that the static field lookups
 * read. A shared generation counter is bumped whenever the current database, its field list or its
 * settings change, so a changed value tells a reader that what it read earlier may be stale.
 */
#include "database/store/Database.h"

#include "database/store/DatabaseConnection.h"
#include "database/store/DatabaseError.h"
#include "database/store/DatabaseStatement.h"
#include "database/store/MergeContents.h"
#include "platform/Bundle.h"
#include "platform/Format.h"
#include "foundation/Language.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>

#include <sqlite3.h>

namespace quillmark {

namespace {

// Points at the current instance. The constructor sets it and the destructor sets it back to null
// whatever it held, so a caller that makes a temporary Database restores it afterwards, as
// addSamplePeople() does.
Database *s_currentDatabase = nullptr;
// Starts at 1 and is only ever incremented, through settingsChanged().
std::atomic<quint64> s_settingsGeneration{1};

void settingsChanged()
{
    ++s_settingsGeneration;
}

// One row of the fields table that a new database starts with: its title, type code and flag bits,
// as stored.
struct DefaultField
{
    const char *title;
    int type;
    int flags;
};

// Inserted in this order by createDatabaseAtPath(), so the 24 entries also set the length of
// fieldsOrderArray in a new file.
constexpr DefaultField kDefaultFields[] = {
    {"Date", 2, 255},         {"Photo", 4, 1},          {"Salutation", 3, 255},   {"First Name", 3, 255},
    {"Middle Name", 3, 255},  {"Last Name", 3, 255},    {"Company", 3, 255},      {"Title", 3, 255},
    {"Address", 3, 255},      {"City", 3, 255},         {"State", 3, 255},        {"Zip", 3, 255},
    {"Country", 3, 255},      {"Phone Work", 3, 255},   {"Phone Home", 3, 255},   {"Phone Mobile", 3, 255},
    {"Fax", 3, 255},          {"Web", 3, 255},          {"Email", 3, 255},        {"User Field 1", 3, 255},
    {"User Field 2", 3, 255}, {"User Field 3", 3, 255}, {"User Field 4", 3, 255}, {"Groups", 0, 0},
};

// Throws the store's error for a statement whose step did not end as expected.
void checkStep(int rc, int expected, DatabaseConnection &connection, const char *what)
{
    // For example, a SELECT expected to give SQLITE_ROW that ends otherwise throws "Error: failed
    // to read the database with message '...'" and carries the connection's error code.
    if (rc == expected)
        return;
    throw DatabaseError(QStringLiteral("Error: failed to %1 with message '%2'.")
                            .arg(QLatin1String(what), connection.errorMessage()),
                        connection.errorCode());
}

// Whether the file has that table; a failure to tell throws.
bool hasTable(DatabaseConnection &connection, const QString &table)
{
    // Counts only sqlite_master rows of type table, so a view or index with the same name does not
    // count.
    DatabaseStatement statement(connection.handle(),
                                QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table' AND name=?"));
    statement.bindText(1, table);
    const int rc = statement.step();
    checkStep(rc, SQLITE_ROW, connection, "read the database");
    return statement.columnInt64(0) > 0;
}

// With trim set, spaces become underscores, so "Last Name" gives "Last_Name". A null title is
// returned as it is, still null.
QString trimmedTitle(const QString &title, bool trim)
{
    if (!trim || title.isNull())
        return title;
    QString name = title;
    return name.replace(QLatin1Char(' '), QLatin1Char('_'));
}

} // namespace

// ---------------------------------------------------------------- class level

bool Database::isAllGroups(qint64 groupsToView)
{
    // Both the AllGroups constant and 65535 mean every group; groupsToView() folds either into
    // AllGroups.
    return groupsToView == AllGroups || groupsToView == 65535;
}

Database *Database::currentDatabase()
{
    return s_currentDatabase;
}

void Database::setCurrentDatabase(Database *database)
{
    // The generation moves only when the current instance actually changes, not when the same one
    // is set again.
    if (s_currentDatabase != database)
        settingsChanged();
    s_currentDatabase = database;
}

quint64 Database::settingsGeneration()
{
    return s_settingsGeneration;
}

QString Database::fieldTitleAtPk(int pk)
{
    // pk 100 and 101 are combined fields with fixed titles and are answered even with no current
    // database. Any other pk that is not found gives an empty, non-null string.
    if (pk == 100)
        return QStringLiteral("Full Name");
    if (pk == 101)
        return QStringLiteral("City, State, Zip");
    if (Database *db = currentDatabase()) {
        const QString title = db->fieldTitleByPK(pk);
        if (!title.isNull())
            return title;
    }
    return QStringLiteral("");
}

int Database::fieldTypeAtPk(int pk)
{
    // With no current database the type is 0.
    if (Database *db = currentDatabase())
        return db->fieldTypeByPk(pk);
    return 0;
}

QString Database::databasesFolder()
{
    return Bundle::quillmarkSupportPath() + QStringLiteral("/Databases/");
}

QString Database::pathForTitle(const QString &title)
{
    // For example, the title Address Book gives the Databases folder followed by "Address
    // Book.sqlite".
    return databasesFolder() + title + QStringLiteral(".sqlite");
}

QString Database::templatePath()
{
    return Bundle::pathForResource(QStringLiteral("db"), QStringLiteral("sqlite"), QStringLiteral("Databases"));
}

QString Database::samplePath()
{
    return Bundle::pathForResource(QStringLiteral("senators"), QStringLiteral("sqlite"), QStringLiteral("Databases"));
}

QString Database::addressBookSamplePath()
{
    return Bundle::pathForResource(QStringLiteral("addressbook"), QStringLiteral("sqlite"),
                                   QStringLiteral("Databases"));
}

bool Database::createDatabaseAtPath(const QString &path, QString *error)
{
    // Stores the message when the caller passed a place for it, and returns false so each failure
    // ends in one step.
    auto fail = [error](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    const QString source = templatePath();
    if (source.isEmpty())
        return fail(translated(QStringLiteral("The database template is missing.")));
    // An existing file is never overwritten.
    if (QFileInfo::exists(path))
        return fail(translated(QStringLiteral("A database with this name already exists.")));
    // Built under a temporary name so that a failure never leaves a half-made database.
    const QString partial = path + QStringLiteral(".partial");
    // Any leftover partial file is removed first, because QFile::copy() does not overwrite an
    // existing destination.
    QFile::remove(partial);
    // own file: the empty database template shipped in the program's resources.
    if (!QFile::copy(source, partial))
        return fail(translated(QStringLiteral("The database template could not be copied.")));
    // Owner read-write; group and others read-only.
    QFile::setPermissions(partial, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    try {
        // Constructing the instance makes it current, and its destructor clears the current
        // database again when the block ends.
        Database db(partial);
        if (!db.openDatabase())
            throw DatabaseError(QStringLiteral("unable to openDatabase"));
        // One transaction: the file is written to disk once, not once per statement.
        db.beginTransaction();
        // The flags column must exist before the default fields are inserted with their flags.
        db.alterFieldTable();
        for (const DefaultField &field : kDefaultFields)
            db.addFieldTitle(QString::fromLatin1(field.title), field.type, field.flags);
        // The field list is read back before configure() builds one dbtable column per field and
        // configureAttributes() sizes fieldsOrderArray from it; with the 24 defaults that is
        // "0:1:...:23".
        db.initFieldsStructure();
        db.initFieldValues();
        db.configure();
        db.configureGroups();
        db.configureAttributes();
        db.commitTransaction();
        db.closeDatabase();
    } catch (const DatabaseError &e) {
        // Any database error discards the partial file, so nothing exists at path afterwards.
        QFile::remove(partial);
        return fail(e.message());
    }
    // Only a finished file gets the real name.
    if (!QFile::rename(partial, path)) {
        QFile::remove(partial);
        return fail(translated(QStringLiteral("The database could not be written.")));
    }
    return true;
}

bool Database::addAddressBook(bool samplePeople)
{
    const QString folder = QDir::cleanPath(databasesFolder());
    const QFileInfo info(folder);
    // An existing Databases folder returns false and adds nothing; the sample files are added only
    // when the folder is made here.
    if (info.isDir())
        return false;
    // Something else under that name is the user's; it is left alone and nothing is created.
    if (info.exists() || info.isSymLink() || !QDir().mkpath(folder)) {
        qWarning("The Databases folder could not be created at %s", qPrintable(folder));
        return false;
    }

    // A missing or uncopyable sample is skipped without failing the call.
    const QString sample = samplePath();
    const QString senators = pathForTitle(QStringLiteral("US Senators"));
    // own file: the sample database shipped in the program's resources.
    if (!sample.isEmpty() && QFile::copy(sample, senators))
        QFile::setPermissions(senators, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);

    const QString addressBook = pathForTitle(QStringLiteral("Address Book"));
    // From here the call returns true whether or not the address book could be made; sample people
    // are added only to a newly made one.
    if (!createDatabaseAtPath(addressBook))
        return true;
    if (samplePeople)
        addSamplePeople(addressBook);
    return true;
}

void Database::addSamplePeople(const QString &path)
{
    const QString people = addressBookSamplePath();
    if (people.isEmpty())
        return;
    // Made current by its construction, the instance must not leave the open one behind.
    Database *current = currentDatabase();
    try {
        Database db(path);
        // Import errors are logged and not passed on to the caller.
        db.importRecordsFrom(people);
    } catch (const DatabaseError &e) {
        qWarning("%s", qPrintable(e.message()));
    }
    setCurrentDatabase(current);
}

std::unique_ptr<Database> Database::openDatabaseAtPath(const QString &path, QString *error)
{
    // A missing path or a directory fails before any connection is made.
    if (!QFileInfo(path).isFile()) {
        if (error)
            *error = QStringLiteral("unable to openDatabase");
        return nullptr;
    }
    auto db = std::make_unique<Database>(path);
    try {
        if (!db->openDatabase()) {
            const QString refusal = db->openRefusal();
            // The connection's own refusal reason is used when it has one, otherwise the generic
            // message.
            throw DatabaseError(refusal.isEmpty() ? QStringLiteral("unable to openDatabase") : refusal);
        }
        // The field list must be loaded first, because attributes() builds the default
        // fieldsOrderArray from it.
        db->initFieldsStructure();
        db->initFieldValues();
        for (const char *key : {"fieldsToView", "fieldsOrderArray"}) {
            const QString name = QString::fromLatin1(key);
            // A null value means there is no row for the key. An existing row, even an empty one,
            // is left as it is.
            if (!db->attributeForKey(name).isNull())
                continue;
            try {
                db->addAttribute(name, db->attributes().value(name).toString());
            } catch (const DatabaseError &e) {
                // A write-protected file is shown with the default; it is not stored.
                if (!e.isReadOnly())
                    throw;
            }
        }
        // The returned instance is closed; later calls reopen it through a Scope.
        db->closeDatabase();
    } catch (const DatabaseError &e) {
        if (error)
            *error = e.message();
        return nullptr;
    }
    setCurrentDatabase(db.get());
    MergeContents::postDatabaseChanged();
    return db;
}

// ---------------------------------------------------------------- life cycle

Database::Database(const QString &path)
    : _path(path)
{
    // A new instance becomes current at once, before it is opened.
    settingsChanged();
    s_currentDatabase = this;
}

Database::~Database()
{
    settingsChanged();
    s_currentDatabase = nullptr;
}

void Database::setPath(const QString &path)
{
    _path = path;
}

QString Database::title() const
{
    // "Address Book.sqlite" gives "Address Book"; only the last suffix is dropped, so "a.b.sqlite"
    // gives "a.b".
    return QFileInfo(_path).completeBaseName();
}

bool Database::openDatabase()
{
    // An instance that is already open keeps its connection.
    if (_opened)
        return true;
    auto connection = std::make_unique<DatabaseConnection>(_path);
    const bool ok = connection->isOpen();
    if (!ok)
        qWarning("unable to openDatabase");
    // Kept even when it failed, so the next statement reports SQLite's reason.
    _database = std::move(connection);
    _opened = ok;
    return ok;
}

QString Database::openRefusal() const
{
    // Empty when no connection was ever attempted.
    return _database ? _database->refusal() : QString();
}

bool Database::isReadOnly()
{
    // A closed instance is opened just for this question, so the answer comes from a live
    // connection.
    Scope scope(*this);
    return scope.connection().isReadOnly();
}

void Database::closeDatabase()
{
    // Dropping transaction ownership here means a later commit cannot close a connection the
    // transaction did not open.
    _transactionOpenedConnection = false;
    _database.reset();
    _opened = false;
}

void Database::beginTransaction()
{
    // A transaction begun on a closed instance opens it and takes ownership of the connection, so
    // the commit or rollback then closes it.
    if (!_database) {
        openDatabase();
        _transactionOpenedConnection = true;
    }
    _database->begin();
}

void Database::commitTransaction()
{
    if (!_database)
        return;
    try {
        // A failed commit is rolled back before the error goes on, so no transaction stays open.
        _database->commit();
    } catch (...) {
        rollbackTransaction();
        throw;
    }
    // The connection is closed only when this transaction opened it and the connection reports no
    // transaction still open.
    if (_transactionOpenedConnection && !_database->inTransaction()) {
        _transactionOpenedConnection = false;
        closeDatabase();
    }
}

void Database::rollbackTransaction()
{
    if (!_database)
        return;
    _database->rollback();
    if (_transactionOpenedConnection) {
        _transactionOpenedConnection = false;
        closeDatabase();
    }
    // The browser is refreshed after every rollback that reached a connection.
    refreshBrowser();
}

// m_opened records whether this scope made the connection. Nested scopes and open transactions
// find one already there and reuse it.
Database::Scope::Scope(Database &db)
    : m_db(db), m_opened(!db._database)
{
    if (m_opened)
        db.openDatabase();
}

Database::Scope::~Scope()
{
    // Only the scope that opened the connection closes it, so an outer transaction survives the
    // inner calls.
    if (m_opened)
        m_db.closeDatabase();
}

DatabaseConnection &Database::Scope::connection()
{
    // Valid only while the scope lives; a failed open still leaves a connection object that can
    // report the error.
    return *m_db._database;
}

// ---------------------------------------------------------------- field definitions

void Database::initFieldsStructure()
{
    Scope scope(*this);
    DatabaseStatement statement(scope.connection().handle(),
                                QStringLiteral("SELECT pk, title, type, flags FROM fields ORDER BY pk;"));
    QList<tableField> fields;
    int rc = SQLITE_ROW;
    while ((rc = statement.step()) == SQLITE_ROW)
        fields.append(tableField(qint32(statement.columnInt64(0)), statement.columnText(1),
                                 qint32(statement.columnInt64(2)), qint32(statement.columnInt64(3))));
    // Half a field table would make a form that writes to the wrong columns.
    checkStep(rc, SQLITE_DONE, scope.connection(), "read the database");
    // The stored list is replaced only after the whole table has been read.
    _fieldsStructure = fields;
    _typeByPk.clear();
    // When a pk repeats, its first type is kept.
    for (const tableField &field : std::as_const(_fieldsStructure))
        if (!_typeByPk.contains(field.pk))
            _typeByPk.insert(field.pk, field.type);
    settingsChanged();
}

void Database::initFieldValues()
{
    for (const tableField &field : std::as_const(_fieldsStructure)) {
        // Date fields start at the current UTC time and every other field at an empty string,
        // keyed by the column name from dbtitle().
        if (field.type == tableField::Date)
            _fieldValues.insert(field.dbtitle(), QDateTime::currentDateTimeUtc());
        else
            _fieldValues.insert(field.dbtitle(), QStringLiteral(""));
    }
}

QString Database::fieldIdByPK(int pk) const
{
    QString found;
    // The whole list is scanned and the last match wins. No match leaves a null string, which
    // fieldTitleAtPk() and setBrowseField() test for.
    for (const tableField &field : _fieldsStructure)
        if (field.pk == pk)
            found = field.dbtitle();
    return found;
}

QString Database::fieldTitleByPK(int pk) const
{
    QString found;
    for (const tableField &field : _fieldsStructure)
        if (field.pk == pk)
            found = field.title;
    return found;
}

int Database::fieldTypeByTitle(const QString &columnName) const
{
    // Matches the column name from dbtitle(), not the shown title; an unknown column gives type 0.
    for (const tableField &field : _fieldsStructure)
        if (field.dbtitle() == columnName)
            return field.type;
    return 0;
}

int Database::fieldPkByTitle(const QString &columnName) const
{
    // An unknown column gives -1.
    for (const tableField &field : _fieldsStructure)
        if (field.dbtitle() == columnName)
            return field.pk;
    return -1;
}

int Database::importCount() const
{
    int n = 0;
    // Counts the fields whose flags have the bit of value 2 set.
    for (const tableField &field : _fieldsStructure)
        if (field.flags & 2)
            ++n;
    return n;
}

QList<tableField> Database::mergeFields() const
{
    QList<tableField> fields;
    // Keeps the order of the field list.
    for (const tableField &field : _fieldsStructure)
        if (field.isMergeable())
            fields.append(field);
    return fields;
}

void Database::addFieldTitle(const QString &title, int type, int flag)
{
    // Joins any open transaction through the Scope, as createDatabaseAtPath() does for each
    // default field.
    Scope scope(*this);
    DatabaseStatement statement(scope.connection().handle(),
                                QStringLiteral("INSERT INTO fields (title, type, flags) VALUES(?, ?, ?)"));
    statement.bindText(1, title);
    statement.bindInt64(2, type);
    statement.bindInt64(3, flag);
    checkStep(statement.step(), SQLITE_DONE, scope.connection(), "insert into the database");
}

void Database::alterFieldTable()
{
    Scope scope(*this);
    // Runs on the template before any field is inserted with flags.
    scope.connection().exec(QStringLiteral("ALTER TABLE fields ADD 'flags' INTEGER"));
}

void Database::configure()
{
    Scope scope(*this);
    // Builds one quoted column per field after the pk, each typed by tableField::sqlType().
    QString sql = QStringLiteral("CREATE TABLE dbtable ('pk' INTEGER PRIMARY KEY");
    for (const tableField &field : std::as_const(_fieldsStructure)) {
        QString name = field.dbtitle();
        // Single quotes in a name are doubled, so O'Brien becomes 'O''Brien' inside the quoted
        // identifier.
        sql += QStringLiteral(", '%1' %2").arg(name.replace(QLatin1Char('\''), QStringLiteral("''")),
                                               tableField::sqlType(field.type));
    }
    sql += QStringLiteral(");");
    // Any error from the CREATE is dropped, so an existing dbtable stays as it is.
    try {
        scope.connection().exec(sql);
    } catch (const DatabaseError &) {
    }
}

void Database::configureGroups()
{
    Scope scope(*this);
    try {
        scope.connection().exec(QStringLiteral("CREATE TABLE dbgroups ('pk' INTEGER PRIMARY KEY, 'title' TEXT)"));
    } catch (const DatabaseError &) {
        // The table is there already: its titles stay as they are.
        return;
    }
    // The eight default groups, Group 1 to Group 8, are written only into a table created just
    // now.
    for (int i = 1; i <= 8; ++i)
        addGrup(QStringLiteral("Group %1").arg(i));
}

void Database::configureAttributes()
{
    Scope scope(*this);
    try {
        scope.connection().exec(
            QStringLiteral("CREATE TABLE dbattributes ('pk' INTEGER PRIMARY KEY, 'dbkey' TEXT, 'dbvalue' TEXT)"));
    } catch (const DatabaseError &) {
        // An existing settings table keeps its rows; defaults go only into a new one.
        return;
    }
    addDefaultAttributes(scope.connection());
}

void Database::addDefaultAttributes(DatabaseConnection &connection)
{
    settingsChanged();
    DatabaseStatement statement(connection.handle(),
                                QStringLiteral("INSERT INTO dbattributes (dbkey, dbvalue) VALUES(?, ?)"));
    // One prepared INSERT is reset and rebound for each default, so every key of attributes() gets
    // one row.
    const QVariantMap defaults = attributes();
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
        statement.bindText(1, it.key());
        statement.bindText(2, it.value().toString());
        checkStep(statement.step(), SQLITE_DONE, connection, "insert into the database");
        statement.reset();
    }
}

bool Database::ensureAttributesTable(DatabaseConnection &connection)
{
    // Returns true when the table was already there, and false after creating it with the
    // defaults.
    if (hasTable(connection, QStringLiteral("dbattributes")))
        return true;
    // An older database without a settings table: it gets one with every default, so that
    // no setting is missing afterwards. One transaction, so that a failure adds nothing.
    connection.begin();
    try {
        connection.exec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS dbattributes ('pk' INTEGER PRIMARY KEY, 'dbkey' TEXT, 'dbvalue' TEXT)"));
        addDefaultAttributes(connection);
        connection.commit();
    } catch (...) {
        connection.rollback();
        throw;
    }
    return false;
}

// ---------------------------------------------------------------- settings

QVariantMap Database::attributes() const
{
    // fieldsOrderArray defaults to every field position joined by colons: three fields give
    // "0:1:2", and none gives "".
    QStringList order;
    for (int i = 0; i < _fieldsStructure.size(); ++i)
        order.append(QString::number(i));
    return {
        {QStringLiteral("browseField"), QStringLiteral("Last Name")},
        {QStringLiteral("sortField1"), QStringLiteral("Last Name")},
        {QStringLiteral("sortField2"), QStringLiteral("")},
        {QStringLiteral("sortField3"), QStringLiteral("")},
        {QStringLiteral("sortOrder1"), QStringLiteral("0")},
        {QStringLiteral("sortOrder2"), QStringLiteral("0")},
        {QStringLiteral("sortOrder3"), QStringLiteral("0")},
        {QStringLiteral("groupsToView"), QString::number(AllGroups)},
        {QStringLiteral("fieldsToView"), QStringLiteral("-1")},
        {QStringLiteral("fieldsOrderArray"), order.isEmpty() ? QStringLiteral("") : order.join(QLatin1Char(':'))},
    };
}

void Database::addAttribute(const QString &key, const QString &value)
{
    Scope scope(*this);
    DatabaseStatement statement(scope.connection().handle(),
                                QStringLiteral("INSERT INTO dbattributes (dbkey, dbvalue) VALUES(?, ?)"));
    statement.bindText(1, key);
    statement.bindText(2, value);
    // The generation is bumped before the step, so even a failed insert marks earlier reads stale.
    settingsChanged();
    checkStep(statement.step(), SQLITE_DONE, scope.connection(), "insert into the database");
}

QString Database::testAttributeForKey(const QString &key)
{
    Scope scope(*this);
    DatabaseStatement statement(scope.connection().handle(),
                                QStringLiteral("SELECT dbvalue FROM dbattributes where dbkey=? ORDER BY pk;"));
    statement.bindText(1, key);
    // No row leaves the result null, while a stored NULL reads as an empty string, so a missing
    // key stays distinguishable from an empty one. With several rows for one key, the highest pk
    // wins.
    QString value;
    int rc = SQLITE_ROW;
    while ((rc = statement.step()) == SQLITE_ROW) {
        value = statement.columnText(0);
        if (value.isNull())
            value = QStringLiteral("");
    }
    // A read cut short is no answer: "no row" would make callers add a default over the
    // user's setting.
    checkStep(rc, SQLITE_DONE, scope.connection(), "read the database");
    return value;
}

QString Database::attributeForKey(const QString &key)
{
    Scope scope(*this);
    try {
        return testAttributeForKey(key);
    } catch (const DatabaseError &e) {
        // Only a file without the settings table is an older database. A file that is busy,
        // damaged or unreadable says so: its settings are never replaced by defaults.
        if (e.isBusy() || e.isReadOnly() || hasTable(scope.connection(), QStringLiteral("dbattributes")))
            throw;
    }
    // Reached only for a file without a settings table: the table is created with the defaults,
    // and the default for key is returned.
    try {
        ensureAttributesTable(scope.connection());
    } catch (const DatabaseError &e) {
        // A write-protected old file still lists its records with the defaults.
        if (e.isBusy())
            throw;
        qWarning("%s", qPrintable(e.message()));
    }
    const QVariantMap defaults = attributes();
    // A key with no default gives a null string.
    return defaults.contains(key) ? defaults.value(key).toString() : QString();
}

void Database::setAttributeForKey(const QString &key, const QString &value)
{
    Scope scope(*this);
    DatabaseConnection &connection = scope.connection();
    // An old file without the table gets one, with the defaults, before the update.
    ensureAttributesTable(connection);
    DatabaseStatement statement(connection.handle(), QStringLiteral("UPDATE dbattributes set dbvalue =? where dbkey=?"));
    statement.bindText(1, value);
    statement.bindText(2, key);
    settingsChanged();
    checkStep(statement.step(), SQLITE_DONE, connection, "update the database");
    // When no row has that key the update changes nothing, so the value is added as a new row.
    if (connection.changes() == 0)
        addAttribute(key, value);
}

QString Database::browseField(bool trim)
{
    return trimmedTitle(attributeForKey(QStringLiteral("browseField")), trim);
}

void Database::setBrowseField(int pk)
{
    const QString title = fieldTitleByPK(pk);
    // An unknown pk changes nothing and skips the refresh.
    if (title.isNull())
        return;
    setAttributeForKey(QStringLiteral("browseField"), title);
    refreshBrowser();
}

QString Database::sortField(qint64 number, bool trim)
{
    // number picks the sort level, so 2 reads sortField2.
    return trimmedTitle(attributeForKey(QStringLiteral("sortField%1").arg(number)), trim);
}

void Database::setSortField(int pk, qint64 number)
{
    const QString title = fieldTitleByPK(pk);
    if (title.isNull())
        return;
    setAttributeForKey(QStringLiteral("sortField%1").arg(number), title);
    refreshBrowser();
}

void Database::removeSortField(qint64 number)
{
    // Clearing stores an empty title; the row is kept, not deleted.
    setAttributeForKey(QStringLiteral("sortField%1").arg(number), QStringLiteral(""));
    refreshBrowser();
}

qint64 Database::sortOrder(qint64 number)
{
    return leadingInt64(attributeForKey(QStringLiteral("sortOrder%1").arg(number)));
}

void Database::setSortOrder(qint64 order, qint64 number)
{
    setAttributeForKey(QStringLiteral("sortOrder%1").arg(number), QString::number(order));
    refreshBrowser();
}

qint64 Database::groupsToView()
{
    const qint64 groups = leadingInt64(attributeForKey(QStringLiteral("groupsToView")));
    // Both spellings of all groups come back as AllGroups.
    return isAllGroups(groups) ? AllGroups : groups;
}

// ---------------------------------------------------------------- group titles

int Database::groupsCount()
{
    Scope scope(*this);
    DatabaseStatement statement(scope.connection().handle(), QStringLiteral("SELECT count(*) FROM dbgroups"));
    const int rc = statement.step();
    checkStep(rc, SQLITE_ROW, scope.connection(), "read the database");
    return int(statement.columnInt64(0));
}

void Database::addGrup(const QString &title)
{
    Scope scope(*this);
    DatabaseStatement statement(scope.connection().handle(), QStringLiteral("INSERT INTO dbgroups (title) VALUES(?)"));
    statement.bindText(1, title);
    checkStep(statement.step(), SQLITE_DONE, scope.connection(), "insert into the database");
}

QStringList Database::readGroupsArray()
{
    Scope scope(*this);
    DatabaseStatement statement(scope.connection().handle(), QStringLiteral("SELECT pk, title FROM dbgroups ORDER BY pk"));
    QStringList titles;
    int rc = SQLITE_ROW;
    while ((rc = statement.step()) == SQLITE_ROW) {
        const QString title = statement.columnText(1);
        // A NULL title reads as an empty string, so the list has one entry per row, in pk order.
        titles.append(title.isNull() ? QStringLiteral("") : title);
    }
    checkStep(rc, SQLITE_DONE, scope.connection(), "read the database");
    return titles;
}

QStringList Database::groupsArray()
{
    Scope scope(*this);
    try {
        return readGroupsArray();
    } catch (const DatabaseError &e) {
        // Only a file without the group table gets the default groups.
        if (e.isBusy() || e.isReadOnly() || hasTable(scope.connection(), QStringLiteral("dbgroups")))
            throw;
    }
    // Only a missing table reaches here: it is created with the eight defaults and read again.
    configureGroups();
    return readGroupsArray();
}

QList<Database::GroupTitle> Database::groupTitles()
{
    // The same fallback as groupsArray(): a file without the group table gets the defaults.
    groupsArray();
    Scope scope(*this);
    DatabaseStatement statement(scope.connection().handle(), QStringLiteral("SELECT pk, title FROM dbgroups ORDER BY pk"));
    QList<GroupTitle> groups;
    int rc = SQLITE_ROW;
    while ((rc = statement.step()) == SQLITE_ROW) {
        const QString title = statement.columnText(1);
        groups.append({statement.columnInt64(0), title.isNull() ? QStringLiteral("") : title});
    }
    checkStep(rc, SQLITE_DONE, scope.connection(), "read the database");
    return groups;
}

qint64 Database::groupPkAtIndex(int index)
{
    // Index 0 is the group with the lowest pk. A negative index, an index past the end or a failed
    // step gives -1.
    if (index < 0)
        return -1;
    Scope scope(*this);
    DatabaseStatement statement(scope.connection().handle(),
                                QStringLiteral("SELECT pk FROM dbgroups ORDER BY pk LIMIT 1 OFFSET ?"));
    statement.bindInt64(1, index);
    return statement.step() == SQLITE_ROW ? statement.columnInt64(0) : -1;
}

int Database::setGroup(const QString &title, qint64 pk)
{
    Scope scope(*this);
    DatabaseStatement statement(scope.connection().handle(), QStringLiteral("UPDATE dbgroups set title =? where pk=?"));
    statement.bindText(1, title);
    statement.bindInt64(2, pk);
    const int rc = statement.step();
    // A pk that matches no row is reported as SQLITE_NOTFOUND; otherwise the step's own code is
    // returned, SQLITE_DONE on success.
    if (rc == SQLITE_DONE && scope.connection().changes() == 0)
        return SQLITE_NOTFOUND;
    return rc;
}

void Database::deleteGroup(qint64 pk)
{
    Scope scope(*this);
    DatabaseStatement statement(scope.connection().handle(), QStringLiteral("DELETE FROM dbgroups where pk =?"));
    statement.bindInt64(1, pk);
    const int rc = statement.step();
    // Deleting a pk that does not exist is also an error, with the reason "no such group".
    if (rc != SQLITE_DONE || scope.connection().changes() == 0) {
        const QString reason = rc != SQLITE_DONE ? scope.connection().errorMessage() : QStringLiteral("no such group");
        throw DatabaseError(QStringLiteral("Error: failed to delete from database with message '%1'.").arg(reason));
    }
}

void Database::deleteGroupAtIndex(int index)
{
    const qint64 pk = index < 0 ? -1 : groupPkAtIndex(index);
    if (pk < 0)
        throw DatabaseError(QStringLiteral("Error: failed to delete from database with message 'no such group'."));
    deleteGroupWithPk(pk);
}

void Database::deleteGroupWithPk(qint64 pk)
{
    Scope scope(*this);
    DatabaseConnection &connection = scope.connection();
    // Read before the transaction: an older file gets its settings table here, not inside it.
    const qint64 shown = groupsToView();
    connection.begin();
    try {
        // The group's bit is its position among the groups as they are inside the
        // transaction, whatever a list on screen showed.
        int index = -1;
        {
            DatabaseStatement statement(connection.handle(), QStringLiteral("SELECT pk FROM dbgroups ORDER BY pk"));
            int rc = SQLITE_ROW;
            for (int i = 0; (rc = statement.step()) == SQLITE_ROW; ++i)
                if (statement.columnInt64(0) == pk)
                    index = i;
            checkStep(rc, SQLITE_DONE, connection, "read the database");
        }
        // The index must stay below the sign bit of a qint64, so 1 << index stays positive.
        if (index < 0 || index > 62)
            throw DatabaseError(QStringLiteral("Error: failed to delete from database with message 'no such group'."));
        deleteGroup(pk);
        const qint64 bit = qint64(1) << index;
        applyGroupChange(bit, 2, false);
        applyGroupChange(bit - 1, 4, false);
        if (!isAllGroups(shown)) {
            // The groups shown keep showing under their new numbers.
            const qint64 renumbered = (shown & (bit - 1)) | ((shown >> (index + 1)) << index);
            setAttributeForKey(QStringLiteral("groupsToView"), QString::number(renumbered));
        }
        connection.commit();
    } catch (...) {
        // Any failure, including a failed settings write, undoes the deletion, the bit changes and
        // the new groupsToView together.
        connection.rollback();
        refreshBrowser();
        throw;
    }
    // The browser is refreshed on success as well as on failure.
    refreshBrowser();
}

} // namespace quillmark
