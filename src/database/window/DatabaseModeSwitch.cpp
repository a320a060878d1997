/*
 * Runs the window's two modes, label design and the database editor. The constructor puts one
 * segmented control on the last direct tool bar, making one if there is none, and another in the
 * database view; both call switchTabs. It also builds a hidden Database menu whose items call the
 * fields editor. Entering database mode swaps the central widget, hides the label tool bars and
 * docks, disables or hides label commands and withholds record notifications; leaving undoes each
 * step from the lists it recorded. The QPointer lists let the undo skip actions, menus or docks
 * destroyed while away.
 */
#include "database/window/DatabaseModeSwitch.h"

#include "canvas/RectsView.h"
#include "database/window/CategoriesPanel.h"
#include "database/window/DatabaseFieldsView.h"
#include "database/window/DatabaseView.h"
#include "database/store/MergeContents.h"
#include "foundation/Language.h"
#include "foundation/SegmentedControl.h"

#include <QAction>
#include <QDockWidget>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <functional>

namespace quillmark {

namespace {

SegmentedControl *makeSwitch(QWidget *parent)
{
    auto *control = new SegmentedControl({translated(QStringLiteral("Design")), translated(QStringLiteral("Database"))}, parent);
    control->setToolTip(translated(QStringLiteral("Change Document Type")));
    return control;
}

} // namespace

DatabaseModeSwitch::DatabaseModeSwitch(QMainWindow *window)
    : QObject(window), _window(window), _databaseView(new DatabaseView(window))
{
    _databaseView->hide();
    for (QToolBar *toolbar : window->findChildren<QToolBar *>(Qt::FindDirectChildrenOnly))
        _labelToolbars.append(toolbar);
    // The switch goes on the last direct tool bar. A tool bar made here is recorded like the
    // others, so it hides in database mode too.
    QToolBar *labelToolbar = _labelToolbars.isEmpty() ? nullptr : _labelToolbars.last().data();
    if (!labelToolbar) {
        labelToolbar = window->addToolBar(QStringLiteral("DKToolbarIdentifier"));
        labelToolbar->setMovable(false);
        _labelToolbars.append(labelToolbar);
    }
    // The expanding spacer pushes the switch to the tool bar's right end.
    auto *spacer = new QWidget(labelToolbar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    labelToolbar->addWidget(spacer);
    _labelSwitch = makeSwitch(labelToolbar);
    _labelSwitch->setObjectName(QStringLiteral("ModeSwitchToolbarItemIdentifier"));
    // Each control starts on its own mode's segment; switchTabs then keeps both showing the same
    // mode.
    _labelSwitch->setSelectedSegment(LabelDesign);
    labelToolbar->addWidget(_labelSwitch);

    _databaseSwitch = makeSwitch(_databaseView->modeSwitchView());
    _databaseSwitch->setSelectedSegment(DatabaseMode);
    _databaseView->modeSwitchView()->layout()->addWidget(_databaseSwitch);

    // Both controls go through switchTabs, so either one changes the mode and updates the other.
    connect(_labelSwitch, &SegmentedControl::segmentClicked, this, [this](int i) { switchTabs(i); });
    connect(_databaseSwitch, &SegmentedControl::segmentClicked, this, [this](int i) { switchTabs(i); });
    buildDatabaseMenu();
    // Record additions and deletions join the window's undo stack, which the Edit menu serves.
    if (RectsView *canvas = RectsView::sharedRectsView())
        _databaseView->databaseFieldsView()->setUndoManager(canvas->undoManager());
    // The design document stores the selected record, so moving to another one changes it.
    connect(_databaseView->databaseFieldsView(), &DatabaseFieldsView::recordNavigated, this, [] {
        if (RectsView *canvas = RectsView::sharedRectsView())
            canvas->wasChanged(true);
    });
}

DatabaseModeSwitch::~DatabaseModeSwitch() = default;

void DatabaseModeSwitch::buildDatabaseMenu()
{
    _databaseMenu = new QMenu(translated(QStringLiteral("Database")), _window);
    DatabaseFieldsView *editor = _databaseView->databaseFieldsView();
    struct Item
    {
        const char *title;
        DatabaseFieldsView::Command command;
        std::function<void()> run;
    };
    // An entry with a null title becomes a separator. Its command and empty function are never
    // read.
    const Item items[] = {
        {"New Database", DatabaseFieldsView::AddDatabase, [editor] { editor->addDatabase(); }},
        {"Open Database...", DatabaseFieldsView::OpenDatabase, [editor] { editor->openDatabase(); }},
        {"Save Database As...", DatabaseFieldsView::SaveDatabaseAs, [editor] { editor->saveDatabaseAs(); }},
        {"Delete Database", DatabaseFieldsView::DeleteDatabase, [editor] { editor->deleteDatabase(); }},
        {nullptr, DatabaseFieldsView::AddRecord, {}},
        {"Add Record", DatabaseFieldsView::AddRecord, [editor] { editor->addRecord(); }},
        {"Duplicate", DatabaseFieldsView::DuplicateRecord, [editor] { editor->duplicateRecord(); }},
        {"Delete Record", DatabaseFieldsView::DeleteRecord, [editor] { editor->deleteRecord(); }},
        {"Clear Record", DatabaseFieldsView::ClearAllFields, [editor] { editor->clearAllFields(); }},
        {"Update Record", DatabaseFieldsView::UpdateRecord, [editor] { editor->updateRecord(); }},
        {nullptr, DatabaseFieldsView::AddRecord, {}},
        {"Show All Records", DatabaseFieldsView::ShowAllRecords, [editor] { editor->showAllRecords(); }},
        {"Add to Groups...", DatabaseFieldsView::GroupOperation,
         [editor] { editor->groupOperation(CategoriesPanel::AddToGroups); }},
        {"Remove from Groups...", DatabaseFieldsView::GroupOperation,
         [editor] { editor->groupOperation(CategoriesPanel::RemoveFromGroups); }},
        {"Toggle Groups...", DatabaseFieldsView::GroupOperation,
         [editor] { editor->groupOperation(CategoriesPanel::ToggleGroups); }},
        {nullptr, DatabaseFieldsView::AddRecord, {}},
        {"Import...", DatabaseFieldsView::ImportDatabase, [editor] { editor->importDatabase(); }},
        {"Export...", DatabaseFieldsView::ExportDatabase, [editor] { editor->exportDatabase(); }},
        {"Import VCard...", DatabaseFieldsView::ImportVCard, [editor] { editor->importVCard(); }},
        {"Export VCard...", DatabaseFieldsView::ExportVCard, [editor] { editor->exportVCard(); }},
        {"Import Contacts", DatabaseFieldsView::ImportAddressBook, [editor] { editor->importAddressBook(); }},
        {nullptr, DatabaseFieldsView::AddRecord, {}},
        {"Database Preferences...", DatabaseFieldsView::Preferences, [editor] { editor->preferences(); }},
    };
    for (const Item &item : items) {
        if (!item.title) {
            _databaseMenu->addSeparator();
            continue;
        }
        // The command is stored in the action's data, and validateDatabaseMenu hands it back to
        // the editor to decide whether the item is enabled.
        QAction *action = _databaseMenu->addAction(translated(QString::fromLatin1(item.title)), editor, item.run);
        action->setData(int(item.command));
        // Duplicate takes the key of the design's Duplicate, which is off in database mode.
        if (item.command == DatabaseFieldsView::DuplicateRecord)
            action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    }
    // Enabled as the editor's state allows, so that the keys work as the menu shows.
    connect(_databaseMenu, &QMenu::aboutToShow, this, &DatabaseModeSwitch::validateDatabaseMenu);
    connect(editor, &DatabaseFieldsView::commandsChanged, this, &DatabaseModeSwitch::validateDatabaseMenu);
    // The menu is hidden in label mode; switchTabs shows it on entering database mode and hides it
    // again on leaving.
    _databaseMenu->menuAction()->setVisible(false);
    _window->menuBar()->addMenu(_databaseMenu);
    // Run once here so every item starts disabled, because _mode begins as LabelDesign.
    validateDatabaseMenu();
}

void DatabaseModeSwitch::validateDatabaseMenu()
{
    if (!_databaseMenu)
        return;
    DatabaseFieldsView *editor = _databaseView->databaseFieldsView();
    for (QAction *action : _databaseMenu->actions())
        if (!action->isSeparator())
            action->setEnabled(_mode == DatabaseMode
                               && editor->validateMenuItem(DatabaseFieldsView::Command(action->data().toInt())));
}

void DatabaseModeSwitch::keepInDatabaseMode(const QList<QAction *> &actions)
{
    // Null actions are skipped. The list only grows and is never cleared.
    for (QAction *action : actions)
        if (action)
            _kept.append(action);
}

void DatabaseModeSwitch::disableLabelCommands()
{
    // In label mode the menus keep the state their own validation gives them.
    if (_mode != DatabaseMode)
        return;
    std::function<void(QMenu *)> walk = [&](QMenu *menu) {
        for (QAction *action : menu->actions()) {
            if (action->menu()) {
                walk(action->menu());
                continue;
            }
            // Actions that are already disabled are not recorded, so restoring turns on only what
            // this call turned off. For example, a Paste that was already off stays off after
            // returning.
            if (action->isSeparator() || _kept.contains(action) || !action->isEnabled())
                continue;
            action->setEnabled(false);
            // Recorded once only, because aboutToShow runs this again each time a menu opens.
            if (!_disabledActions.contains(action))
                _disabledActions.append(action);
        }
    };
    for (QAction *top : _window->menuBar()->actions())
        if (QMenu *menu = top->menu(); menu && menu != _databaseMenu)
            walk(menu);
}

void DatabaseModeSwitch::leaveLabelMenus()
{
    // A menu counts as kept when it, or any of its submenus at any depth, holds a kept action.
    std::function<bool(QMenu *)> keepsAny = [&](QMenu *menu) {
        for (QAction *action : menu->actions())
            if (_kept.contains(action) || (action->menu() && keepsAny(action->menu())))
                return true;
        return false;
    };
    for (QAction *top : _window->menuBar()->actions()) {
        QMenu *menu = top->menu();
        if (!menu || menu == _databaseMenu)
            continue;
        if (!_watchedMenus.contains(menu)) {
            // A menu that sets its items' state as it opens must not turn them on here.
            connect(menu, &QMenu::aboutToShow, this, &DatabaseModeSwitch::disableLabelCommands);
            _watchedMenus.append(menu);
        }
        // Only menus that are visible now get hidden and recorded, so a menu hidden for another
        // reason stays hidden after returning.
        if (top->isVisible() && !keepsAny(menu)) {
            top->setVisible(false);
            _hiddenMenus.append(top);
        }
    }
    disableLabelCommands();
    // The list is cleared here because each entry into database mode records the front docks
    // afresh.
    _frontDocks.clear();
    for (QDockWidget *dock : _window->findChildren<QDockWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!dock->isHidden()) {
            // Of docks sharing tabs only the front one shows (the others lie outside the
            // window): it comes back in front.
            if (!dock->visibleRegion().isEmpty())
                _frontDocks.append(dock);
            dock->hide();
            _hiddenDocks.append(dock);
        }
    }
}

void DatabaseModeSwitch::restoreLabelMenus()
{
    // Each recorded list is acted on, then cleared, so the next entry into database mode starts
    // with nothing recorded.
    for (const QPointer<QAction> &action : std::as_const(_disabledActions))
        if (action)
            action->setEnabled(true);
    _disabledActions.clear();
    for (const QPointer<QAction> &menu : std::as_const(_hiddenMenus))
        if (menu)
            menu->setVisible(true);
    _hiddenMenus.clear();
    for (const QPointer<QDockWidget> &dock : std::as_const(_hiddenDocks))
        if (dock)
            dock->show();
    _hiddenDocks.clear();
    for (const QPointer<QDockWidget> &dock : std::as_const(_frontDocks))
        if (dock)
            dock->raise();
    _frontDocks.clear();
}

void DatabaseModeSwitch::switchTabs(int mode)
{
    // Any value other than the two modes is ignored.
    if (mode != LabelDesign && mode != DatabaseMode)
        return;
    // Both controls are set before the same-mode check, so they show the mode even when a click
    // changes nothing.
    _labelSwitch->setSelectedSegment(mode);
    _databaseSwitch->setSelectedSegment(mode);
    if (mode == _mode)
        return;
    _mode = Mode(mode);
    if (mode == DatabaseMode) {
        // takeCentralWidget gives up the window's ownership of the widget. Making the window its
        // parent again means it is still deleted along with the window.
        _designWidget = _window->takeCentralWidget();
        if (_designWidget) {
            // Kept as the window's child while away, so the window still owns it.
            _designWidget->setParent(_window);
            _designWidget->hide();
        }
        for (const QPointer<QToolBar> &toolbar : std::as_const(_labelToolbars))
            if (toolbar)
                toolbar->hide();
        // While this object is held, RecordChangedNotification is withheld from the design.
        // Resetting it on leaving ends the withholding.
        _recordsWithheld.emplace(NotificationCenter::defaultCenter(), MergeContents::RecordChangedNotification);
        _window->setCentralWidget(_databaseView);
        _databaseView->show();
        _databaseMenu->menuAction()->setVisible(true);
        // The label menus are hidden and disabled first. Then validateDatabaseMenu, now seeing
        // DatabaseMode, turns on the database items.
        leaveLabelMenus();
        validateDatabaseMenu();
    } else {
        // Pending edits in the editor are written before the design takes the record again.
        _databaseView->databaseFieldsView()->updateRecord();
        _recordsWithheld.reset();
        // A single post after the withholding ends, so the design's merge fields take the current
        // record once.
        MergeContents::postRecordChanged();
        // Taken back before the design returns, so that the window does not delete the editor.
        if (QWidget *taken = _window->takeCentralWidget()) {
            taken->setParent(_window);
            taken->hide();
        }
        if (_designWidget) {
            _window->setCentralWidget(_designWidget);
            _designWidget->show();
        }
        for (const QPointer<QToolBar> &toolbar : std::as_const(_labelToolbars))
            if (toolbar)
                toolbar->show();
        _databaseMenu->menuAction()->setVisible(false);
        restoreLabelMenus();
        validateDatabaseMenu();
    }
    // Emitted only when the mode actually changed, because an unchanged mode returned earlier.
    emit modeChanged(_mode);
}

} // namespace quillmark
