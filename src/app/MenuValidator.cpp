#include "app/MenuValidator.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QHash>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScopedValueRollback>
#include <QToolBar>

#include <utility>

#include "app/MenuValidation.h"
#include "canvas/RectsView.h"
#include "foundation/Language.h"
#include "platform/AfterRepaints.h"

namespace quillmark {

namespace {

void collectMenuItems(QMenu *menu, QList<QAction *> &items)
{
    for (QAction *item : menu->actions()) {
        if (item->menu())
            collectMenuItems(item->menu(), items);
        else if (!item->isSeparator())
            items.append(item);
    }
}

} // namespace

MenuValidator::MenuValidator(QMainWindow *window, RectsView *canvas)
    : QObject(window)
    , m_window(window)
    , m_canvas(canvas)
{
    // The items follow a change of the design once control is back in the event loop: the
    // canvas has drawn the change by then, and the changes of one command (the end of a batch
    // reports up to three, the key's release asks again) are followed once. Nothing is lost
    // meanwhile: a menu opening and a shortcut's key validate before they act.
    connect(canvas, &RectsView::selectionChanged, this, &MenuValidator::canvasChanged);
    connect(canvas, &RectsView::changedStateChanged, this, &MenuValidator::canvasChanged);
    connect(canvas, &RectsView::graphicsChanged, this, &MenuValidator::canvasChanged);
    connect(canvas, &RectsView::changeBatchReported, this, [this] {
        if (std::exchange(m_batchChanged, false))
            validateSoon();
    });
    connect(canvas, &RectsView::stockChanged, this, &MenuValidator::validate);
    connect(canvas, &RectsView::zoomValueChanged, this, &MenuValidator::validate);
    connect(canvas->undoManager(), &UndoManager::changed, this, &MenuValidator::validateSoon);
    // Asking the clipboard may mean asking another program: it is read when it changes, first
    // of all those told (the canvas reads it), and the items follow.
    RectsView::clipboardKinds();
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &MenuValidator::validate);
    // Every menu and submenu is current when it opens.
    std::function<void(QMenu *)> watch = [this, &watch](QMenu *menu) {
        connect(menu, &QMenu::aboutToShow, this, &MenuValidator::validate);
        for (QAction *item : menu->actions())
            if (item->menu())
                watch(item->menu());
    };
    for (QAction *top : window->menuBar()->actions())
        if (QMenu *menu = top->menu())
            watch(menu);
    // A tool chosen from the tool bar changes what Paste does.
    for (QToolBar *bar : window->findChildren<QToolBar *>())
        for (QAction *item : bar->actions())
            connect(item, &QAction::triggered, this, &MenuValidator::validateSoon);
    qApp->installEventFilter(this);
    validate();
}

MenuValidator::~MenuValidator()
{
    qApp->removeEventFilter(this);
}

const char *MenuValidator::identifierProperty()
{
    return "itemIdentifier";
}

const char *MenuValidator::actionProperty()
{
    return "menuAction";
}

QString MenuValidator::actionOfItem(const QAction *item)
{
    const QString own = item->property(actionProperty()).toString();
    return own.isEmpty() ? actionForKey(item->toolTip()) : own;
}

QString MenuValidator::actionForKey(const QString &englishTitle)
{
    static const QHash<QString, QString> actions = {
        {QStringLiteral("New"), QStringLiteral("newDocument:")},
        {QStringLiteral("Open..."), QStringLiteral("openDocument:")},
        {QStringLiteral("Save"), QStringLiteral("saveDocument:")},
        {QStringLiteral("Save As..."), QStringLiteral("saveDocumentAs:")},
        {QStringLiteral("Save as Template..."), QStringLiteral("saveTemplate:")},
        {QStringLiteral("Export..."), QStringLiteral("exportLabel:")},
        {QStringLiteral("Export Sequential..."), QStringLiteral("exportSequentialLabel:")},
        {QStringLiteral("Page Setup..."), QStringLiteral("runPageLayout:")},
        {QStringLiteral("Print..."), QStringLiteral("print:")},
        {QStringLiteral("Print Sequence..."), QStringLiteral("printSequense:")},
        {QStringLiteral("Preferences..."), QStringLiteral("preferences:")},
        {QStringLiteral("Undo"), QStringLiteral("undo:")},
        {QStringLiteral("Redo"), QStringLiteral("redo:")},
        {QStringLiteral("Cut"), QStringLiteral("cut:")},
        {QStringLiteral("Copy"), QStringLiteral("copy:")},
        {QStringLiteral("Paste"), QStringLiteral("paste:")},
        {QStringLiteral("Duplicate"), QStringLiteral("duplicate:")},
        {QStringLiteral("Replicate"), QStringLiteral("replicate:")},
        {QStringLiteral("Delete"), QStringLiteral("delete_:")},
        {QStringLiteral("Select All"), QStringLiteral("selectAll:")},
        {QStringLiteral("Bring To Front"), QStringLiteral("bringToFront:")},
        {QStringLiteral("Bring Forward"), QStringLiteral("bringForward:")},
        {QStringLiteral("Send Backward"), QStringLiteral("sendBackward:")},
        {QStringLiteral("Send To Back"), QStringLiteral("sendToBack:")},
        {QStringLiteral("Group"), QStringLiteral("group:")},
        {QStringLiteral("Ungroup"), QStringLiteral("ungroup:")},
        {QStringLiteral("Center"), QStringLiteral("centerObject:")},
        {QStringLiteral("Rotate"), QStringLiteral("rotate:")},
        {QStringLiteral("Lock"), QStringLiteral("lock:")},
        {QStringLiteral("Show Fonts"), QStringLiteral("showTextFont:")},
        {QStringLiteral("Bold"), QStringLiteral("addFontTrait:")},
        {QStringLiteral("Italic"), QStringLiteral("addFontTrait:")},
        {QStringLiteral("Bigger"), QStringLiteral("modifyFont:")},
        {QStringLiteral("Smaller"), QStringLiteral("modifyFont:")},
        {QStringLiteral("Show Colors"), QStringLiteral("showColorPanel:")},
        {QStringLiteral("Align Left"), QStringLiteral("alignLeft:")},
        {QStringLiteral("Justify"), QStringLiteral("alignJustified:")},
        {QStringLiteral("Align Right"), QStringLiteral("alignRight:")},
        {QStringLiteral("Table..."), QStringLiteral("setTextTable:")},
        {QStringLiteral("Zoom In"), QStringLiteral("zoomIn:")},
        {QStringLiteral("Zoom Out"), QStringLiteral("zoomOut:")},
        {QStringLiteral("Actual Size"), QStringLiteral("adjustZoom:")},
        {QStringLiteral("Fit Page"), QStringLiteral("selectZoom:")},
        {QStringLiteral("Fit Width"), QStringLiteral("selectZoom:")},
        {QStringLiteral("Fit Height"), QStringLiteral("selectZoom:")},
        {QStringLiteral("Rulers"), QStringLiteral("showHideRuler:")},
        {QStringLiteral("Object Information"), QStringLiteral("showHideGraphicOpt:")},
        {QStringLiteral("Image Mask"), QStringLiteral("showHideBarcodeInfo:")},
        {QStringLiteral("About Quillmark"), QStringLiteral("runAbout:")},
        {QStringLiteral("Quillmark Help"), QStringLiteral("displayHelp:")},
        {QStringLiteral("Quillmark Web Site"), QStringLiteral("visitSite:")},
        {QStringLiteral("Quillmark Support"), QStringLiteral("visitSiteSupport:")},
    };
    return actions.value(englishTitle);
}

void MenuValidator::validate()
{
    m_pending = false;
    m_validatedFor = nullptr;
    if (suspended && suspended())
        return;
    // Enabling an item sends events of its own: they change nothing the items show.
    const QScopedValueRollback<bool> validating(m_validating, true);
    ChromeState state = chromeStateOf(*m_canvas);
    const RectsView::ClipboardKinds clipboard = RectsView::clipboardKinds();
    state.pasteboardHasDesign = clipboard.design;
    state.pasteboardHasText = clipboard.text;
    QList<QAction *> items;
    for (QAction *top : m_window->menuBar()->actions())
        if (QMenu *menu = top->menu())
            collectMenuItems(menu, items);
    m_shortcutKeys.clear();
    auto noteShortcuts = [this](const QAction *item) {
        for (const QKeySequence &sequence : item->shortcuts())
            for (int i = 0; i < sequence.count(); ++i)
                m_shortcutKeys.insert(sequence[i].key());
    };
    for (QAction *item : std::as_const(items)) {
        noteShortcuts(item);
        const QString key = item->toolTip();
        const QString action = actionOfItem(item);
        if (action.isEmpty())
            continue;
        const MenuItemState result = validateMenuItem(action, state, item->data().toInt(), Language::stringForKey(key));
        item->setEnabled(result.enabled);
        if (result.checkable) {
            item->setCheckable(true);
            item->setChecked(result.checked);
        }
        if (!result.title.isEmpty())
            item->setText(result.title);
    }
    for (QToolBar *bar : m_window->findChildren<QToolBar *>())
        for (QAction *item : bar->actions()) {
            noteShortcuts(item);
            const QString identifier = item->property(identifierProperty()).toString();
            if (!identifier.isEmpty())
                item->setEnabled(validateToolbarItem(identifier, state));
        }
    m_current = true;
}

bool MenuValidator::mayTriggerAnItem(const QKeyEvent &event) const
{
    // A key that makes no character (an arrow, Page Down, Escape) is matched as itself, never
    // through the keyboard layout's other keys: when no item has it in a shortcut, validating
    // would only walk the selection for nothing, on every nudge and on its auto-repeat.
    const int key = event.key();
    if (key < Qt::Key_Escape || key == Qt::Key_unknown)
        return true;
    return m_shortcutKeys.contains(key);
}

void MenuValidator::canvasChanged()
{
    m_current = false;
    if (m_canvas->isReportingChangeBatch())
        m_batchChanged = true;
    else
        validateSoon();
}

void MenuValidator::validateSoon()
{
    if (m_pending)
        return;
    m_pending = true;
    // A validation that comes first (a shortcut's key, a menu opened) answers this request as
    // well: each walks the whole selection.
    if (!m_soon)
        m_soon = new AfterRepaints(this, [this] {
            if (!m_pending)
                return;
            // Each step of a drag changes the design, and each validation walks the whole
            // selection (a tenth of a step of 20,000 merge fields): the items follow once the
            // button is let go, which asks again.
            if (m_canvas->isTracking()) {
                m_pending = false;
                return;
            }
            validate();
        });
    m_soon->request();
}

bool MenuValidator::eventFilter(QObject *watched, QEvent *event)
{
    if (m_validating)
        return false;
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Before Qt matches the key against the shortcuts: the items must be current. The
        // same key goes to the focus widget and on up through its parents: validated once,
        // unless something happened between.
        if ((watched->isWidgetType() || watched->isWindowType()) && !(m_current && m_validatedFor == event)
            && mayTriggerAnItem(static_cast<const QKeyEvent &>(*event))) {
            validate();
            m_validatedFor = event;
        }
        return false;
    case QEvent::MouseButtonRelease:
    case QEvent::KeyRelease:
        validateSoon();
        break;
    default:
        break;
    }
    // Any other event may change what the items show without the canvas saying so.
    m_current = false;
    return false;
}

} // namespace quillmark
