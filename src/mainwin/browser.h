#pragma once
// The embedded browser of the main window. The real one is a Qt WebEngine
// view; tests (and any run without WebEngine) use a view that only records
// what it was told.
#include <QString>
#include <QWidget>
#include <functional>

class EmbeddedBrowser : public QWidget {
public:
    using QWidget::QWidget;
    virtual void setSilent(bool silent) = 0;
    virtual void navigate(const QString& url) = 0;
    virtual QString currentUrl() const = 0;
    virtual void goBack() = 0;
    virtual void goForward() = 0;
    virtual void stop() = 0;
    virtual void refresh() = 0;
    virtual void setZoomLevel(int level) = 0; // 0..4
    virtual int zoomLevel() const = 0;
    virtual bool canGoBack() const = 0;
    virtual bool canGoForward() const = 0;

    // Events: before a navigation (the address), a page loaded (the address),
    // the back/forward state changed. A page's request to close the browser
    // window is refused: the browser stays.
    std::function<void(const QString&)> onBeforeNavigate;
    std::function<void(const QString&)> onDocumentComplete;
    std::function<void()> onCommandStateChange;
};

// Creates the browser for the main window: a WebEngine view unless the
// factory was replaced (tests) or LUNVARA_NO_WEBENGINE is set.
EmbeddedBrowser* createEmbeddedBrowser(QWidget* parent);
using BrowserFactory = std::function<EmbeddedBrowser*(QWidget*)>;
void setBrowserFactory(BrowserFactory factory);

// A browser that loads nothing and records the addresses it was sent to.
class RecordingBrowser : public EmbeddedBrowser {
public:
    using EmbeddedBrowser::EmbeddedBrowser;
    QStringList visited;
    QStringList commands; // "back", "forward", "stop", "refresh"
    int zoom = 2;
    bool silent = false;
    bool canBack = false, canForward = false;
    void setSilent(bool s) override { silent = s; }
    void navigate(const QString& url) override;
    QString currentUrl() const override { return visited.isEmpty() ? QString() : visited.back(); }
    void goBack() override { commands << QStringLiteral("back"); }
    void goForward() override { commands << QStringLiteral("forward"); }
    void stop() override { commands << QStringLiteral("stop"); }
    void refresh() override { commands << QStringLiteral("refresh"); }
    void setZoomLevel(int level) override { zoom = level; }
    int zoomLevel() const override { return zoom; }
    bool canGoBack() const override { return canBack; }
    bool canGoForward() const override { return canForward; }
};
