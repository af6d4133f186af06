// The real embedded browser loads a local page and reports it.
#include "mainwin/browser.h"
#include "support/application.h"

#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>
#include <gtest/gtest.h>
#include <memory>

TEST(WebEngineBrowser, LoadsALocalPageAndTellsBeforeAndAfter) {
    lvtest::ensureApplication();
    QTemporaryDir dir;
    const QString page = dir.path() + QStringLiteral("/page.htm");
    QFile f(page);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The page's script calls alert and window.close. The checks below show that loading still
    // completes and the browser stays visible.
    f.write("<html><head><title>t</title></head><body><script>alert('x');window.close();</script>ok</body></html>");
    f.close();

    // With no factory set and LUNVARA_NO_WEBENGINE unset, the assertion that follows checks that
    // createEmbeddedBrowser returned something other than a RecordingBrowser.
    setBrowserFactory(nullptr);
    qunsetenv("LUNVARA_NO_WEBENGINE");
    auto host = std::make_unique<QWidget>();
    EmbeddedBrowser* b = createEmbeddedBrowser(host.get());
    ASSERT_EQ(dynamic_cast<RecordingBrowser*>(b), nullptr);
    b->setSilent(true);
    host->resize(400, 300);
    b->resize(400, 300);
    // The page view comes with the browser, before the window is shown.
    ASSERT_NE(b->findChild<QWebEngineView*>(), nullptr);
    host->show();

    QStringList before, done;
    // The loop ends at the first document-complete callback or when the 30-second timer fires. If
    // done is still empty afterwards, the timer ended it.
    QEventLoop loop;
    b->onBeforeNavigate = [&](const QString& url) { before << url; };
    b->onDocumentComplete = [&](const QString& url) {
        done << url;
        loop.quit();
    };
    const QString url = QUrl::fromLocalFile(page).toString();
    b->navigate(url);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();

    ASSERT_EQ(done.size(), 1) << "the page did not finish loading in time";
    ASSERT_NE(b->findChild<QWebEngineView*>(), nullptr);
    EXPECT_TRUE(b->findChild<QWebEngineView*>()->isVisible());
    EXPECT_EQ(done[0], url);
    // Exactly one before-navigate callback is expected, carrying the same URL as the completed
    // load.
    EXPECT_EQ(before, QStringList{url});
    // The page's own request to close the window is refused.
    EXPECT_TRUE(b->isVisible());
    EXPECT_EQ(b->currentUrl(), url);
    EXPECT_FALSE(b->canGoBack());

    // Each zoom level set is read back unchanged, both a raised level of 4 and the return to 0.
    b->setZoomLevel(4);
    EXPECT_EQ(b->zoomLevel(), 4);
    b->setZoomLevel(0);
    EXPECT_EQ(b->zoomLevel(), 0);
}
