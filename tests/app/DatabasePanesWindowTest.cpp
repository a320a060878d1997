// The database side panel in the whole window: the user opens the panes by their tabs, finds
// records by typing, deletes a group and changes memberships through the Database menu.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "app/AllKinds.h"
#include "common/OpenedMenus.h"
#include "app/MainWindow.h"
#include "common/TestPrompts.h"
#include "common/TestSupport.h"
#include "database/window/CategoriesPanel.h"
#include "database/window/DBPropertiesView.h"
#include "database/store/Database.h"
#include "database/window/DatabaseFieldsView.h"
#include "database/window/DatabaseModeSwitch.h"
#include "database/store/DatabaseUserAction.h"
#include "database/window/DatabaseView.h"
#include "database/window/EditGroupsView.h"
#include "database/window/FindView.h"
#include "database/window/GroupTitlesModel.h"
#include "database/window/PropertyViewButtonCell.h"
#include "database/window/RecordBrowserModel.h"
#include "foundation/Language.h"
#include "platform/UserDefaults.h"

using namespace quillmark;

namespace {

// Runs the sqlite3 command-line tool on the database file with one SQL string and returns its
// standard output, trimmed, so query results can be compared as plain text such as "0,4,8,2".
QString sqlite(const QString &path, const QString &sql)
{
    QProcess process;
    process.start("sqlite3", {path, sql});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Looks through each top-level menu titled "Database" for an item with exactly this text; returns
// it through apptest::opened, or null when there is no such menu or item.
QAction *databaseItem(QMainWindow &window, const QString &title)
{
    for (QAction *top : window.menuBar()->actions())
        if (top->menu() && top->menu()->title() == "Database")
            for (QAction *item : top->menu()->actions())
                if (item->text() == title)
                    return apptest::opened(item);
    return nullptr;
}

class DatabasePanesWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Language::reset(qmtest::resourcesDir(), "en");
        QDir(Database::databasesFolder()).removeRecursively();
        QDir().mkpath(Database::databasesFolder());
        UserDefaults::standard().removeObject("databasePath");
        UserDefaults::standard().removeObject("dbProperties");
        path = Database::pathForTitle("Club");
        ASSERT_TRUE(Database::createDatabaseAtPath(path));
        Database db(path);
        db.initFieldsStructure();
        // Each person's Groups value is a bit mask: bit 1 (2) is Group 2, bit 2 (4) Group 3, bit 3
        // (8) Group 4, bit 4 (16) Group 5.
        const struct
        {
            const char *name;
            qint64 groups;
        } people[] = {{"O'Brien", 0b00100}, {"Obrien", 0b01000}, {"Quinn", 0b10000}, {"Hidden", 0b00010}};
        for (const auto &p : people) {
            db.fieldValues().clear();
            db.initFieldValues();
            db.fieldValues().insert("Last_Name", p.name);
            db.fieldValues().insert("Groups", p.groups);
            db.insertRecord();
        }
        // Keeps only the groups with pk up to 5, and shows groups 3 to 5 (28 = 4 + 8 + 16), so
        // "Hidden", whose only group is Group 2, is never listed.
        sqlite(path, "DELETE FROM dbgroups WHERE pk > 5; UPDATE dbattributes SET dbvalue='28' WHERE dbkey='groupsToView';");
    }

    void TearDown() override
    {
        QDir(Database::databasesFolder()).removeRecursively();
        Language::reset();
        DatabaseUserAction::end();
    }

    // The values of the records the editor's browser lists, in list order; an empty list means no
    // record is listed.
    QStringList rows(DatabaseFieldsView *editor)
    {
        QStringList values;
        for (const dbBrowseField &row : editor->browserModel()->rows())
            values << row.value;
        return values;
    }

    qmtest::ScopedTestPrompts prompts;
    QString path;
};

} // namespace

TEST_F(DatabasePanesWindow, FindDeleteAGroupAndChangeMembershipsAsAUserDoes)
{
    registerAllKinds();
    MainWindow window;
    window.show();
    QApplication::setActiveWindow(&window);
    window.finishLaunching();
    DatabaseModeSwitch *modes = window.modeSwitch();
    modes->switchTabs(DatabaseModeSwitch::DatabaseMode);
    DatabaseView *databaseView = modes->databaseView();
    DatabaseFieldsView *editor = databaseView->databaseFieldsView();
    ASSERT_TRUE(editor->database());
    DBPropertiesView *panel = databaseView->propertiesView();
    // Only the three records in a shown group are listed; "Hidden" is not.
    EXPECT_EQ(rows(editor), QStringList({"O'Brien", "Obrien", "Quinn"}));

    // The Find Records tab opens its pane; typing finds as typed.
    PropertyViewButtonCell *findTab = panel->buttonWithTag(5);
    ASSERT_TRUE(findTab);
    QTest::mouseClick(findTab, Qt::LeftButton);
    auto *find = qobject_cast<FindView *>(panel->findView());
    ASSERT_TRUE(find && find->isVisible());
    QLineEdit *lastName = find->fieldForColumn("Last_Name");
    ASSERT_TRUE(lastName);
    QTest::mouseClick(lastName, Qt::LeftButton);
    // The apostrophe is matched as typed: "Obrien" is not found.
    QTest::keyClicks(lastName, "O'Brien");
    EXPECT_EQ(rows(editor), QStringList({"O'Brien"}));
    EXPECT_TRUE(findTab->filter());
    lastName->clear();
    // Quotes and a percent sign in the typed text are searched as literal characters, so no record
    // matches.
    QTest::keyClicks(lastName, "%' OR '1'='1");
    EXPECT_TRUE(rows(editor).isEmpty());
    lastName->clear();
    // Clearing the field removes the filter and lists all three shown records again.
    EXPECT_EQ(rows(editor).size(), 3);
    EXPECT_FALSE(findTab->filter());

    // Deleting Group 3 in its pane moves groups 4 and 5 down in every record.
    QTest::mouseClick(panel->buttonWithTag(3), Qt::LeftButton);
    auto *groups = qobject_cast<EditGroupsView *>(panel->paneWithTag(3));
    ASSERT_TRUE(groups && groups->isVisible());
    QTableView *table = groups->table();
    // Clicks the third row of the groups table, which is Group 3.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(2, 0)).center());
    ASSERT_TRUE(groups->deleteButton()->isEnabled());
    QTest::mouseClick(groups->deleteButton(), Qt::LeftButton);
    EXPECT_EQ(prompts->last().title, "Do you really want to delete the 'Group 3' group?");
    // The Group 3 bit (4) is dropped and the bits above it shift down one: O'Brien 4 becomes 0,
    // Obrien 8 becomes 4, Quinn 16 becomes 8, and Hidden keeps 2.
    EXPECT_EQ(sqlite(path, "SELECT group_concat(Groups, ',') FROM (SELECT Groups FROM dbtable ORDER BY pk);"), "0,4,8,2");
    // The shown-groups mask shifts the same way: 28 (Groups 3 to 5) becomes 12 (Groups 3 and 4 in
    // the new numbering).
    EXPECT_EQ(sqlite(path, "SELECT dbvalue FROM dbattributes WHERE dbkey='groupsToView';"), "12");
    // O'Brien is now in no group, so it drops out of the list.
    EXPECT_EQ(rows(editor), QStringList({"Obrien", "Quinn"}));

    // Add to Groups... acts on every listed record.
    QAction *add = databaseItem(window, "Add to Groups...");
    ASSERT_TRUE(add);
    EXPECT_TRUE(add->isEnabled());
    add->trigger();
    CategoriesPanel *sheet = editor->categoriesPanel();
    ASSERT_TRUE(sheet && sheet->isVisible());
    auto *model = qobject_cast<GroupTitlesModel *>(sheet->table()->model());
    // The five kept groups minus the deleted one leave four titles.
    ASSERT_EQ(model->rowCount(), 4);
    // Checking the first title adds bit 0 (1) to each listed record: Obrien 4 becomes 5 and Quinn
    // 8 becomes 9, while the unlisted O'Brien and Hidden stay 0 and 2.
    model->setData(model->index(0, 0), Qt::Checked, Qt::CheckStateRole);
    QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
    EXPECT_EQ(sqlite(path, "SELECT group_concat(Groups, ',') FROM (SELECT Groups FROM dbtable ORDER BY pk);"), "0,5,9,2");

    // Back in label design the Database menu's commands rest.
    modes->switchTabs(DatabaseModeSwitch::LabelDesign);
    // The same action, kept from the menu, is disabled once the window leaves database mode.
    EXPECT_FALSE(add->isEnabled());
}
