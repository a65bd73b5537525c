#include "browser/CollationKeys.h"

#include <unicode/ucol.h>

#include <QLocale>
#include <algorithm>

#include "platform/Logging.h"

namespace pellmora {

// The collator QCollator builds for the default locale, asked for its keys
// directly: the same locale name and attributes give the same keys, without a
// shared key object per text. The C locale compares plain UTF-8 bytes there.
struct TCollationKeys::Backend {
    UCollator* collator = nullptr;
    std::vector<uint8_t> buffer = std::vector<uint8_t>(256);

    Backend() {
        const QLocale locale;
        if (locale.language() == QLocale::C) return;
        const QByteArray name = locale.bcp47Name().replace('-', '_').toLatin1();
        UErrorCode status = U_ZERO_ERROR;
        collator = ucol_open(name.constData(), &status);
        if (U_FAILURE(status)) {
            qCWarning(lcBrowser) << "no collator for the locale" << name << status;
            collator = nullptr;
            return;
        }
        const auto set = [this](UColAttribute a, UColAttributeValue v) {
            UErrorCode s = U_ZERO_ERROR;
            ucol_setAttribute(collator, a, v, &s);
        };
        set(UCOL_NORMALIZATION_MODE, UCOL_ON);
        set(UCOL_STRENGTH, UCOL_SECONDARY);
        set(UCOL_NUMERIC_COLLATION, UCOL_OFF);
        set(UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE);
    }
    ~Backend() {
        if (collator) ucol_close(collator);
    }

    void append(const QString& text, std::string& out) {
        // Folded first: not every collation back end honours case-insensitivity.
        // Folding plain ASCII is lowering A to Z, done here without a new string.
        const qsizetype length = text.size();
        const QChar* chars = text.constData();
        bool ascii = length <= 256;
        for (qsizetype i = 0; ascii && i < length; ++i) ascii = chars[i].unicode() < 0x80;
        if (ascii) {
            UChar folded[256];
            for (qsizetype i = 0; i < length; ++i) {
                const UChar c = chars[i].unicode();
                folded[i] = c >= 'A' && c <= 'Z' ? static_cast<UChar>(c + 32) : c;
            }
            if (!collator) {
                for (qsizetype i = 0; i < length; ++i) out.push_back(static_cast<char>(folded[i]));
                return;
            }
            appendKey(folded, static_cast<int32_t>(length), out);
            return;
        }
        const QString folded = text.toCaseFolded();
        if (!collator) {
            const QByteArray utf8 = folded.toUtf8();
            out.append(utf8.constData(), static_cast<size_t>(utf8.size()));
            return;
        }
        appendKey(reinterpret_cast<const UChar*>(folded.utf16()),
                  static_cast<int32_t>(folded.size()), out);
    }

    void appendKey(const UChar* text, int32_t length, std::string& out) {
        int32_t size = ucol_getSortKey(collator, text, length, buffer.data(),
                                       static_cast<int32_t>(buffer.size()));
        if (size > static_cast<int32_t>(buffer.size())) {
            buffer.resize(static_cast<size_t>(size));
            size = ucol_getSortKey(collator, text, length, buffer.data(), size);
        }
        // ICU ends a key with a zero byte that takes no part in the order.
        if (size > 0 && buffer[static_cast<size_t>(size) - 1] == 0) --size;
        out.append(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(size));
    }
};

TCollationKeys::TCollationKeys() : backend_(std::make_unique<Backend>()) {}

TCollationKeys::~TCollationKeys() = default;

void TCollationKeys::append(const QString& text) {
    const uint64_t offset = arena_.size();
    backend_->append(text, arena_);
    const auto size = static_cast<uint32_t>(arena_.size() - offset);
    Slot slot{offset, {0, 0}, size};
    for (uint32_t i = 0; i < 16; ++i)
        slot.head[i / 8] = slot.head[i / 8] << 8 |
                           (i < size ? static_cast<unsigned char>(arena_[offset + i]) : 0u);
    slots_.push_back(slot);
}

uint32_t TCollationKeys::IdOf(const QString& text) {
    if (const auto it = ids_.constFind(text); it != ids_.constEnd()) return it.value();
    const auto id = static_cast<uint32_t>(slots_.size());
    append(text);
    texts_.push_back(text);
    ids_.insert(text, id);
    return id;
}

uint32_t TCollationKeys::IdOf(const QString& text, qint64 hint) {
    constexpr uint32_t none = UINT32_MAX;
    const bool flat = hint >= 0 && hint < kFlatHints;
    uint32_t known = none;
    if (flat) {
        if (static_cast<size_t>(hint) < flatHints_.size())
            known = flatHints_[static_cast<size_t>(hint)];
    } else if (const auto it = hints_.constFind(hint); it != hints_.constEnd()) {
        known = it.value();
    }
    if (known != none) {
        // A title kept from the list before is the same string, not only the same text.
        const QString& kept = texts_[known];
        if ((kept.constData() == text.constData() && kept.size() == text.size()) || kept == text)
            return known;
    }
    // A text seen without a hint (a category, a country) is shared; titles, nearly all
    // different, get keys of their own without growing the table of shared texts.
    uint32_t id;
    if (const auto it = ids_.constFind(text); it != ids_.constEnd()) {
        id = it.value();
    } else {
        id = static_cast<uint32_t>(slots_.size());
        append(text);
        texts_.push_back(text);
    }
    if (flat) {
        if (static_cast<size_t>(hint) >= flatHints_.size())
            flatHints_.resize(std::max(static_cast<size_t>(hint) + 1, flatHints_.size() * 3 / 2),
                              none);
        flatHints_[static_cast<size_t>(hint)] = id;
    } else {
        hints_.insert(hint, id);
    }
    return id;
}

void TCollationKeys::Reserve(int count) {
    if (count <= Count()) return;
    slots_.reserve(static_cast<size_t>(count));
    texts_.reserve(static_cast<size_t>(count));
}

void TCollationKeys::Forget() {
    ids_.clear();
    texts_.clear();
    hints_.clear();
    flatHints_.clear();
    slots_.clear();
    arena_.clear();
    sorted_.clear();
    ranks_.clear();
}

bool TCollationKeys::less(uint32_t a, uint32_t b) const {
    const Slot &x = slots_[a], &y = slots_[b];
    if (x.head[0] != y.head[0]) return x.head[0] < y.head[0];
    if (x.head[1] != y.head[1]) return x.head[1] < y.head[1];
    if (x.size <= 16 && y.size <= 16) return x.size < y.size;
    return Compare(KeyOf(a), KeyOf(b)) < 0;
}

const std::vector<uint32_t>& TCollationKeys::Ranks() {
    const auto known = static_cast<uint32_t>(ranks_.size());
    const auto count = static_cast<uint32_t>(slots_.size());
    if (known == count) return ranks_;
    // The new keys sorted among themselves, then merged into the kept order.
    const auto byKey = [this](uint32_t a, uint32_t b) { return less(a, b); };
    std::vector<uint32_t> added(count - known);
    for (uint32_t id = known; id < count; ++id) added[id - known] = id;
    std::sort(added.begin(), added.end(), byKey);
    std::vector<uint32_t> merged(count);
    std::merge(sorted_.begin(), sorted_.end(), added.begin(), added.end(), merged.begin(), byKey);
    sorted_ = std::move(merged);
    ranks_.resize(count);
    uint32_t rank = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (i > 0 && less(sorted_[i - 1], sorted_[i])) ++rank;
        ranks_[sorted_[i]] = rank;
    }
    return ranks_;
}

std::string TCollationKeys::KeyBytes(const QString& text) {
    std::string out;
    backend_->append(text, out);
    return out;
}

}  // namespace pellmora
