/*
 * Builds the image side panel: a source pop-up with a busy spinner, a web search view, the image
 * browser, the mask check box with a rotation slider and field, and the mask browser. Each browser
 * sits in its own scroll area. Each pop-up row stores its index into m_items as item data, so
 * changeImagePopup maps the selected row back to a MenuItem and loadSource switches on its kind to
 * load the browser. The canvas is handed the image browser, and the mask check box follows the
 * selection through the undo manager's change signal, answered after repaints.
 */
#include "images/ImageBrowserPanel.h"

#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSlider>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "canvas/RectsView.h"
#include "foundation/Language.h"
#include "images/GoogleSearchView.h"
#include "images/ImageSearchService.h"
#include "images/ProgressSpinner.h"
#include "images/ScrollNSImageView.h"
#include "images/SourcePopUp.h"
#include "images/iNternetImageLoader.h"
#include "images/listImageViewItem.h"
#include "platform/AfterRepaints.h"
#include "platform/Prompts.h"
#include "platform/UndoManager.h"

namespace quillmark {

namespace {

// Wraps a browser in a scroll area that resizes it to the area's width and offers no horizontal
// scroll bar, so only vertical scrolling is left.
QScrollArea *scrollFor(ScrollNSImageView *browser)
{
    auto *scroll = new QScrollArea;
    scroll->setWidget(browser);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return scroll;
}

} // namespace

// Every widget is created in the initializer list, and the search view is handed the image
// browser. canvas may be null, and each dereference of it in the constructor and the lambdas is
// guarded.
ImageBrowserPanel::ImageBrowserPanel(RectsView *canvas, QWidget *parent)
    : QWidget(parent)
    , m_canvas(canvas)
    , m_popup(new QComboBox)
    , m_images(new ScrollNSImageView)
    , m_masks(new ScrollNSImageView)
    , m_maskBox(new QCheckBox(Language::stringForKey(QStringLiteral("Mask"))))
    , m_rotation(new QSlider(Qt::Horizontal))
    , m_rotationField(new QLineEdit)
    , m_spinner(new ProgressSpinner)
    , m_searchView(new GoogleSearchView(m_images))
{
    m_images->setController(canvas);
    fitSourcePopUp(m_popup);
    m_masks->setController(canvas);
    // Mask thumbnails are 60 by 60, set before the mask list is loaded further down.
    m_masks->setW(60);
    m_masks->setH(60);
    if (canvas)
        canvas->setImageListView(m_images);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto *sourceRow = new QHBoxLayout;
    sourceRow->addWidget(m_popup, 1);
    sourceRow->addWidget(m_spinner);
    layout->addLayout(sourceRow);
    // Shown only for the web search; the browser below gives up the room it takes.
    m_searchView->hide();
    layout->addWidget(m_searchView);
    m_imageScroll = scrollFor(m_images);
    // The stretch factors 3 and 1 give the image browser three quarters of the height the two
    // browsers share and the mask browser the rest.
    layout->addWidget(m_imageScroll, 3);

    auto *row = new QHBoxLayout;
    m_maskBox->setTristate(false);
    row->addWidget(m_maskBox);
    m_rotation->setRange(0, 360);
    row->addWidget(m_rotation, 1);
    // The validator limits typed angles to 0 through 360, the slider's range; otherwise the
    // field's text only follows the slider.
    m_rotationField->setValidator(new QIntValidator(0, 360, m_rotationField));
    m_rotationField->setMaximumWidth(44);
    m_rotationField->setText(QStringLiteral("0"));
    row->addWidget(m_rotationField);
    layout->addLayout(row);
    m_maskScroll = scrollFor(m_masks);
    layout->addWidget(m_maskScroll, 1);

    // activated fires only on a user choice, not on setCurrentIndex, so refilling the pop-up or
    // restoring m_previousRow does not reload a source.
    connect(m_popup, &QComboBox::activated, this, [this] { changeImagePopup(); });
    // Without a loader the spinner follows only the browser's own loading.
    if (iNternetImageLoader *loader = m_searchView->internetLoader())
        connect(loader, &iNternetImageLoader::busyChanged, this, [this] { updateSpinner(); });
    // Temporary web pictures go when the application does.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [] { iNternetImageLoader::clear(); });
    connect(m_maskBox, &QCheckBox::clicked, this, [this](bool on) {
        if (m_canvas)
            m_canvas->changeMaskChBox(on);
    });
    // Each slider move, including one set from the field, rewrites the field and rotates the
    // canvas selection, so a typed angle also reaches the canvas only through this path.
    connect(m_rotation, &QSlider::valueChanged, this, [this](int value) {
        m_rotationField->setText(QString::number(value));
        if (m_canvas)
            m_canvas->setImageRotation(value);
    });
    connect(m_rotationField, &QLineEdit::editingFinished, this, [this] {
        // toInt gives 0 for an empty or unparsable text, and setValue clamps to the slider's range
        // and emits nothing when the value is unchanged.
        m_rotation->setValue(m_rotationField->text().toInt());
    });
    m_images->userImagesChanged = [this] { updateUserImages(); };
    m_images->sourceChanged = [this] { changeImagePopup(); };
    m_images->loadingChanged = [this](bool) { updateSpinner(); };

    // A design or template saved with a picture from elsewhere copies it among the user
    // images: the browser shows them again when it is showing them.
    if (canvas)
        canvas->userImagesMayHaveChanged = [this] {
            // The flag is cleared only when the user images are actually refreshed, so while
            // another source is shown it stays set and a later call still refreshes them.
            if (!CanvasServices::updateUserUmages())
                return;
            const QVariant data = m_popup->currentData();
            // The item data is an index into m_items and is range-checked, because separators
            // carry no data.
            if (data.isValid() && data.toInt() >= 0 && data.toInt() < m_items.size()
                && m_items.at(data.toInt()).kind == ImageSources::SourceKind::UserImages) {
                updateUserImages();
                CanvasServices::setUpdateUserUmages(false);
            }
        };
    // The mask browser loads its list once, here, from the bundled resource.
    m_masks->loadAllItemsListResource();
    // A mask chosen in the mask browser, and its undo, change the box too.
    if (canvas)
        connect(canvas->undoManager(), &UndoManager::changed, this, &ImageBrowserPanel::setCheckBoxMaskStateSoon);
}

// Rebuilds the pop-up from the menu model for m_category, with the web entry enabled only when the
// search service is available. Each non-separator row stores its position in m_items as data,
// which changeImagePopup, selectItemWithTag and updateInternetItem look up. The row named by
// menu.selectedIndex is selected and remembered in m_previousRow for a cancelled folder choice.
QString ImageBrowserPanel::fillImagePopup()
{
    m_filling = true;
    const ImageSources::Menu menu = ImageSources::fillImagePopup(m_category, ImageSearchService::isAvailable());
    // The reachability watch is registered only on the first fill; later changes toggle the web
    // entry in place through updateInternetItem.
    if (!m_watchingNetwork)
        m_watchingNetwork = ImageSearchService::whenReachabilityChanges(this, [this] { updateInternetItem(); });
    m_items = menu.items;
    m_popup->clear();
    // The combo box's default model is a QStandardItemModel, which lets single rows be disabled;
    // with any other model the cast yields null and every row stays enabled.
    auto *model = qobject_cast<QStandardItemModel *>(m_popup->model());
    for (int i = 0; i < m_items.size(); ++i) {
        const ImageSources::MenuItem &item = m_items[i];
        if (item.kind == ImageSources::SourceKind::Separator) {
            // Separators are appended at the current end and get no item data, so every data
            // lookup skips them.
            m_popup->insertSeparator(m_popup->count());
            continue;
        }
        // Folder paths are the user's own; the fixed entries and the categories are
        // translated where the interface has a text for them.
        const QString shown = item.kind != ImageSources::SourceKind::CustomPath
            ? Language::stringForKey(item.title) : item.title;
        // The data is i, the index in m_items, not the row: separators shift rows but not indices.
        // An empty translation falls back to the raw title.
        m_popup->addItem(shown.isEmpty() ? item.title : shown, i);
        // count() - 1 is the row just added.
        if (!item.enabled && model)
            model->item(m_popup->count() - 1)->setEnabled(false);
    }
    if (menu.selectedIndex >= 0) {
        // selectedIndex is an index in m_items, found again through the rows' data.
        const int row = m_popup->findData(menu.selectedIndex);
        if (row >= 0)
            m_popup->setCurrentIndex(row);
    }
    m_filling = false;
    m_previousRow = m_popup->currentIndex();
    return menu.category;
}

// Runs on each reachability change and enables or disables every web-search row without rebuilding
// the pop-up, so the selection is kept. m_items.value gives a default-constructed item for an
// index out of range.
void ImageBrowserPanel::updateInternetItem()
{
    auto *model = qobject_cast<QStandardItemModel *>(m_popup->model());
    if (!model)
        return;
    const bool available = ImageSearchService::isAvailable();
    for (int row = 0; row < m_popup->count(); ++row) {
        const QVariant data = m_popup->itemData(row);
        if (data.isValid() && m_items.value(data.toInt()).kind == ImageSources::SourceKind::Internet)
            model->item(row)->setEnabled(available);
    }
}

QWidget *ImageBrowserPanel::takeMaskList()
{
    // A second call, or one after the window has re-parented the list, returns the same widget
    // without touching any layout.
    if (!m_maskScroll || m_maskScroll->parentWidget() != this)
        return m_maskScroll;
    layout()->removeWidget(m_maskScroll);
    // With no parent the widget stays alive for the caller but is owned by nobody until it is
    // re-parented.
    m_maskScroll->setParent(nullptr);
    return m_maskScroll;
}

void ImageBrowserPanel::updateSpinner()
{
    const iNternetImageLoader *loader = m_searchView->internetLoader();
    // Spins while the browser loads or the web search searches, whichever of the two signals
    // caused the call.
    m_spinner->setSpinning(m_images->isLoading() || (loader && loader->isSearching()));
}

void ImageBrowserPanel::leaveWebSearch()
{
    if (iNternetImageLoader *loader = m_searchView->internetLoader())
        loader->cancelSearch();
    m_searchView->hide();
}

void ImageBrowserPanel::changeClipartBkrndMode()
{
    // An empty category leaves the browser and m_category as they were; otherwise the name is
    // appended directly to clipartPath(), with no separator added here.
    const QString category = fillImagePopup();
    if (!category.isEmpty()) {
        m_category = category;
        m_images->loadAllItemsListPath(ImageSources::clipartPath() + category);
    }
}

// Walks the rows and maps each row's data to its MenuItem; the first match wins, and an empty
// title matches any item with the tag. setCurrentIndex emits no activated, so the caller loads the
// source itself.
bool ImageBrowserPanel::selectItemWithTag(int tag, const QString &title)
{
    for (int row = 0; row < m_popup->count(); ++row) {
        const QVariant data = m_popup->itemData(row);
        if (!data.isValid())
            continue;
        const ImageSources::MenuItem &item = m_items.at(data.toInt());
        if (item.tag == tag && (title.isEmpty() || item.title == title)) {
            m_popup->setCurrentIndex(row);
            return true;
        }
    }
    return false;
}

void ImageBrowserPanel::changeImagePopup()
{
    const QVariant data = m_popup->currentData();
    // Invalid or out-of-range data, as on an empty pop-up, loads nothing.
    if (!data.isValid() || data.toInt() < 0 || data.toInt() >= m_items.size())
        return;
    loadSource(m_items.at(data.toInt()));
}

void ImageBrowserPanel::loadSource(const ImageSources::MenuItem &item)
{
    using Kind = ImageSources::SourceKind;
    // Choosing a folder keeps the web search, because a cancelled choice restores the previous
    // row, which may be the search; a chosen folder leaves it in addCustomFolder.
    if (item.kind != Kind::Separator && item.kind != Kind::SelectFolder)
        leaveWebSearch();
    switch (item.kind) {
    case Kind::Separator:
        return;
    case Kind::UserImages:
        m_images->loadUserImagesArray(ImageSources::clipartUserPath());
        break;
    case Kind::Category:
        m_category = item.title;
        // A category without its own path is looked up under the clip-art folder by its title.
        m_images->loadAllItemsListPath(item.path.isEmpty() ? ImageSources::clipartPath() + item.title : item.path);
        break;
    case Kind::PhotoLibrary: {
        // Reading the library's index is quick; its pictures then load like a folder's.
        m_spinner->setSpinning(true);
        // The tag chooses what to read from the library; an empty list leaves the browser showing
        // what it had.
        const QList<iPhoto> photos = ImageSources::photoLibraryItems(item.tag);
        if (!photos.isEmpty())
            m_images->loadPhotoLibrary(photos);
        // The spinner then shows whether the browser is still loading the photos.
        m_spinner->setSpinning(m_images->isLoading());
        break;
    }
    case Kind::CustomFolder:
    case Kind::CustomPath:
        if (!item.path.isEmpty())
            m_images->loadAllItemsListPath(item.path);
        break;
    case Kind::SelectFolder: {
        const QString title = Language::stringForKey(QStringLiteral("Select Folder"));
        // An empty answer means the dialog was cancelled.
        const QString folder = Prompts::current().chooseFolder(window(), title, QString());
        if (!folder.isEmpty())
            addCustomFolder(folder);
        else if (m_previousRow >= 0 && m_previousRow < m_popup->count())
            m_popup->setCurrentIndex(m_previousRow); // cancelled: the pop-up names what is shown
        // Returns before the bookkeeping below, so neither m_previousRow nor the remembered tag
        // becomes the folder-choosing entry.
        return;
    }
    case Kind::Internet:
        // Results arrive from the web search; the browser waits empty for them.
        m_images->clear();
        m_images->update(true);
        m_searchView->show();
        m_searchView->refresh();
        // Focus goes to the search field only while it accepts input.
        if (m_searchView->searchField()->isEnabled())
            m_searchView->searchField()->setFocus();
        break;
    }
    m_previousRow = m_popup->currentIndex();
    ImageSources::rememberImageTag(item.tag);
}

void ImageBrowserPanel::updateUserImages()
{
    leaveWebSearch();
    // The refill comes first so the user-images row exists; if no row has that tag and title, the
    // browser is left untouched.
    fillImagePopup();
    if (selectItemWithTag(ImageSources::CategoryTag, QString::fromLatin1(ImageSources::UserImagesTitle)))
        m_images->loadUserImagesArray(ImageSources::clipartUserPath());
}

void ImageBrowserPanel::addCustomFolder(const QString &folder)
{
    // Anything but an existing directory is ignored before the search is left or the path is
    // stored.
    if (!QFileInfo(folder).isDir())
        return;
    leaveWebSearch();
    m_images->loadAllItemsListPath(folder);
    // The browser is already loaded; the refill adds the folder's row, and the returned tag
    // selects it.
    const int tag = ImageSources::addCustomPath(folder);
    fillImagePopup();
    selectItemWithTag(tag);
}

void ImageBrowserPanel::setCheckBoxMaskStateSoon()
{
    // The helper is created on first use and reused for every later request.
    if (!m_maskStateFollow)
        m_maskStateFollow = new AfterRepaints(this, [this] { setCheckBoxMaskState(); });
    m_maskStateFollow->request();
}

void ImageBrowserPanel::setCheckBoxMaskState()
{
    // The canvas reports 2 for mixed and 1 for on; anything else shows off, and -1 stands in when
    // there is no canvas. Tristate is on only for mixed, so a click on a mixed box goes to on or
    // off rather than back to mixed.
    const int state = m_canvas ? m_canvas->checkBoxMaskState() : -1;
    m_maskBox->setTristate(state == 2);
    m_maskBox->setCheckState(state == 2 ? Qt::PartiallyChecked : state == 1 ? Qt::Checked : Qt::Unchecked);
}

} // namespace quillmark
