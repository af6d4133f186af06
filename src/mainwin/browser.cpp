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
        // The page view draws through OpenGL and needs a window made for
        // that. The control it draws in comes only when its page first runs,
        // which a first address would do once the main window is shown: the
        // toolkit would then make the shown window anew, and what the user
        // gave the first one (a click, keys, a close in the first seconds) is
        // lost with it, and a window manager sees a new window that is not
        // maximised. An empty script runs the page here, so the main window
        // is made for it when it is first shown.
        view()->page()->runJavaScript(QString());
    }
    void setSilent(bool s) override {
        silent_ = s;
        if (page_)
            page_->silent = s;
    }
    void navigate(const QString& url) override { view()->setUrl(QUrl::fromUserInput(url)); }
    QString currentUrl() const override { return view_ ? view_->url().toString() : QString(); }
    void goBack() override { view()->back(); }
    void goForward() override { view()->forward(); }
    void stop() override { view()->stop(); }
    void refresh() override { view()->reload(); }
    void setZoomLevel(int level) override { view()->setZoomFactor(kFactors[std::clamp(level, 0, 4)]); }
    int zoomLevel() const override {
        const double factor = view_ ? view_->zoomFactor() : 1.0;
        int best = 0;
        for (int i = 1; i < 5; ++i)
            if (std::abs(kFactors[i] - factor) < std::abs(kFactors[best] - factor))
                best = i;
        return best;
    }
    bool canGoBack() const override { return view_ && view_->history()->canGoBack(); }
    bool canGoForward() const override { return view_ && view_->history()->canGoForward(); }

private:
    QWebEngineView* view() {
        if (view_)
            return view_;
        view_ = new QWebEngineView(this);
        page_ = new SilentPage(view_);
        page_->silent = silent_;
        view_->setPage(page_);
        layout()->addWidget(view_);
        view_->show();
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
        return view_;
    }

    QWebEngineView* view_ = nullptr;
    SilentPage* page_ = nullptr;
    bool silent_ = false;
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
