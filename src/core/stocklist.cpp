#include "core/stocklist.h"
#include "core/events.h"
#include "core/globals.h"
#include "runtime/error.h"
#include "runtime/files.h"
#include "runtime/number.h"
#include "runtime/text.h"

#include <QFile>
#include <QHash>
#include <cstring>
#include <sys/stat.h>

namespace {

// The records of the stock list file as last read here, with the file's
// identity then: the chart reads a stock's record at every load, and reading
// the file each time cost more than the rest of the lookup. The writers of
// the file here, a reload of the stock table and the notice stockListChanged
// drop them; a file replaced or rewritten behind the program's back changes
// its identity (inode, size, times), which each read compares.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    timespec modified{}, changed{};
    bool operator==(const FileIdentity& o) const {
        return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec &&
               changed.tv_nsec == o.changed.tv_nsec;
    }
};

bool identityOf(const QByteArray& path, FileIdentity& id) {
    struct stat st {};
    if (::stat(path.constData(), &st) != 0)
        return false;
    id = {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    return true;
}

struct KeptRecords {
    QString path;
    QByteArray encodedPath;
    FileIdentity identity;
    std::vector<StockInfoRecord> recs;
    bool valid = false;
};

KeptRecords& keptRecords() {
    static KeptRecords kept;
    return kept;
}

void dropKeptRecords() { keptRecords().valid = false; }

// The records of gInfoFile, read again only when they may have changed.
const std::vector<StockInfoRecord>& infoRecords() {
    KeptRecords& k = keptRecords();
    if (k.path != gInfoFile) {
        k.valid = false;
        k.path = gInfoFile;
        k.encodedPath = QFile::encodeName(gInfoFile);
    }
    FileIdentity now;
    if (k.valid && identityOf(k.encodedPath, now) && now == k.identity)
        return k.recs;
    static const bool watching = [] {
        QObject::connect(&appEvents(), &AppEvents::stockListChanged, [] { dropKeptRecords(); });
        return true;
    }();
    (void)watching;
    k.valid = false;
    rt::RecordFile f(gInfoFile, kStockRecordSize, rt::RecordFile::ReadOnly);
    FileIdentity before;
    const bool known = identityOf(k.encodedPath, before);
    k.recs.resize(size_t(f.count()));
    if (!k.recs.empty())
        f.read(1, k.recs.data(), int(k.recs.size()));
    // Kept only when the file stood still while it was read.
    k.valid = known && identityOf(k.encodedPath, k.identity) && k.identity == before;
    return k.recs;
}

} // namespace

std::vector<StockInfoRecord> readStockRecords(const QString& path) {
    QFile f(path);
    if (!f.exists())
        return {};
    if (!f.open(QIODevice::ReadOnly))
        rt::raise(rt::ErrPermissionDenied);
    const QByteArray data = f.readAll();
    const qsizetype n = data.size() / kStockRecordSize;
    if (n > 32767)
        rt::raise(rt::ErrOverflow);
    std::vector<StockInfoRecord> recs(static_cast<size_t>(n));
    if (n)
        std::memcpy(recs.data(), data.constData(), size_t(n) * kStockRecordSize);
    return recs;
}

void writeStockRecords(const QString& path, const std::vector<StockInfoRecord>& recs) {
    dropKeptRecords();
    QByteArray data(qsizetype(recs.size()) * kStockRecordSize, '\0');
    if (!recs.empty())
        std::memcpy(data.data(), recs.data(), data.size());
    rt::writeAtomicOrRestore(path, data);
}

void reloadStockTable() {
    // The table is read whole without yielding: a reload started inside a
    // yield must never see (or corrupt) a half-filled table.
    if (!rt::fileExists(gInfoFile)) {
        rt::RecordFile create(gInfoFile, kStockRecordSize, rt::RecordFile::ReadWriteCreate);
    }
    dropKeptRecords();
    const std::vector<StockInfoRecord> recs = readStockRecords(gInfoFile);
    std::vector<QString> codes(recs.size() + 1), names(recs.size() + 1);
    std::vector<uint8_t> markets(recs.size() + 1);
    for (size_t i = 0; i < recs.size(); ++i) {
        codes[i + 1] = recs[i].code();
        names[i + 1] = recs[i].name();
        markets[i + 1] = recs[i].Market;
    }
    gStockCodes = std::move(codes);
    gStockNames = std::move(names);
    gStockMarkets = std::move(markets);
    gStockCount = int16_t(recs.size());
}

std::optional<rt::Notice> LoadStockList() {
    try {
        reloadStockTable();
        return std::nullopt;
    } catch (const rt::Failure& e) {
        return rt::Notice{e.description(), rt::vbExclamation, QStringLiteral("ErrCheckInf")};
    }
}

StockInfoRecord readStockInfo(int n) {
    const std::vector<StockInfoRecord>& recs = infoRecords();
    if (n < 1 || size_t(n) > recs.size())
        rt::raise(rt::ErrInputPastEnd);
    return recs[size_t(n - 1)];
}

void writeStockInfo(int n, const StockInfoRecord& rec) {
    dropKeptRecords();
    rt::RecordFile f(gInfoFile, kStockRecordSize, rt::RecordFile::ReadWrite);
    if (n < 1 || n > f.count())
        rt::raise(rt::ErrInputPastEnd);
    f.write(n, &rec);
}

size_t sortedInsertPlace(const std::vector<StockInfoRecord>& recs, const QString& code) {
    const QByteArray key = rt::fixedField(rt::rtrim(code), 6);
    for (size_t i = 0; i < recs.size(); ++i)
        if (std::memcmp(recs[i].Code, key.constData(), 6) > 0)
            return i;
    return recs.size();
}

void AddStockInfo(const QString& code, const QString& name, float capital) {
    // The new list is written beside the old one and renamed over it, so a
    // failure midway leaves the old list whole.
    std::vector<StockInfoRecord> recs = readStockRecords(gInfoFile);
    StockInfoRecord rec;
    rec.setCode(code);
    rec.setName(name);
    rec.setCapital(capital);
    rec.Market = 0;
    recs.insert(recs.begin() + ptrdiff_t(sortedInsertPlace(recs, code)), rec);
    if (recs.size() > 32767)
        rt::raise(rt::ErrOverflow);
    writeStockRecords(gInfoFile, recs);
    reloadStockTable();
}

bool looksLikeCode(const QString& trimmed) {
    const QString key = rt::padRight(trimmed, 6);
    if (key.startsWith(QStringLiteral("0000")))
        return true;
    try {
        return rt::Val(trimmed) > 0;
    } catch (const rt::Failure&) {
        return true; // a number too large for any type is still a number
    }
}

int16_t FindCodeIndex(const QString& code) {
    const QString key = rt::padRight(rt::trim(code), 6);
    for (int i = 1; i <= gStockCount; ++i)
        if (gStockCodes[size_t(i)] == key)
            return int16_t(i);
    return 0;
}

StockCodeIndex::StockCodeIndex() {
    for (int i = gStockCount; i >= 1; --i) // the first of equal codes wins
        index_.insert(gStockCodes[size_t(i)], int16_t(i));
}

int16_t StockCodeIndex::find(const QString& code) const {
    return index_.value(rt::padRight(rt::trim(code), 6), 0);
}

int16_t LookupStock(QString& text) {
    text = rt::trim(text);
    if (looksLikeCode(text)) {
        const int16_t i = FindCodeIndex(text);
        gCurCode = i > 0 ? rt::rtrim(gStockCodes[size_t(i)]) : QString();
        return i;
    }
    NamePopupSeam& popup = namePopup();
    popup.setSearchText(text);
    popup.pressEnter();
    const QString count = popup.countText();
    if (count == QLatin1String("0"))
        return 0;
    if (count != QLatin1String("1"))
        return -9999;
    gCurCode = itemCode(popup.firstItem());
    return int16_t(rt::Val(popup.lastIndexText()));
}

rt::Notice noSuchStockNotice(const QString& text) {
    return {QStringLiteral("此代號或名稱不存在！ 可以輸入部分股票名稱查詢！   "), rt::vbExclamation, text};
}

std::vector<int> searchNames(const QString& text) {
    std::vector<int> hits;
    for (int i = 1; i <= gStockCount; ++i)
        if (gStockNames[size_t(i)].contains(text, Qt::CaseSensitive))
            hits.push_back(i);
    return hits;
}

QString itemCode(const QString& item) { return rt::rtrim(item.left(6)); }

namespace {

QHash<QString, StockBoxReceiver>& receivers() {
    static QHash<QString, StockBoxReceiver> r;
    return r;
}

// The popup's logic without a window: used until the chart window's popup
// registers itself (and by tools that run without windows).
class HeadlessPopup : public NamePopupSeam {
public:
    void setSearchText(const QString& text) override {
        text_ = rt::trim(text);
        hits_ = searchNames(text_);
        if (hits_.size() == 1)
            handCodeTo(tag_, rt::rtrim(gStockCodes[size_t(hits_[0])]), false);
    }
    void pressEnter() override {}
    QString countText() const override { return QString::number(hits_.size()); }
    QString lastIndexText() const override { return hits_.empty() ? QString() : QString::number(hits_.back()); }
    QString firstItem() const override {
        return hits_.empty() ? QString() : gStockCodes[size_t(hits_[0])] + gStockNames[size_t(hits_[0])];
    }
    void setTag(const QString& tag) override { tag_ = tag; }
    QString tag() const override { return tag_; }

private:
    QString text_, tag_;
    std::vector<int> hits_;
};

HeadlessPopup gHeadless;
NamePopupSeam* gPopup = nullptr;

} // namespace

NamePopupSeam& namePopup() { return gPopup ? *gPopup : gHeadless; }
void setNamePopup(NamePopupSeam* popup) { gPopup = popup; }

void setStockBoxReceiver(const QString& tag, StockBoxReceiver receiver) {
    if (receiver)
        receivers().insert(tag, std::move(receiver));
    else
        receivers().remove(tag);
}

void handCodeTo(const QString& tag, const QString& code, bool picked) {
    auto it = receivers().constFind(tag);
    if (it != receivers().cend() && *it)
        (*it)(code, picked);
}
