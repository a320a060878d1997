// The web image search, used as the user uses it: the "Internet" source chosen in the image
// browser's pop-up, text typed into the search field, tiles clicked. A small server on
// 127.0.0.1 stands in for the service and the hosts of its pictures and records every request,
// so the tests see what is asked, page by page, and that nothing goes anywhere else.
#include "app/MainWindow.h"
#include "canvas/CanvasTestSupport.h"
#include "common/TestPrompts.h"
#include "images/GoogleSearchView.h"
#include "images/ImageBrowserPanel.h"
#include "images/ImageLogoView.h"
#include "images/ImageSearchService.h"
#include "images/LocalImageServer.h"
#include "images/ProgressSpinner.h"
#include "images/ScrollNSImageView.h"
#include "images/iNternetImageLoader.h"
#include "images/listImageViewItem.h"
#include "objects/specImage.h"
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSemaphore>
#include <QThreadPool>
#include <QStandardItemModel>
#include <QTest>
#include <QUrlQuery>

using namespace quillmark;

namespace {

// Takes the links the application hands to the user's web browser.
class LinkCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void openLink(const QUrl &url) { opened.append(url); }
};

void setService(const QString &address, const QString &key)
{
    UserDefaults &defaults = UserDefaults::standard();
    defaults.setString(address, QString::fromLatin1(ImageSearchService::AddressDefault));
    defaults.setString(key, QString::fromLatin1(ImageSearchService::KeyDefault));
}

QSize fileImageSize(const QString &path)
{
    return QImageReader(path).size();
}

// Every worker that decodes pictures held until release(), so that the test sees the window
// while a picture handed to them is not yet decoded, however fast the machine.
class HeldDecoders
{
public:
    HeldDecoders()
        : count(RectsView::pictureDecoders().maxThreadCount())
    {
        for (int i = 0; i < count; ++i)
            RectsView::pictureDecoders().start([this] {
                started.release();
                gate.acquire();
            });
        started.acquire(count);
    }
    ~HeldDecoders() { release(); }
    void release()
    {
        gate.release(count - released);
        released = count;
    }

private:
    int count;
    int released = 0;
    QSemaphore started;
    QSemaphore gate;
};

class WebImageSearch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        // Whatever the machine's proxy settings say, the test talks to its own server only.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        canvastest::freshDefaults(QStringLiteral("web-search-%1").arg(++serial));
        Language::reset(qmtest::resourcesDir(), QStringLiteral("en"));
        setService(server.base(), QStringLiteral("test-key"));
        window = std::make_unique<MainWindow>();
        window->show();
        panel = window->findChild<ImageBrowserPanel *>(QStringLiteral("ImageBrowserPanel"));
        ASSERT_NE(panel, nullptr);
        browser = panel->imageListView();
        canvas = window->canvas();
        loader = iNternetImageLoader::sharedInternetImageLoader();
        ASSERT_NE(loader, nullptr);
        recordReplies(loader->networkAccessManager());
    }
    void TearDown() override
    {
        window.reset();
        iNternetImageLoader::clear();
        Language::reset();
    }

    // Every reply a network manager finishes, by host.
    void recordReplies(QNetworkAccessManager *manager)
    {
        QObject::connect(manager, &QNetworkAccessManager::finished, manager,
                         [this](QNetworkReply *reply) { replyHosts.append(reply->url().host()); });
    }

    int internetRow() const
    {
        QComboBox *popup = panel->imagePopup();
        for (int row = 0; row < popup->count(); ++row)
            if (popup->itemText(row) == QLatin1String("Internet"))
                return row;
        return -1;
    }
    bool internetEnabled() const
    {
        const auto *model = qobject_cast<QStandardItemModel *>(panel->imagePopup()->model());
        const int row = internetRow();
        return model && row >= 0 && model->item(row)->isEnabled();
    }
    void choose(int row)
    {
        panel->imagePopup()->setCurrentIndex(row);
        emit panel->imagePopup()->activated(row);
    }
    void chooseInternet()
    {
        ASSERT_GE(internetRow(), 0);
        ASSERT_TRUE(internetEnabled());
        choose(internetRow());
        ASSERT_TRUE(panel->searchView()->isVisible());
    }
    // Types the text into the search field and presses Return.
    void type(const QString &text)
    {
        QLineEdit *field = panel->searchView()->searchField();
        field->setFocus();
        field->clear();
        for (const QChar c : text) {
            // Letters beyond ASCII come as text, the way an input method hands them over.
            if (c.unicode() < 128)
                QTest::keyClick(field, c.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
        QTest::keyClick(field, Qt::Key_Return);
    }
    bool waitForSearch()
    {
        return QTest::qWaitFor([this] { return !loader->isSearching() && !browser->isLoading(); }, 60000);
    }
    void search(const QString &text)
    {
        type(text);
        EXPECT_TRUE(waitForSearch());
    }
    QStringList tilePaths() const
    {
        QStringList paths;
        for (const listImageViewItem *tile : browser->tiles())
            paths.append(tile->filePath());
        return paths;
    }
    // What the line under the field says (the breaks offered after slashes left out).
    QString status() const { return panel->searchView()->statusLabel()->text().remove(QChar(0x200b)); }
    bool waitForDownload()
    {
        return QTest::qWaitFor([this] { return canvas->undoManager()->groupingLevel() == 0; }, 60000);
    }

    websearch::LocalImageServer server;
    std::unique_ptr<MainWindow> window;
    ImageBrowserPanel *panel = nullptr;
    ScrollNSImageView *browser = nullptr;
    RectsView *canvas = nullptr;
    iNternetImageLoader *loader = nullptr;
    QStringList replyHosts;
    static inline int serial = 0;
};

} // namespace

TEST_F(WebImageSearch, TheSearchTextIsSentWholeAndPercentEncoded)
{
    server.totalHits = 3;
    chooseInternet();
    search(QStringLiteral("red roses"));
    ASSERT_EQ(server.searchQueries(),
              QList<QByteArray>{"key=test-key&q=red%20roses&image_type=photo&per_page=10&page=1"});
    EXPECT_EQ(UserDefaults::standard().stringForKey(QStringLiteral("InternetImagesKey")), QStringLiteral("red roses"));

    // Characters that would end the value, the item or the query, or turn into blanks, are
    // sent as text; the service reads back exactly what was typed.
    struct Case
    {
        QString typed;
        QByteArray sent;
    };
    const Case cases[] = {
        {QStringLiteral("cats & dogs"), "cats%20%26%20dogs"},
        {QStringLiteral("C# = fun"), "C%23%20%3D%20fun"},
        {QStringLiteral("1+1"), "1%2B1"},
        {QStringLiteral("100% %41"), "100%25%20%2541"},
        {QStringLiteral("Ros\u00e9 \u6771\u4eac"), "Ros%C3%A9%20%E6%9D%B1%E4%BA%AC"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        server.requests.clear();
        search(c.typed);
        ASSERT_EQ(server.searchQueries().size(), 1);
        const QByteArray query = server.searchQueries().first();
        const QList<QByteArray> items = query.split('&');
        ASSERT_EQ(items.size(), 5);
        EXPECT_EQ(items[0], "key=test-key");
        EXPECT_EQ(items[1], "q=" + c.sent);
        EXPECT_EQ(items[2] + '&' + items[3] + '&' + items[4], "image_type=photo&per_page=10&page=1");
        EXPECT_EQ(QUrlQuery(QString::fromLatin1(query)).queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded), c.typed);
    }

    // Blank text starts nothing and keeps the text searched last.
    server.requests.clear();
    type(QString());
    type(QStringLiteral("   "));
    QTest::qWait(50);
    EXPECT_TRUE(server.requests.isEmpty());
    EXPECT_EQ(UserDefaults::standard().stringForKey(QStringLiteral("InternetImagesKey")), cases[4].typed);
}

TEST_F(WebImageSearch, PagesFollowTheNumberOfHits)
{
    chooseInternet();
    struct Case
    {
        qint64 totalHits;
        int pages;
        int tiles;
    };
    // Ten hits to a page, whole pages only, at most four.
    const Case cases[] = {{9, 1, 9}, {19, 1, 10}, {20, 2, 20}, {25, 2, 20}, {40, 4, 40}, {1000, 4, 40}, {0, 1, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.totalHits);
        server.requests.clear();
        server.totalHits = c.totalHits;
        search(QStringLiteral("flowers"));
        QList<QByteArray> expected;
        for (int page = 1; page <= c.pages; ++page)
            expected.append("key=test-key&q=flowers&image_type=photo&per_page=10&page=" + QByteArray::number(page));
        EXPECT_EQ(server.searchQueries(), expected);
        EXPECT_EQ(browser->getCount(), c.tiles);
        EXPECT_EQ(loader->currentPageIndex(), c.pages);
        EXPECT_EQ(ImageSearchService::pagesToFetch(c.totalHits), c.pages);
        EXPECT_EQ(status(), c.tiles ? QStringLiteral("Pictures found: %1").arg(c.tiles) : QStringLiteral("No pictures found."));
        // Every tile stands for the larger picture of its hit, in the service's order.
        if (c.tiles > 0) {
            EXPECT_EQ(tilePaths().first(), server.fullAddress(0));
            EXPECT_EQ(tilePaths().last(), server.fullAddress(c.tiles - 1));
        }
    }
}

TEST_F(WebImageSearch, AFailingPreviewLeavesTheOtherTiles)
{
    server.totalHits = 10;
    server.missingPreviews = {3};
    server.textPreviews = {5};
    // A hit with only its larger picture shows that as its preview; a hit with neither
    // address, or with one that is no web address, asks for nothing.
    server.specialHits[7] = {QString(), server.fullAddress(7)};
    server.specialHits[8] = {QString(), QString()};
    server.specialHits[9] = {QStringLiteral("file:///etc/passwd"), QString()};
    chooseInternet();
    search(QStringLiteral("tulips"));

    const QStringList expected = {server.fullAddress(0), server.fullAddress(1), server.fullAddress(2),
                                  server.fullAddress(4), server.fullAddress(6), server.fullAddress(7)};
    EXPECT_EQ(tilePaths(), expected);
    EXPECT_EQ(status(), QStringLiteral("Pictures found: 6"));
    // Each tile shows its own hit's preview.
    const int hits[] = {0, 1, 2, 4, 6, 7};
    for (int i = 0; i < browser->getCount() && i < 6; ++i) {
        const QImage image = browser->tiles()[i]->image();
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.pixel(image.width() / 2, image.height() / 2), websearch::LocalImageServer::colorOf(hits[i]).rgb());
    }
    // The grid closed up over the tiles that did not come.
    ASSERT_EQ(browser->getCount(), 6);
    EXPECT_EQ(browser->tiles()[0]->geometry().topLeft(), QPoint(5, 5));
    EXPECT_EQ(browser->tiles()[1]->geometry().topLeft(), QPoint(100, 5));
    // The page, the previews of hits 0 to 6, and hit 7's larger picture as its preview.
    EXPECT_EQ(server.countRequests("/preview/"), 7);
    EXPECT_EQ(server.countRequests("/full/hit7_"), 1);
    EXPECT_EQ(server.requests.size(), 9);
}

TEST_F(WebImageSearch, TheFirstPageReplacesWhatTheBrowserShowedAndLaterPagesAdd)
{
    ASSERT_GT(browser->getCount(), 0); // the first clip-art category
    browser->waitForThumbnails(20000);
    chooseInternet();
    EXPECT_EQ(browser->getCount(), 0);

    server.totalHits = 25;
    search(QStringLiteral("sunflowers"));
    EXPECT_EQ(browser->getCount(), 20);
    for (const QString &path : tilePaths())
        EXPECT_TRUE(path.startsWith(server.base())) << path.toStdString();

    server.totalHits = 3;
    search(QStringLiteral("daisies"));
    EXPECT_EQ(tilePaths(), (QStringList{server.fullAddress(0), server.fullAddress(1), server.fullAddress(2)}));
}

TEST_F(WebImageSearch, AnotherSourceOrANewSearchDropsTheRunningSearch)
{
    chooseInternet();
    server.totalHits = 7;
    server.searchDelayMs = 300;
    type(QStringLiteral("slow"));
    EXPECT_TRUE(loader->isSearching());
    ASSERT_TRUE(QTest::qWaitFor([this] { return server.countRequests("/api/") == 1; }, 60000));
    EXPECT_TRUE(panel->spinner()->isSpinning());
    // The first clip-art category takes the browser back before the answer comes.
    choose(0);
    EXPECT_FALSE(loader->isSearching());
    EXPECT_FALSE(panel->searchView()->isVisible());
    browser->waitForThumbnails(20000);
    QTest::qWait(600);
    ASSERT_GT(browser->getCount(), 0);
    for (const QString &path : tilePaths())
        EXPECT_FALSE(ImageSearchService::isWebAddress(path)) << path.toStdString();

    // A new search takes the place of one still waiting for its answer.
    chooseInternet();
    type(QStringLiteral("slow again"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return server.countRequests("/api/") == 2; }, 60000));
    server.totalHits = 2;
    server.searchDelayMs = 0;
    search(QStringLiteral("quick"));
    EXPECT_EQ(browser->getCount(), 2);
    QTest::qWait(600);
    EXPECT_EQ(browser->getCount(), 2);
    EXPECT_EQ(status(), QStringLiteral("Pictures found: 2"));
    EXPECT_FALSE(panel->spinner()->isSpinning());
}

TEST_F(WebImageSearch, FailuresAreSaidAndNeverAskedAgainAndAgain)
{
    chooseInternet();
    server.totalHits = 4;
    search(QStringLiteral("lilies"));
    ASSERT_EQ(browser->getCount(), 4);

    struct Case
    {
        websearch::LocalImageServer::Response answer;
        QString said;
    };
    const Case cases[] = {
        {{200, "application/json", "<html>busy</html>", 0}, QStringLiteral("The answer of the image service could not be read.")},
        {{200, "application/json", "[1, 2, 3]", 0}, QStringLiteral("The answer of the image service could not be read.")},
        {{403, "text/plain", "[ERROR 400] \"key\" is invalid", 0}, QStringLiteral("The image service refused the search (HTTP 403).")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.said.toStdString());
        server.requests.clear();
        server.searchAnswer = c.answer;
        search(QStringLiteral("lilies"));
        EXPECT_EQ(server.requests.size(), 1);
        EXPECT_EQ(status(), c.said);
        EXPECT_EQ(loader->status(), iNternetImageLoader::Status::Failed);
        // The tiles of the earlier search are gone: they would pass for this one's.
        EXPECT_EQ(browser->getCount(), 0);
        server.searchAnswer.reset();
        search(QStringLiteral("lilies"));
        ASSERT_EQ(browser->getCount(), 4);
    }

    // An answer larger than any page of hits: said to be too large, not a lost connection.
    server.searchAnswer = websearch::LocalImageServer::Response{200, "application/json", QByteArray(20 << 20, ' '), 0};
    search(QStringLiteral("lilies"));
    EXPECT_EQ(status(), QStringLiteral("The answer of the image service was too large."));
    EXPECT_EQ(loader->status(), iNternetImageLoader::Status::Failed);
    EXPECT_EQ(browser->getCount(), 0);
    server.searchAnswer.reset();

    // Nobody listening.
    setService(QStringLiteral("http://127.0.0.1:1"), QStringLiteral("test-key"));
    search(QStringLiteral("lilies"));
    EXPECT_TRUE(status().startsWith(QStringLiteral("The image service could not be reached: "))) << status().toStdString();
}

// The service answers, but no preview it names is small enough to take: the line says so, not
// that nothing was found; one preview that can be shown is counted as usual.
TEST_F(WebImageSearch, PreviewsTooLargeToShowAreSaidApartFromNoPictures)
{
    chooseInternet();
    server.totalHits = 3;
    server.hugePreviews = {0, 1, 2};
    search(QStringLiteral("mountains"));
    EXPECT_EQ(browser->getCount(), 0);
    EXPECT_EQ(status(), QStringLiteral("The pictures found were too large to show."));
    server.hugePreviews = {0, 2};
    search(QStringLiteral("mountains"));
    EXPECT_EQ(browser->getCount(), 1);
    EXPECT_EQ(status(), QStringLiteral("Pictures found: 1"));
    server.totalHits = 0;
    search(QStringLiteral("nothing at all"));
    EXPECT_EQ(status(), QStringLiteral("No pictures found."));
}

TEST_F(WebImageSearch, TheSearchFollowsNoRedirectButPreviewsComeFromTheHostsTheAnswerNames)
{
    // A second server on another port stands for another host.
    websearch::LocalImageServer elsewhere;
    ASSERT_TRUE(elsewhere.isListening());
    chooseInternet();
    server.totalHits = 3;
    search(QStringLiteral("lilies"));
    ASSERT_EQ(browser->getCount(), 3);

    for (const int code : {301, 302, 307, 308}) {
        SCOPED_TRACE(code);
        server.requests.clear();
        websearch::LocalImageServer::Response moved{code, "text/plain", "moved", 0};
        moved.location = (elsewhere.base() + QStringLiteral("/api/?key=test-key&q=lilies")).toLatin1();
        server.searchAnswer = moved;
        search(QStringLiteral("lilies"));
        EXPECT_EQ(server.requests.size(), 1);
        // The key never reaches the other host.
        EXPECT_TRUE(elsewhere.requests.isEmpty());
        EXPECT_EQ(status(), QStringLiteral("The image service sent the search to another address (HTTP %1), "
                                           "which is not followed.").arg(code));
        EXPECT_EQ(loader->status(), iNternetImageLoader::Status::Failed);
        // Nothing of an earlier search stays to pass for this one's results.
        EXPECT_EQ(browser->getCount(), 0);
    }

    // The previews of an answer come from whichever hosts it names.
    server.searchAnswer.reset();
    server.totalHits = 2;
    server.specialHits.insert(1, {elsewhere.previewAddress(1), elsewhere.fullAddress(1)});
    search(QStringLiteral("tulips"));
    EXPECT_EQ(loader->status(), iNternetImageLoader::Status::Done);
    EXPECT_EQ(browser->getCount(), 2);
    EXPECT_EQ(elsewhere.countRequests("/preview/hit1_"), 1);
    EXPECT_EQ(elsewhere.countRequests("/api/"), 0);
}

TEST_F(WebImageSearch, WithoutAServiceTheSourceSaysWhatIsMissing)
{
    struct Case
    {
        QString address, key;
        QString said;
    };
    const QString notSetUp = QStringLiteral("Web image search is not set up");
    const QString notValid = QStringLiteral("The image service address is not valid");
    const Case cases[] = {
        {QString(), QString(), notSetUp},
        {server.base(), QString(), notSetUp},
        {QString(), QStringLiteral("test-key"), notSetUp},
        {QStringLiteral("images.example.org"), QStringLiteral("test-key"), notValid},
        // The key is never sent in clear text to another machine.
        {QStringLiteral("http://images.example.org"), QStringLiteral("test-key"), notValid},
        {QStringLiteral("ftp://images.example.org"), QStringLiteral("test-key"), notValid},
        {QStringLiteral("https://user:secret@images.example.org"), QStringLiteral("test-key"), notValid},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.address + ' ' + c.key).toStdString());
        setService(c.address, c.key);
        // Offered, so that the user can see what is missing.
        panel->fillImagePopup();
        chooseInternet();
        EXPECT_TRUE(status().startsWith(c.said)) << status().toStdString();
        EXPECT_FALSE(panel->searchView()->searchField()->isEnabled());
        EXPECT_FALSE(panel->searchView()->logoView()->isVisible());
        loader->loadPhotoImages(QStringLiteral("roses"));
        EXPECT_EQ(loader->status(), iNternetImageLoader::Status::NotSetUp);
    }
    setService(QString(), QString());
    chooseInternet();
    EXPECT_TRUE(status().contains(UserDefaults::standard().filePath())) << "the not-set-up text says where";
    EXPECT_TRUE(status().contains(QStringLiteral("\"ImageSearchService\" and \"ImageSearchKey\"")));
    EXPECT_TRUE(server.requests.isEmpty());
    EXPECT_TRUE(replyHosts.isEmpty());

    // Set up: the field takes text and the service's mark shows its host.
    setService(QStringLiteral("https://images.example.org:8443/some/path"), QStringLiteral("test-key"));
    chooseInternet();
    EXPECT_TRUE(panel->searchView()->searchField()->isEnabled());
    EXPECT_TRUE(panel->searchView()->logoView()->isVisible());
    EXPECT_EQ(panel->searchView()->logoView()->homePage(), QUrl(QStringLiteral("https://images.example.org:8443")));
    EXPECT_EQ(ImageSearchService::searchUrl(QStringLiteral("a b"), 2).toString(QUrl::FullyEncoded),
              QStringLiteral("https://images.example.org:8443/api/?key=test-key&q=a%20b&image_type=photo&per_page=10&page=2"));
}

TEST_F(WebImageSearch, TheLogoOpensTheServicesHomePage)
{
    LinkCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "openLink");
    chooseInternet();
    ImageLogoView *logo = panel->searchView()->logoView();
    ASSERT_TRUE(logo->isVisible());
    EXPECT_EQ(logo->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(logo, Qt::LeftButton, {}, logo->rect().center());
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened.first(), QUrl(server.base()));
    EXPECT_TRUE(catcher.opened.first().path().isEmpty());
}

TEST_F(WebImageSearch, AClickedTileShowsItsPreviewAtOnceThenTheFullPicture)
{
    server.totalHits = 2;
    chooseInternet();
    search(QStringLiteral("roses"));
    ASSERT_EQ(browser->getCount(), 2);
    listImageViewItem *tile = browser->tiles().first();
    const int fullRequests = server.countRequests("/full/");

    QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
    ASSERT_EQ(canvas->getRects().size(), 1);
    const GraphicPtr placed = canvas->getRects().first();
    const QString local = placed->imagePath();
    EXPECT_EQ(QFileInfo(local).fileName(), QStringLiteral("hit0_640.png"));
    EXPECT_EQ(QFileInfo(local).path(), loader->temporaryFolder());
    EXPECT_EQ(fileImageSize(local), websearch::LocalImageServer::previewSize());
    const double previewWidth = placed->image()->size().width();
    EXPECT_TRUE(placed->fixRatio());
    EXPECT_TRUE(canvas->selectedObjects().contains(placed));

    ASSERT_TRUE(waitForDownload());
    EXPECT_EQ(placed->imagePath(), local);
    EXPECT_EQ(fileImageSize(local), websearch::LocalImageServer::fullSize());
    EXPECT_DOUBLE_EQ(placed->image()->size().width(), previewWidth * 8.0);
    EXPECT_EQ(server.countRequests("/full/"), fullRequests + 1);
    // One step: the object and its picture.
    EXPECT_EQ(canvas->undoManager()->undoActionName(), QStringLiteral("Add Image"));
    canvas->undoManager()->undo();
    EXPECT_TRUE(canvas->getRects().isEmpty());

    // The same result again: the same file, registered once, the full picture at once.
    QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
    ASSERT_EQ(canvas->getRects().size(), 1);
    EXPECT_EQ(canvas->getRects().first()->imagePath(), local);
    EXPECT_DOUBLE_EQ(canvas->getRects().first()->image()->size().width(), previewWidth * 8.0);
    canvas->undoManager()->closeEventGroup();
    EXPECT_EQ(canvas->undoManager()->groupingLevel(), 0); // nothing left to wait for
    QTest::qWait(50);
    EXPECT_EQ(server.countRequests("/full/"), fullRequests + 1);
    EXPECT_EQ(loader->temporaryImages().count(QStringLiteral("hit0_640.png")), 1);

    // Into a selected object: it changes its picture.
    canvas->selectRect(canvas->getRects().first());
    listImageViewItem *second = browser->tiles().last();
    QTest::mouseClick(second, Qt::LeftButton, {}, second->rect().center());
    ASSERT_TRUE(waitForDownload());
    ASSERT_EQ(canvas->getRects().size(), 1);
    EXPECT_EQ(QFileInfo(canvas->getRects().first()->imagePath()).fileName(), QStringLiteral("hit1_640.png"));
    EXPECT_EQ(canvas->undoManager()->undoActionName(), QStringLiteral("Change Image"));
}

// A full picture too large to decode at once arrives while the window goes on answering: the
// preview stays and the step stays open until a worker has decoded it; a newer web picture
// started meanwhile wins.
TEST_F(WebImageSearch, ALargeFullPictureIsDecodedOffTheWindowsThread)
{
    server.totalHits = 3;
    server.fullSizes.insert(0, QSize(3000, 2000));
    server.fullSizes.insert(2, QSize(3000, 2000));
    chooseInternet();
    search(QStringLiteral("roses"));
    ASSERT_EQ(browser->getCount(), 3);
    auto tileOf = [this](int index) -> listImageViewItem * {
        for (listImageViewItem *tile : browser->tiles())
            if (tile->filePath() == server.fullAddress(index))
                return tile;
        return nullptr;
    };
    auto click = [](listImageViewItem *tile) { QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center()); };
    ASSERT_TRUE(tileOf(0) && tileOf(1) && tileOf(2));
    GraphicPtr placed;
    QSizeF preview;
    {
        HeldDecoders held;
        click(tileOf(0));
        ASSERT_EQ(canvas->getRects().size(), 1);
        placed = canvas->getRects().first();
        const QString local = placed->imagePath();
        preview = placed->image()->size();
        // Downloaded and stored; the window answers and still shows the preview.
        ASSERT_TRUE(QTest::qWaitFor([&] { return fileImageSize(local) == QSize(3000, 2000); }, 60000));
        QTest::qWait(100);
        EXPECT_EQ(placed->image()->size(), preview);
        EXPECT_EQ(canvas->undoManager()->groupingLevel(), 1);
        held.release();
        ASSERT_TRUE(waitForDownload());
    }
    // The full picture has a hundred times the preview's pixels on a side.
    EXPECT_DOUBLE_EQ(placed->image()->size().width(), preview.width() * 100);
    EXPECT_DOUBLE_EQ(placed->image()->size().height(), preview.height() * 100);
    EXPECT_NEAR(placed->frameBounds().width() / placed->frameBounds().height(), 1.5, 0.01);
    EXPECT_EQ(canvas->undoManager()->undoActionName(), QStringLiteral("Add Image"));
    canvas->undoManager()->undo();
    EXPECT_TRUE(canvas->getRects().isEmpty());

    // Another large picture, and a small one clicked while it is being decoded: the small
    // one goes into the same object, and the large one, decoded late, does not take its place.
    {
        HeldDecoders held;
        click(tileOf(2));
        ASSERT_EQ(canvas->getRects().size(), 1);
        const QString local = canvas->getRects().first()->imagePath();
        ASSERT_TRUE(QTest::qWaitFor([&] { return fileImageSize(local) == QSize(3000, 2000); }, 60000));
        QTest::qWait(50);
        click(tileOf(1));
        ASSERT_TRUE(waitForDownload());
        held.release();
        // The late decoding finishes and is heard.
        ASSERT_TRUE(RectsView::pictureDecoders().waitForDone(20000));
        QTest::qWait(50);
    }
    ASSERT_EQ(canvas->getRects().size(), 1);
    const GraphicPtr changed = canvas->getRects().first();
    EXPECT_EQ(QFileInfo(changed->imagePath()).fileName(), QStringLiteral("hit1_640.png"));
    EXPECT_DOUBLE_EQ(changed->image()->size().width(), preview.width() * 8);
    EXPECT_EQ(canvas->undoManager()->groupingLevel(), 0);
    EXPECT_EQ(canvas->undoManager()->undoActionName(), QStringLiteral("Change Image"));
}

TEST_F(WebImageSearch, ADroppedTileWaitsForItsPictureWhereItLanded)
{
    server.totalHits = 1;
    chooseInternet();
    search(QStringLiteral("roses"));
    ASSERT_EQ(browser->getCount(), 1);
    browser->setSelectedItem(browser->tiles().first());
    QMimeData mime;
    mime.setData(QString::fromLatin1(RectsView::ImageItemDragType), QByteArray());
    canvas->performImageDrop(&mime, QPointF(100, 80));
    ASSERT_EQ(canvas->getRects().size(), 1);
    const GraphicPtr placed = canvas->getRects().first();
    EXPECT_TRUE(placed->frameBounds().contains(QPointF(100, 80)));
    EXPECT_NEAR(placed->frameBounds().center().x(), 100.0, 0.01);
    EXPECT_EQ(fileImageSize(placed->imagePath()), websearch::LocalImageServer::previewSize());
    ASSERT_TRUE(waitForDownload());
    EXPECT_EQ(fileImageSize(placed->imagePath()), websearch::LocalImageServer::fullSize());
}

TEST_F(WebImageSearch, AFullPictureThatDoesNotComeKeepsThePreviewAndSaysSo)
{
    qmtest::ScopedTestPrompts prompts;
    server.totalHits = 1;
    server.missingFullImages = {0};
    chooseInternet();
    search(QStringLiteral("roses"));
    ASSERT_EQ(browser->getCount(), 1);
    listImageViewItem *tile = browser->tiles().first();
    QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
    ASSERT_TRUE(waitForDownload());
    ASSERT_EQ(canvas->getRects().size(), 1);
    const QString local = canvas->getRects().first()->imagePath();
    EXPECT_EQ(fileImageSize(local), websearch::LocalImageServer::previewSize());
    EXPECT_TRUE(canvas->getRects().first()->hasValidImage());
    ASSERT_EQ(prompts->count(qmtest::TestPrompts::Alert), 1);
    EXPECT_EQ(prompts->last().title, QStringLiteral("The picture could not be downloaded."));
    EXPECT_EQ(prompts->last().message, QStringLiteral("The server answered with an error (HTTP 404)."));
    // Only the picture's own file is there: nothing half-written beside it.
    EXPECT_EQ(QDir(loader->temporaryFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(local).fileName()});
}

TEST_F(WebImageSearch, NoRequestLeavesTheMachine)
{
    auto *downloads = new QNetworkAccessManager(canvas); // the canvas's downloads go through it
    recordReplies(downloads);
    server.totalHits = 20;
    server.missingPreviews = {2};
    server.specialHits[4] = {QStringLiteral("file:///etc/hostname"), QStringLiteral("ftp://files.example.org/a.png")};
    chooseInternet();
    search(QStringLiteral("red roses"));
    ASSERT_EQ(browser->getCount(), 18);
    listImageViewItem *tile = browser->tiles().first();
    QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
    ASSERT_TRUE(waitForDownload());

    // Every request went to the server on this machine, and every one of them arrived there.
    ASSERT_FALSE(replyHosts.isEmpty());
    for (const QString &host : std::as_const(replyHosts))
        EXPECT_EQ(host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(server.requests.size(), replyHosts.size());
    const QByteArray host = "127.0.0.1:" + server.base().section(':', -1).toLatin1();
    for (const auto &request : std::as_const(server.requests))
        EXPECT_EQ(request.host, host);
    // Two pages, nineteen previews (one of them missing), one full picture; nothing for the
    // hit whose addresses are no web addresses.
    EXPECT_EQ(server.countRequests("/api/"), 2);
    EXPECT_EQ(server.countRequests("/preview/"), 19);
    EXPECT_EQ(server.countRequests("/full/"), 1);
}

TEST_F(WebImageSearch, TemporaryFilesGoWhenTheApplicationEnds)
{
    server.totalHits = 2;
    chooseInternet();
    search(QStringLiteral("roses"));
    ASSERT_EQ(browser->getCount(), 2);
    for (listImageViewItem *tile : browser->tiles()) {
        QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
        ASSERT_TRUE(waitForDownload());
    }
    const QString folder = loader->temporaryFolder();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), (QStringList{"hit0_640.png", "hit1_640.png"}));
    EXPECT_EQ(loader->temporaryImages(), (QStringList{"hit0_640.png", "hit1_640.png"}));

    // What the application does when it quits.
    ASSERT_TRUE(QMetaObject::invokeMethod(qApp, "aboutToQuit", Qt::DirectConnection));
    EXPECT_EQ(iNternetImageLoader::sharedInternetImageLoader(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(folder + "/hit0_640.png"));
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(WebImageSearch, TemporaryFilesAreNamedAfterTheirAddressInsideTheirFolder)
{
    struct Case
    {
        QString address;
        QString name;
    };
    const Case cases[] = {
        {QStringLiteral("https://cdn.example.org/photos/rose_640.jpg"), QStringLiteral("rose_640.jpg")},
        {QStringLiteral("https://cdn.example.org/get?id=12"), QStringLiteral("get")},
        {QStringLiteral("https://cdn.example.org/"), QStringLiteral("picture")},
        {QStringLiteral("https://cdn.example.org/a/.hidden.png"), QStringLiteral("hidden.png")},
        {QStringLiteral("https://cdn.example.org/a/..%2F..%2Fevil.png"), QStringLiteral("evil.png")},
        {QStringLiteral("https://cdn.example.org/a/r%C3%B6se%20rot.png"), QStringLiteral("r_se_rot.png")},
        {QStringLiteral("https://cdn.example.org/a/%2E%2E"), QStringLiteral("picture-2")},
        // Another address ending alike keeps a file of its own; the same address its own.
        {QStringLiteral("https://other.example.org/x/rose_640.jpg"), QStringLiteral("rose_640-2.jpg")},
        {QStringLiteral("https://cdn.example.org/photos/rose_640.jpg"), QStringLiteral("rose_640.jpg")},
    };
    const QString folder = loader->temporaryFolder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_TRUE(QFileInfo(folder).permissions().testFlag(QFileDevice::ReadOwner));
    EXPECT_FALSE(QFileInfo(folder).permissions().testFlag(QFileDevice::ReadOther));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        const QString path = loader->temporaryPathForAddress(c.address);
        EXPECT_EQ(QFileInfo(path).path(), folder);
        EXPECT_EQ(QFileInfo(path).fileName(), c.name);
    }
}

TEST_F(WebImageSearch, InternetIsOfferedUnlessTheNetworkIsDown)
{
    using State = ImageSearchService::State;
    using Reach = ImageSearchService::Reachability;
    struct Case
    {
        State state;
        QString host;
        Reach reachability;
        bool interfaceUp;
        bool offered;
    };
    const Case cases[] = {
        {State::NotConfigured, QStringLiteral("images.example.org"), Reach::Disconnected, false, true},
        {State::BadAddress, QStringLiteral("images.example.org"), Reach::Disconnected, false, true},
        {State::Ready, QStringLiteral("127.0.0.1"), Reach::Disconnected, false, true},
        {State::Ready, QStringLiteral("localhost"), Reach::Unknown, false, true},
        {State::Ready, QStringLiteral("::1"), Reach::Disconnected, false, true},
        {State::Ready, QStringLiteral("images.example.org"), Reach::Connected, false, true},
        {State::Ready, QStringLiteral("images.example.org"), Reach::Disconnected, true, false},
        // Where the platform cannot tell, an interface that is up will do.
        {State::Ready, QStringLiteral("images.example.org"), Reach::Unknown, true, true},
        {State::Ready, QStringLiteral("images.example.org"), Reach::Unknown, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.host.toStdString());
        EXPECT_EQ(ImageSearchService::isAvailable(c.state, c.host, c.reachability, c.interfaceUp), c.offered);
    }
    // The test's own server is on this machine: offered whatever the network says.
    panel->fillImagePopup();
    EXPECT_TRUE(internetEnabled());
}

#include "WebImageSearchTest.moc"
