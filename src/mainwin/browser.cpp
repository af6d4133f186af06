#include "mainwin/browser.h"

#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineHistory>
#include <QWebEngineView>

namespace {

// Keeps JavaScript dialogs and script errors to itself (silent mode).
class SilentPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;
    bool silent = false;
    std::function<void(const QUrl&)> beforeNavigate;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
        if (isMainFrame && beforeNavigate)
            beforeNavigate(url);
        return true;
    }
    void javaScriptAlert(const QUrl& origin, const QString& msg) override {
        if (!silent)
            QWebEnginePage::javaScriptAlert(origin, msg);
    }
    bool javaScriptConfirm(const QUrl& origin, const QString& msg) override {
        return silent ? false : QWebEnginePage::javaScriptConfirm(origin, msg);
    }
    bool javaScriptPrompt(const QUrl& origin, const QString& msg, const QString& deflt, QString* result) override {
        return silent ? false : QWebEnginePage::javaScriptPrompt(origin, msg, deflt, result);
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}
};

// Text sizes 0 (smallest) to 4 (largest); 2 is the normal size.
constexpr double kFactors[5] = {0.7, 0.85, 1.0, 1.2, 1.5};

class WebEngineBrowser : public EmbeddedBrowser {
public:
    explicit WebEngineBrowser(QWidget* parent) : EmbeddedBrowser(parent) {
        auto* lay = new QVBoxLayout(this);
        lay->setContentsMargins(0, 0, 0, 0);
        view_ = new QWebEngineView(this);
        page_ = new SilentPage(view_);
        view_->setPage(page_);
        lay->addWidget(view_);
        setFocusProxy(view_);
        // windowCloseRequested is left unanswered: a page cannot close the browser.
        page_->beforeNavigate = [this](const QUrl& u) {
            if (onBeforeNavigate)
                onBeforeNavigate(u.toString());
        };
        connect(view_, &QWebEngineView::urlChanged, this, [this](const QUrl&) {
            if (onCommandStateChange)
                onCommandStateChange();
        });
        connect(view_, &QWebEngineView::loadFinished, this, [this](bool) {
            if (onDocumentComplete)
                onDocumentComplete(view_->url().toString());
            if (onCommandStateChange)
                onCommandStateChange();
        });
    }
    void setSilent(bool s) override { page_->silent = s; }
    void navigate(const QString& url) override { view_->setUrl(QUrl::fromUserInput(url)); }
    QString currentUrl() const override { return view_->url().toString(); }
    void goBack() override { view_->back(); }
    void goForward() override { view_->forward(); }
    void stop() override { view_->stop(); }
    void refresh() override { view_->reload(); }
    void setZoomLevel(int level) override { view_->setZoomFactor(kFactors[std::clamp(level, 0, 4)]); }
    int zoomLevel() const override {
        int best = 0;
        for (int i = 1; i < 5; ++i)
            if (std::abs(kFactors[i] - view_->zoomFactor()) < std::abs(kFactors[best] - view_->zoomFactor()))
                best = i;
        return best;
    }
    bool canGoBack() const override { return view_->history()->canGoBack(); }
    bool canGoForward() const override { return view_->history()->canGoForward(); }

private:
    QWebEngineView* view_;
    SilentPage* page_;
};

BrowserFactory& factory() {
    static BrowserFactory f;
    return f;
}

} // namespace

void RecordingBrowser::navigate(const QString& url) {
    if (onBeforeNavigate)
        onBeforeNavigate(url);
    visited << url;
    if (onDocumentComplete)
        onDocumentComplete(url);
}

void setBrowserFactory(BrowserFactory f) { factory() = std::move(f); }

EmbeddedBrowser* createEmbeddedBrowser(QWidget* parent) {
    if (factory())
        return factory()(parent);
    if (!qEnvironmentVariableIsEmpty("LUNVARA_NO_WEBENGINE"))
        return new RecordingBrowser(parent);
    return new WebEngineBrowser(parent);
}
